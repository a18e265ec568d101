// The renderer's sprite runs against the same draws made one by one: a scene of textured, fading and
// one-colour sprites (narrow images, rotations, mirrored texture coordinates, blending, large
// sprites with transparent margins that are trimmed, a draw of
// another program, a scissor change and a texture uploaded again in the middle) must give the very
// same frame (within one level) through the sprite programs, which the renderer batches, and through twins of them
// that it draws one by one (an extra declared uniform keeps a program out of the batch).
#include "engine/render/GPUMesh.h"
#include "engine/gl/Texture.h"
#include "engine/math/matrixMath.h"
#include "tests/gl/GLTestContext.h"
#include "tests/gl/ImageFiles.h"
#include "tests/support/FrameDifference.h"
#include "tools/assetgen/Shaders.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

// The game's own sprite programs, as the asset generator writes them into the data set: the renderer
// must recognise exactly these.
static const ShaderSource& gameShader(const char* name) {
    for (const ShaderSource& source : shaderSources())
        if (source.name == name)
            return source;
    throw std::runtime_error(std::string("no generated shader ") + name);
}
static const std::string& spriteVertex = gameShader("tiles").vertex;
static const std::string& texturedFragment = gameShader("tiles").fragment;
static const std::string& fadingFragment = gameShader("particle").fragment;
static const std::string& colourVertex = gameShader("color").vertex;
static const std::string& colourFragment = gameShader("color").fragment;

// The textured program's fragment shader with another constant alpha: not a sprite program any more.
static std::string halfTexturedFragment() {
    std::string fragment = texturedFragment;
    const std::string opaque = "vec4(vertexColor, 1.0)";
    const size_t at = fragment.find(opaque);
    if (at == std::string::npos)
        throw std::runtime_error("the textured fragment shader changed");
    return fragment.replace(at, opaque.size(), "vec4(vertexColor, 0.5)");
}

// Pixels of a small deterministic generator: every channel varies, alpha included.
static std::vector<unsigned char> noise(int width, int height, int channels, unsigned seed) {
    std::vector<unsigned char> pixels((size_t)width * height * channels);
    for (unsigned char& value : pixels) {
        seed = seed * 1103515245u + 12345u;
        value = (unsigned char)(seed >> 16);
    }
    return pixels;
}

class SpriteRunTest : public GLTest {
protected:
    struct Programs {
        std::unique_ptr<Shader> textured, fading, colour;
    };

    Programs makePrograms(bool batched) {
        std::vector<Shader::UniformLayout> sprite = {{"mvMat", -1, 16}, {"projMat", -1, 16}};
        if (!batched)
            sprite.push_back({"oneByOne", -1, 1});
        auto withExtra = [&](const char* name) {
            auto list = sprite;
            list.push_back({name, -1, name[0] == 'c' ? (uint16_t)4 : (uint16_t)1});
            return list;
        };
        if (!batched) // not in the sprite-run table
            return {makeShader("textured-single", spriteVertex, texturedFragment, sprite),
                    makeShader("fading-single", spriteVertex, fadingFragment, withExtra("alpha")),
                    makeShader("colour-single", colourVertex, colourFragment, withExtra("color"))};
        return {makeSpriteShader("textured", SpriteRunEntry::Textured, spriteVertex, texturedFragment, sprite),
                makeSpriteShader("fading", SpriteRunEntry::Fading, spriteVertex, fadingFragment, withExtra("alpha")),
                makeSpriteShader("colour", SpriteRunEntry::Colour, colourVertex, colourFragment, withExtra("color"))};
    }

    void loadTexture(Texture& texture, const char* name, int width, int height, int channels, unsigned seed) {
        const std::string path = (directory / name).string();
        ASSERT_TRUE(writePNG(path, width, height, channels, noise(width, height, channels, seed)));
        texture.load(path.c_str());
    }

