// Frames that open as the last ones did: the renderer copies their opening (a clear, a background
// fill, the tiles of the first sprite run) back from a kept picture instead of drawing it. Every frame
// must be the one drawing gives, pixel for pixel, whatever changes between frames; frames drawn with
// the picture turned off are the reference.
#include "engine/render/GPUMesh.h"
#include "engine/gl/Texture.h"
#include "engine/math/matrixMath.h"
#include "tests/gl/GLTestContext.h"
#include "tests/gl/ImageFiles.h"
#include "tests/support/FrameDifference.h"
#include "tools/assetgen/Shaders.h"

#include <functional>
#include <stdexcept>

namespace {

const ShaderSource& gameShader(const char* name) {
    for (const ShaderSource& source : shaderSources())
        if (source.name == name)
            return source;
    throw std::runtime_error(std::string("no generated shader ") + name);
}

std::vector<unsigned char> noise(int width, int height, int channels, unsigned seed) {
    std::vector<unsigned char> pixels((size_t)width * height * channels);
    for (unsigned char& value : pixels) {
        seed = seed * 1103515245u + 12345u;
        value = (unsigned char)(seed >> 16);
    }
    return pixels;
}

// What a frame draws; the cases change one thing of it.
struct Scene {
    float clear[3] = {0.1f, 0.2f, 0.3f};
    int changedTile = -1;  // this tile shows the second tile image
    float tileShift = 0;   // pixels, added to the last tile's x
    int viewportInset = 0; // pixels off each side of the window
    bool blackBackground = true;
};

class OpeningPictureTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        std::vector<float> vertices;
        std::vector<unsigned> indices;
        addRectangle(vertices, indices, 0, 0, 1, 1, 1, 1, 1);
        quad.sendToGPU(vertices.data(), 4, indices.data(), 6, Mesh::PositionUvColorNormal);
        const std::vector<Shader::UniformLayout> sprite = {{"mvMat", -1, 16}, {"projMat", -1, 16}};
        textured = makeSpriteShader("tiles", SpriteRunEntry::Textured, gameShader("tiles").vertex,
                                    gameShader("tiles").fragment, sprite);
        colour =
            makeSpriteShader("color", SpriteRunEntry::Colour, gameShader("color").vertex, gameShader("color").fragment,
                             {{"mvMat", -1, 16}, {"projMat", -1, 16}, {"color", -1, 4}});
        ASSERT_EQ(textured->batchKind, Shader::TexturedSprite);
        loadImage(tile, "tile.png", 3, 1);
        loadImage(otherTile, "other.png", 3, 2);
        loadImage(flame, "flame.png", 4, 3);
        // One black pixel, as the game's background: drawn as a fill of the window.
        ASSERT_TRUE(writePNG((directory / "black.png").string(), 1, 1, 3, {0, 0, 0}));
        background.load((directory / "black.png").string().c_str());
    }

    void TearDown() override {
        Renderer::renderer.opening.enabled = true;
        Renderer::renderer.opening.minimumPixels = OpeningRecord().minimumPixels;
        GLTest::TearDown();
    }

    void loadImage(Texture& texture, const char* name, int channels, unsigned seed) {
        const std::string path = (directory / name).string();
        ASSERT_TRUE(writePNG(path, 16, 16, channels, noise(16, 16, channels, seed)));
        texture.load(path.c_str());
    }

    void drawSprite(Shader& shader, Texture* texture, float x, float y, float w, float h) {
        shader.bind();
        shader.sendMatrix4x4("projMat", projection);
        if (texture)
            texture->bind(0);
        float model[16], scale[16];
        identity(model);
        translateMat({x, y, 0}, model);
        identity(scale);
        scale[0] = w;
        scale[5] = h;
        mulMatSafe(model, scale, model);
        quad.render(model, model);
    }

    // One frame as the game draws one, read back before the swap.
    std::vector<unsigned char> drawFrame(const Scene& scene) {
        Renderer& renderer = Renderer::renderer;
        renderer.viewPort(scene.viewportInset, scene.viewportInset, windowWidth - 2 * scene.viewportInset,
                          windowHeight - 2 * scene.viewportInset);
        pixelProjection(projection, (float)(windowWidth - 2 * scene.viewportInset),
                        (float)(windowHeight - 2 * scene.viewportInset));
        renderer.scissor(0, 0, windowWidth, windowHeight);
        glClearColor(scene.clear[0], scene.clear[1], scene.clear[2], 1);
        renderer.clear();
        if (scene.blackBackground)
            drawSprite(*textured, &background, -10, -10, 200, 200);
        renderer.scissor(2, 3, windowWidth - 4, windowHeight - 2);
        for (int i = 0; i < 12; i++) {
            const float x = 3.3f + 30.25f * (float)(i % 4) + (i == 11 ? scene.tileShift : 0);
            const float y = 2.6f + 30.25f * (float)(i / 4);
            drawSprite(*textured, i == scene.changedTile ? &otherTile : &tile, x, y, 30.25f, 30.25f);
            if (i % 3 == 0) // a flame inside its tile
                drawSprite(*textured, &flame, x + 4, y + 4, 22, 22);
            if (i == 5) // a flame reaching into the next tile, which must still cover it
                drawSprite(*textured, &flame, x + 20, y + 5, 20, 20);
        }
        float red[4] = {1, 0, 0, 0.5f};
        colour->bind();
        colour->sendVector4D("color", red);
        drawSprite(*colour, nullptr, 20, 20, 60, 40);
        renderer.flushSprites();
        std::vector<unsigned char> frame((size_t)windowWidth * windowHeight * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, windowWidth, windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        renderer.swapBuffers();
        return frame;
    }

    // The last of three frames, the third one changed by the case: drawn, and the restores it made.
    std::vector<unsigned char> thirdFrame(bool kept, const std::function<void(Scene&)>& change, unsigned& restores,
                                          int64_t minimumPixels = 0) {
        Renderer::renderer.opening.enabled = kept;
        Renderer::renderer.opening.minimumPixels = minimumPixels; // 0: the test window is small
        // As the game draws: no depth test, no depth writes.
        Renderer::renderer.enableDepthMask(false);
        Renderer::renderer.enableDepthTest(false);
        Scene scene;
        drawFrame(scene);
        drawFrame(scene);
        change(scene);
        const unsigned before = Renderer::renderer.opening.restores;
        std::vector<unsigned char> frame = drawFrame(scene);
        restores = Renderer::renderer.opening.restores - before;
        return frame;
    }

    GPUMesh quad;
    std::unique_ptr<Shader> textured, colour;
    Texture tile, otherTile, flame, background;
    float projection[16];
};

