// This program links the engine library alone, with neither the game nor a renderer: that it links
// at all is the first check. The services the engine once took from them are handed in at start-up;
// here they are handed in by the test.
#include "engine/assets/GlyphAtlas.h"
#include "engine/assets/TextBuilder.h"
#include "engine/shell/glwindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct SizeRecorder : ClientWindowEventHandler {
    struct Size {
        int width, height;
        bool operator==(const Size&) const = default;
    };
    std::vector<Size> sizes;
    void onResize(int width, int height) override { sizes.push_back({width, height}); }
};

SDL_Event windowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = 0; // the id of a window not yet created, as this one is
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

} // namespace

// Without a renderer to say otherwise, the window makes an OpenGL context.
TEST(EngineAlone, WindowSurfaceDefaultsToOpenGL) { EXPECT_EQ(programWindowSurface, WindowSurface::OpenGLContext); }

// The handler attached at start-up gets every size change, through the engine's own window code.
TEST(EngineAlone, AttachedHandlerHearsSizeChanges) {
    struct Case {
        const char* name;
        SDL_Event event;
        SizeRecorder::Size expected;
    };
    const Case cases[] = {
        {"resized", windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 360), {640, 360}},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLWindow window;
        SizeRecorder handler;
        window.attachClientWindowEventHandler(&handler);
        window.handleEvent(c.event);
        ASSERT_EQ(handler.sizes.size(), 1u);
        EXPECT_EQ(handler.sizes[0], c.expected);
        EXPECT_EQ(window.clientRect.right, c.expected.width);
        EXPECT_EQ(window.clientRect.bottom, c.expected.height);
    }
}

// A window without a handler takes the size change itself and calls nobody.
TEST(EngineAlone, WindowWithoutHandlerKeepsTheSize) {
    GLWindow window;
    window.handleEvent(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 180));
    EXPECT_EQ(window.clientRect.right, 320);
    EXPECT_EQ(window.clientRect.bottom, 180);
}

// The font code needs no renderer: the game's face is read into pages in memory, and text is laid out
// from them. Every quad's texture coordinates lie on a page, and the page is not blank where they point.
TEST(EngineAlone, TextIsLaidOutFromAnAtlasInMemory) {
    GlyphAtlas atlas;
    atlas.pixelSize = 32;
    const unsigned text[] = {'F', 'e', 'u'};
    TextBuilder::TextBox box = {400, 100, &atlas, {1, 1, 1}, 0};
    std::vector<MeshBuilder> meshes;
    TextBuilder::build(text, 3, box, meshes); // records the missing glyphs only
    EXPECT_EQ(atlas.missingGlyphs.size(), 3u);
    atlas.prepareForRender();
    ASSERT_FALSE(atlas.fontUnavailable) << "the game's face is not in " << GlyphAtlas::facePath;
    ASSERT_EQ(atlas.glyphCount, 3u);
    ASSERT_EQ(atlas.pageImages.size(), atlas.pageCount);
    const GlyphAtlas::Page& page = atlas.pageImages[0];
    ASSERT_EQ(page.pixels.size(), (size_t)page.width * page.height);
    for (unsigned i = 0; i < atlas.glyphCount; ++i) {
        SCOPED_TRACE(atlas.glyphCodes[i]);
        const vec2i corner = atlas.glyphPositions[i], size = atlas.glyphSizes[i];
        ASSERT_LE(corner.x + size.x, (int)page.width);
        ASSERT_LE(corner.y + size.y, (int)page.height);
        unsigned covered = 0;
        for (int y = corner.y; y < corner.y + size.y; ++y)
            for (int x = corner.x; x < corner.x + size.x; ++x)
                covered += page.pixels[(size_t)y * page.width + x] != 0;
        EXPECT_GT(covered, 0u) << "a letter's cell is blank";
    }

    meshes.clear();
    TextBuilder::build(text, 3, box, meshes);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].getVertexCount(), 12u) << "one quad per letter";
    EXPECT_EQ(meshes[0].indices.size(), 18u);
}