    void SetUp() override {
        GLTest::SetUp();
        std::vector<float> vertices;
        std::vector<unsigned> indices;
        // uv from -0.5 to 1.5: mirrored repeat shows on every side.
        addRectangle(vertices, indices, 0, 0, 1, 1, 1, 0.75f, 0.5f);
        for (size_t v = 0; v < vertices.size(); v += 11) {
            vertices[v + 3] = vertices[v + 3] * 2 - 0.5f;
            vertices[v + 4] = vertices[v + 4] * 2 - 0.5f;
        }
        quad.sendToGPU(vertices.data(), 4, indices.data(), 6, Mesh::PositionUvColorNormal);
        vertices.clear();
        indices.clear();
        addRectangle(vertices, indices, 0, 0, 1, 1, 0.2f, 0.9f, 0.4f);
        plainQuad.sendToGPU(vertices.data(), 4, indices.data(), 6, Mesh::PositionUvColorNormal);
        vertices.clear();
        indices.clear();
        addRectangle(vertices, indices, 0, 0, 1, 1, 1, 1, 1);
        unitQuad.sendToGPU(vertices.data(), 4, indices.data(), 6, Mesh::PositionUvColorNormal);
        plain = makeShader("plain", colorVertexShader, colorFragmentShader, {{"mvMat", -1, 16}});
        pixelProjection(projection, windowWidth, windowHeight);
    }

    // Sprite i of a kind: a box near (x, y), w x h pixels, turned by angle degrees.
    static void place(float* model, float x, float y, float w, float h, float angle, float z = 0) {
        identity(model);
        translateMat({x, y, z}, model);
        float rotation[16];
        identity(rotation);
        const float half = angle * 3.14159265f / 360;
        quaternionToMatrix4x4({0, 0, std::sin(half), std::cos(half)}, rotation);
        mulMatSafe(model, rotation, model);
        float scale[16];
        identity(scale);
        scale[0] = w;
        scale[5] = h;
        mulMatSafe(model, scale, model);
    }

    // z from -1 (far) to 1 (near).
    void drawSprite(Shader& shader, Texture* texture, float x, float y, float w, float h, float angle, float z = 0) {
        shader.bind();
        shader.sendMatrix4x4("projMat", projection);
        if (texture)
            texture->bind(0);
        float model[16];
        place(model, x, y, w, h, angle, z);
        (placeUnit ? unitQuad : quad).render(model, model);
    }