TEST_F(OpeningPictureTest, EveryFrameIsTheOneDrawingGives) {
    const struct {
        const char* name;
        std::function<void(Scene&)> change;
        bool restored; // the third frame's opening comes from the kept picture
    } cases[] = {
        {"nothing changes", [](Scene&) {}, true},
        {"a tile shows another image", [](Scene& s) { s.changedTile = 7; }, false},
        {"a tile moves by a tenth of a pixel", [](Scene& s) { s.tileShift = 0.1f; }, false},
        {"the clear colour changes", [](Scene& s) { s.clear[1] = 0.5f; }, false},
        {"no background fill", [](Scene& s) { s.blackBackground = false; }, false},
        {"the viewport shrinks", [](Scene& s) { s.viewportInset = 5; }, false},
        {"the tile image is loaded anew with other pixels", [this](Scene&) { loadImage(tile, "tile2.png", 3, 7); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadImage(tile, "tile.png", 3, 1);
        unsigned restores = 0;
        const std::vector<unsigned char> expected = thirdFrame(false, c.change, restores);
        loadImage(tile, "tile.png", 3, 1);
        const std::vector<unsigned char> frame = thirdFrame(true, c.change, restores);
        EXPECT_EQ(restores, c.restored ? 1u : 0u);
        const FrameDifference difference = frameDifference(frame, expected, windowWidth);
        EXPECT_EQ(difference.channels, 0u) << "first at pixel " << difference.x << ", " << difference.y;
    }
}

// Under sprites covering less than the threshold, a copy would cost more than drawing them.
TEST_F(OpeningPictureTest, ASmallOpeningIsDrawnEveryFrame) {
    unsigned restores = 0;
    thirdFrame(
        true, [](Scene&) {}, restores, windowWidth * windowHeight);
    EXPECT_EQ(restores, 0u);
}

} // namespace