    // The whole scene; returns the frame as read back.
    std::vector<unsigned char> drawScene(Programs& programs) {
        Texture body, arm, tile, crisp, puff;
        loadTexture(body, "body.png", 64, 128, 4, 1);
        loadTexture(arm, "arm.png", 32, 128, 4, 2);
        loadTexture(tile, "tile.png", 16, 16, 3, 3);
        loadTexture(crisp, "crisp.png", 16, 16, 4, 4);
        crisp.smooth(false); // nearest filtering: drawn on its own by the batched program too
        // Alpha only in a disc inside a 10-texel margin: large sprites of it are trimmed to the disc's
        // box, and their corners cut off.
        std::vector<unsigned char> puffPixels = noise(32, 32, 4, 6);
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 32; x++) {
                if ((x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f) > 36.0f)
                    puffPixels[(size_t)(y * 32 + x) * 4 + 3] = 0;
            }
        }
        const std::string puffPath = (directory / "puff.png").string();
        EXPECT_TRUE(writePNG(puffPath, 32, 32, 4, puffPixels));
        puff.load(puffPath.c_str());
        Renderer& renderer = Renderer::renderer;
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        renderer.clear();
        for (int i = 0; i < 12; i++) {
            const float x = 10.0f + 9.5f * i, y = 12.0f + 5.25f * (i % 5);
            drawSprite(*programs.textured, &tile, x - 6, y - 8, 23.5f, 23.5f, 0);
            if (i == 9) // a new image in the layer that the pending sprite shows
                loadTexture(tile, "tile2.png", 16, 16, 3, 5);
            drawSprite(*programs.textured, &body, x, y, 14.5f, 29.25f, 7.0f * i);
            drawSprite(*programs.textured, &arm, x + 3, y + 9, 7.25f, 29.5f, 35.0f - 11.0f * i);
            programs.fading->bind();
            programs.fading->sendFloat("alpha", (float)i / 11.0f);
            drawSprite(*programs.fading, &tile, x + 4, y + 20, 31.0f, 17.0f, 13.0f * i);
            float colour[4] = {0.9f, 0.1f * (float)(i % 7), 0.3f, 0.25f + 0.05f * (float)i};
            programs.colour->bind();
            programs.colour->sendVector4D("color", colour);
            drawSprite(*programs.colour, nullptr, x - 2, y + 30, 12.0f, 9.0f, -21.0f * i);
            // Smaller than a pixel, over a pixel centre or between centres: only the first kind shows.
            drawSprite(*programs.colour, nullptr, x + 0.3f + 0.11f * (float)i, y - 3 + 0.13f * (float)i, 0.35f, 0.6f,
                       23.0f * i);
            drawSprite(*programs.textured, &tile, x + 5.2f + 0.09f * (float)i, y - 2.4f, 0.5f, 0.3f, -15.0f * i);
            if (i == 3) { // beyond the left edge, and across the right one
                drawSprite(*programs.textured, &tile, -30, y, 23.5f, 23.5f, 0);
                drawSprite(*programs.textured, &body, (float)windowWidth - 3, y, 14.5f, 29.25f, 0);
            }
            if (i == 4) { // another program between sprites
                plain->bind();
                float model[16], mvp[16];
                place(model, 40, 30, 30, 20, 10);
                mulMat(projection, model, mvp);
                plainQuad.render(model, mvp);
            }
            if (i == 6)
                drawSprite(*programs.textured, &crisp, x, y, 25, 25, 5);
            if (i % 4 == 1) { // uv 0..1 as the game's quad has it, magnified and turned
                placeUnit = true;
                drawSprite(*programs.fading, &puff, x - 30, y - 20, 70.0f + 4 * i, 66.0f, 17.0f * i);
                placeUnit = false;
            }
            if (i == 7)
                renderer.scissor(8, 4, 120, 90);
        }
        if (programs.textured->batchKind != Shader::NotBatched) {
            EXPECT_FALSE(renderer.sprites.empty()) << "the last run is still pending";
        }
        return readFrame();
    }

    std::vector<unsigned char> readFrame() {
        Renderer& renderer = Renderer::renderer;
        renderer.flushSprites();
        std::vector<unsigned char> frame((size_t)windowWidth * windowHeight * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, windowWidth, windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        renderer.scissor(0, 0, windowWidth, windowHeight);
        renderer.viewPort(0, 0, windowWidth, windowHeight);
        renderer.enableDepthTest(true);
        renderer.enableDepthMask(true);
        glClearColor(1, 1, 1, 1);
        return frame;
    }

    void loadOneColour(Texture& texture, const char* name, int channels, std::vector<unsigned char> texel) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 4 * 4; i++)
            pixels.insert(pixels.end(), texel.begin(), texel.end());
        const std::string path = (directory / name).string();
        ASSERT_TRUE(writePNG(path, 4, 4, channels, pixels));
        texture.load(path.c_str());
    }

    // Sprites of one colour over the whole box they may draw in (which the renderer clears instead
    // of drawing), and sprites that only look like them: each with a sprite behind or beside it.
    std::vector<unsigned char> drawFillScene(Programs& programs) {
        Texture black, rust, halfClear, tile;
        loadOneColour(black, "black.png", 3, {0, 0, 0});
        loadOneColour(rust, "rust.png", 4, {200, 100, 50, 255});
        loadOneColour(halfClear, "half.png", 4, {10, 220, 90, 128});
        loadTexture(tile, "tile.png", 16, 16, 3, 3);
        Renderer& renderer = Renderer::renderer;
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        renderer.clear();
        placeUnit = true; // white vertices: the texel's own colour
        // The background, depth test on: its depth still hides what lies behind it.
        drawSprite(*programs.textured, &black, -50, -50, 400, 300, 0);
        drawSprite(*programs.textured, &tile, 10, 10, 40, 40, 0, -0.5f);
        drawSprite(*programs.textured, &tile, 60, 10, 40, 40, 0, 0.5f);
        // The depth buffer holds more than the clear now: an opaque sprite behind it must not show.
        float red[4] = {1, 0, 0, 1};
        programs.colour->bind();
        programs.colour->sendVector4D("color", red);
        drawSprite(*programs.colour, nullptr, -50, -50, 400, 300, 0, -0.5f);
        // Depth test off, one case in each scissor box of a grid, so that none hides another.
        renderer.enableDepthTest(false);
        auto cell = [&](int column, int row) {
            const int x0 = 4 + 41 * column, y0 = 4 + 31 * row;
            renderer.scissor(x0, y0, x0 + 38, y0 + 27);
        };
        cell(0, 0);
        float blue[4] = {0.2f, 0.4f, 0.6f, 1};
        programs.colour->bind();
        programs.colour->sendVector4D("color", blue);
        drawSprite(*programs.colour, nullptr, -50, -50, 400, 300, 0);
        drawSprite(*programs.textured, &tile, 20, 10, 20, 20, 10);
        cell(1, 0);
        drawSprite(*programs.textured, &rust, 64, -40, 80, 80, 45); // turned, over the whole box
        drawSprite(*programs.textured, &tile, 60, 10, 20, 20, 0);
        cell(2, 0);
        drawSprite(*programs.textured, &halfClear, -50, -50, 400, 300, 0);
        cell(0, 1);
        drawSprite(*programs.textured, &rust, 10, 40, 20, 15, 0); // part of the box only
        cell(1, 1);
        placeUnit = false; // tinted vertices
        drawSprite(*programs.textured, &rust, -50, -50, 400, 300, 0);
        placeUnit = true;
        cell(2, 1);
        programs.fading->bind();
        programs.fading->sendFloat("alpha", 1.0f);
        drawSprite(*programs.fading, &black, -50, -50, 400, 300, 0);
        drawSprite(*programs.textured, &tile, 90, 40, 20, 20, 0);
        cell(0, 2);
        programs.fading->bind();
        programs.fading->sendFloat("alpha", 0.5f);
        drawSprite(*programs.fading, &rust, -50, -50, 400, 300, 0);
        cell(1, 2); // only the viewport's part of the scissor box is filled
        renderer.viewPort(50, 60, 60, 20);
        drawSprite(*programs.textured, &rust, -50, -50, 400, 300, 0);
        placeUnit = false;
        return readFrame();
    }

    GPUMesh quad, plainQuad, unitQuad;
    bool placeUnit = false;
    std::unique_ptr<Shader> plain;
    float projection[16];
};

// Trimmed sprites interpolate their uv from other corners: a filter weight may round the other way.
TEST_F(SpriteRunTest, RunsDrawTheSameFrameAsSpritesDrawnOneByOne) {
    Programs single = makePrograms(false);
    Programs batched = makePrograms(true);
    ASSERT_EQ(single.textured->batchKind, Shader::NotBatched);
    ASSERT_EQ(batched.textured->batchKind, Shader::TexturedSprite);
    ASSERT_EQ(batched.fading->batchKind, Shader::FadingSprite);
    ASSERT_EQ(batched.colour->batchKind, Shader::ColourSprite);
    const std::vector<unsigned char> expected = drawScene(single);
    const std::vector<unsigned char> frame = drawScene(batched);
    const FrameDifference difference = frameDifference(frame, expected, windowWidth, 1);
    EXPECT_EQ(difference.channels, 0u) << "first at pixel " << difference.x << ", " << difference.y;
}

// A clear writes every pixel of its box, whatever the depth buffer holds: the twins draw the same
// frame only where a fill reproduces exactly what the draw gives, depth included.
TEST_F(SpriteRunTest, OneColourSpritesOverTheirWholeBoxGiveTheSameFrame) {
    Programs single = makePrograms(false);
    Programs batched = makePrograms(true);
    const std::vector<unsigned char> expected = drawFillScene(single);
    const std::vector<unsigned char> frame = drawFillScene(batched);
    const FrameDifference difference = frameDifference(frame, expected, windowWidth);
    EXPECT_EQ(difference.channels, 0u) << "first at pixel " << difference.x << ", " << difference.y;
}

// Only what the sprite-run table lists, for the very sources it was made for, with the uniforms its
// kind stands in for, is batched; every refusal of a listed program says why on one line.
TEST_F(SpriteRunTest, OnlyTheProgramsTheTableListsAreBatched) {
    struct Case {
        const char* name;
        bool listed;
        std::string vertex; // as loaded; the table is made for spriteVertex and texturedFragment
        std::string fragment;
        std::vector<Shader::UniformLayout> uniforms;
        Shader::BatchKind kind;
        const char* message; // part of the one line on standard error, or "" for none
    };
    const std::vector<Shader::UniformLayout> sprite = {{"mvMat", -1, 16}, {"projMat", -1, 16}};
    const Case cases[] = {
        {"listed", true, spriteVertex, texturedFragment, sprite, Shader::TexturedSprite, ""},
        {"not listed", false, spriteVertex, texturedFragment, sprite, Shader::NotBatched, ""},
        {"another uniform",
         true,
         spriteVertex,
         texturedFragment,
         {{"mvMat", -1, 16}, {"projMat", -1, 16}, {"tint", -1, 4}},
         Shader::NotBatched,
         "its uniform tint is not one its runs stand in for"},
        {"alpha on a textured kind",
         true,
         spriteVertex,
         texturedFragment,
         {{"mvMat", -1, 16}, {"projMat", -1, 16}, {"alpha", -1, 1}},
         Shader::NotBatched,
         "its uniform alpha"},
        {"another vertex shader", true, colorVertexShader, texturedFragment, sprite, Shader::NotBatched,
         "its source is not the one sprite-runs.txt was made for"},
        {"another fragment shader", true, spriteVertex, halfTexturedFragment(), sprite, Shader::NotBatched,
         "its source is not the one sprite-runs.txt was made for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTable.entries.clear();
        std::filesystem::remove(directory / SpriteRunTable::fileName);
        if (c.listed)
            allowRuns("case", SpriteRunEntry::Textured, spriteVertex, texturedFragment);
        ::testing::internal::CaptureStderr();
        auto shader = makeShader("case", c.vertex, c.fragment, c.uniforms);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shader->batchKind, c.kind);
        if (*c.message == 0) {
            EXPECT_EQ(messages, "");
        } else {
            EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
            EXPECT_NE(messages.find((directory / "case").string()), std::string::npos) << "names the program";
            EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        }
    }
}

// A copy of the data set's tiles program and the table the generator writes for it: an edit that
// changes only comments or spacing keeps its runs, any other edit, a damaged table or a missing
// stand-in turns them off with one line that names the program and says why.
TEST_F(SpriteRunTest, AnEditedSpriteShaderKeepsItsRunsOrSaysWhyNot) {
    SpriteRunTable generated;
    std::string error;
    ASSERT_TRUE(spriteRunTable(standInFolder.string(), generated, error)) << error;
    struct Case {
        const char* name;
        std::function<void(std::string& vertex, std::string& fragment, std::string& table)> edit;
        const char* standInRemoved; // a stand-in file taken away, or null
        bool batched;
        const char* message; // part of the line on standard error, or "" for none
    };
    auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    const Case cases[] = {
        {"unchanged", [](std::string&, std::string&, std::string&) {}, nullptr, true, ""},
        {"a comment and new indentation",
         [&](std::string& vertex, std::string& fragment, std::string&) {
             replace(vertex, "void main() {\n    ", "// placed by the camera\nvoid main() {\n\t");
             replace(fragment, "void main() {", "/* one texel,\n   tinted */ void   main() {");
         },
         nullptr, true, ""},
        {"another statement",
         [&](std::string&, std::string& fragment, std::string&) {
             replace(fragment, "vec4(vertexColor, 1.0)", "vec4(vertexColor, 0.5)");
         },
         nullptr, false, "its source is not the one sprite-runs.txt was made for"},
        {"a damaged table",
         [&](std::string&, std::string&, std::string& table) { replace(table, "tiles textured", "tiles shiny"); },
         nullptr, false, "sprite-runs.txt: line 4: unknown kind 'shiny'"},
        {"a missing stand-in", [](std::string&, std::string&, std::string&) {}, "sprite-run-textured.frag", false,
         "its stand-in"},
    };
    const ShaderSource& tiles = gameShader("tiles");
    const std::vector<Shader::UniformLayout> sprite = {{"mvMat", -1, 16}, {"projMat", -1, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string vertex = tiles.vertex, fragment = tiles.fragment, table = generated.write();
        c.edit(vertex, fragment, table);
        writeFile(SpriteRunTable::fileName, table);
        for (const char* file : {"sprite-run-textured.vert", "sprite-run-textured.frag"})
            std::filesystem::copy_file(standInFolder / file, directory / file,
                                       std::filesystem::copy_options::overwrite_existing);
        if (c.standInRemoved)
            std::filesystem::remove(directory / c.standInRemoved);
        ::testing::internal::CaptureStderr();
        auto shader = makeShader("tiles", vertex, fragment, sprite);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shader->batchKind, c.batched ? Shader::TexturedSprite : Shader::NotBatched);
        if (c.batched) {
            EXPECT_EQ(messages, "");
        } else {
            EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
            EXPECT_NE(messages.find((directory / "tiles").string()), std::string::npos) << "names the program";
            EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        }
        // Batched or not, the sprite is drawn: into the pending run, or at once.
        Renderer& renderer = Renderer::renderer;
        renderer.clear();
        Texture image;
        loadTexture(image, "image.png", 16, 16, 4, 5);
        drawSprite(*shader, &image, 20, 20, 40, 40, 0);
        EXPECT_EQ(renderer.sprites.empty(), !c.batched);
        renderer.flushSprites();
    }
}

// A game loading its images anew (each new game object) must find the layers of the old ones free,
// or the arrays fill up and its sprites fall back to one draw each.
TEST_F(SpriteRunTest, ReleasedTexturesFreeTheirLayers) {
    TextureArrays& arrays = Renderer::renderer.textureArrays;
    for (unsigned i = 0; i < TextureArrays::maxLayers + 4; i++) {
        Texture texture;
        loadTexture(texture, "image.png", 16, 16, 4, i);
        ASSERT_GE(arrays.groupOf(texture), 0) << "texture " << i;
        EXPECT_EQ(arrays.groups[arrays.groupOf(texture)].layers, 1u);
    }
    Texture kept, changed;
    loadTexture(kept, "kept.png", 16, 16, 4, 1);
    loadTexture(changed, "changed.png", 16, 16, 4, 2);
    changed.setWrapMode(Texture::Repeat); // the arrays wrap mirrored only
    EXPECT_LT(arrays.groupOf(changed), 0);
    Texture next;
    loadTexture(next, "next.png", 16, 16, 4, 3);
    EXPECT_EQ(next.arrayLayer, changed.arrayLayer) << "the layer given up is taken again";
    EXPECT_NE(next.arrayLayer, kept.arrayLayer);
}

// Loading ends a recording: the arrays of the images it loaded are built there, not in the next
// frame, whose first run would otherwise stall on their mip chains.
TEST_F(SpriteRunTest, ArraysOfLoadedImagesAreBuiltWhenTheRecordingEnds) {
    TextureArrays& arrays = Renderer::renderer.textureArrays;
    Texture tile, body;
    loadTexture(tile, "tile.png", 16, 16, 3, 3);
    loadTexture(body, "body.png", 64, 128, 4, 1);
    ASSERT_GE(arrays.groupOf(tile), 0);
    ASSERT_GE(arrays.groupOf(body), 0);
    Renderer::renderer.endFrame();
    for (const Texture* texture : {&tile, &body}) {
        const TextureArrays::Group& group = arrays.groups[arrays.groupOf(*texture)];
        EXPECT_FALSE(group.dirty);
        EXPECT_NE(group.name, 0u);
    }
}
