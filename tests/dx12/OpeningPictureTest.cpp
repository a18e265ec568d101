// Frames that open as the last ones did: the renderer copies their opening (a clear, a background
// fill, the tiles of the first sprite run) back from a kept picture instead of drawing it. Every frame
// must be the one drawing gives, pixel for pixel, whatever changes between frames; frames drawn with
// the picture turned off are the reference.
#include "engine/math/matrixMath.h"
#include "tests/dx12/Dx12Fixture.h"
#include "tests/support/FrameDifference.h"

#include <functional>
#include <memory>

namespace {

std::vector<unsigned char> noise(int width, int height, unsigned seed, bool opaque) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels[i] = opaque && i % 4 == 3 ? 255 : (unsigned char)(seed >> 16);
    }
    return pixels;
}

void upload(Texture& texture, int width, int height, std::vector<unsigned char> pixels) {
    texture.width = uint16_t(width);
    texture.height = uint16_t(height);
    texture.sendToGPU(pixels.data(), Texture::ColorMipmapped, Texture::MirroredRepeat);
}

// What a frame draws; the cases change one thing of it.
struct Scene {
    int changedTile = -1;   // this tile shows the second tile image
    float tileShift = 0;    // pixels, added to the last tile's x
    bool background = true; // the black fill under the tiles
    int scissorInset = 2;   // pixels off each side of the window, for the tiles
};

class OpeningPictureTest : public Dx12Test {
protected:
    void SetUp() override {
        Dx12Test::SetUp();
        if (HasFatalFailure())
            return;
        float v[4][11] = {{0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1},
                          {1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1},
                          {1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1},
                          {0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1}};
        unsigned indices[6] = {0, 1, 2, 0, 2, 3};
        unitQuad.vertexHandle = renderer.createVertexInputBuffer(4, &v[0][0], Mesh::PositionUvColorNormal);
        unitQuad.indexHandle = renderer.createIndexBuffer(6, indices);
        loadGameShader(textured, "tiles", {{"mvMat", 0, 16}, {"projMat", 0, 16}});
        loadGameShader(colour, "color", {{"mvMat", 0, 16}, {"projMat", 0, 16}, {"color", 0, 4}});
        upload(tile, 16, 16, noise(16, 16, 1, true));
        upload(otherTile, 16, 16, noise(16, 16, 2, true));
        upload(flame, 16, 16, noise(16, 16, 3, false));
        upload(black, 1, 1, {0, 0, 0, 255}); // the game's background: drawn as a fill
        identity(projection);
        projection[0] = 2.0f / float(width);
        projection[5] = 2.0f / float(height);
        projection[12] = -1;
        projection[13] = -1;
        finishStartUp();
        renderer.opening.minimumPixels = 0; // the test window is small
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
        shader.sendMatrix4x4("mvMat", model);
        shader.drawIndexed(int(unitQuad.indexHandle), int(unitQuad.vertexHandle));
    }

    // One frame as the game draws one: no depth test, a fill, tiles with flames, a tint over them.
    Picture drawFrame(const Scene& scene) {
        return frame([&] {
            renderer.enableDepthTest(false);
            renderer.scissor(0, 0, width, height);
            if (scene.background)
                drawSprite(textured, &black, -10, -10, 400, 300);
            renderer.scissor(scene.scissorInset, scene.scissorInset, width - scene.scissorInset,
                             height - scene.scissorInset);
            for (int i = 0; i < 24; i++) {
                const float x = 3.3f + 50.25f * float(i % 6) + (i == 23 ? scene.tileShift : 0);
                const float y = 2.6f + 50.25f * float(i / 6);
                drawSprite(textured, i == scene.changedTile ? &otherTile : &tile, x, y, 50.25f, 50.25f);
                if (i % 3 == 0) // a flame inside its tile
                    drawSprite(textured, &flame, x + 6, y + 6, 38, 38);
                if (i == 8) // a flame reaching into the next tile, which must still cover it
                    drawSprite(textured, &flame, x + 30, y + 5, 40, 40);
            }
            float red[4] = {1, 0, 0, 0.5f};
            colour.bind();
            colour.sendVector4D("color", red);
            drawSprite(colour, nullptr, 20, 20, 100, 60);
        });
    }

    // The last of four frames (the first makes the constant slots), the fourth changed by the case;
    // also the restores that frame made.
    Picture fourthFrame(bool kept, const std::function<void(Scene&)>& change, unsigned& restores) {
        renderer.opening.enabled = kept;
        Scene scene;
        for (int i = 0; i < 3; i++)
            drawFrame(scene);
        change(scene);
        const unsigned before = renderer.opening.restores;
        Picture picture = drawFrame(scene);
        restores = renderer.opening.restores - before;
        return picture;
    }

    QuadMesh unitQuad;
    Shader textured, colour;
    Texture tile, otherTile, flame, black;
    float projection[16];
};

TEST_F(OpeningPictureTest, EveryFrameIsTheOneDrawingGives) {
    const struct {
        const char* name;
        std::function<void(Scene&)> change;
        bool restored; // the fourth frame's opening comes from the kept picture
    } cases[] = {
        {"nothing changes", [](Scene&) {}, true},
        {"a tile shows another image", [](Scene& s) { s.changedTile = 20; }, false},
        {"a tile moves by a tenth of a pixel", [](Scene& s) { s.tileShift = 0.1f; }, false},
        {"no background fill", [](Scene& s) { s.background = false; }, false},
        {"the scissor box shrinks", [](Scene& s) { s.scissorInset = 7; }, false},
        {"the tile image is loaded anew with other pixels",
         [this](Scene&) { upload(tile, 16, 16, noise(16, 16, 7, true)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        upload(tile, 16, 16, noise(16, 16, 1, true));
        unsigned restores = 0;
        const Picture expected = fourthFrame(false, c.change, restores);
        upload(tile, 16, 16, noise(16, 16, 1, true));
        const Picture picture = fourthFrame(true, c.change, restores);
        EXPECT_EQ(restores, c.restored ? 1u : 0u);
        const FrameDifference difference = frameDifference(picture.bytes, expected.bytes, size_t(width));
        EXPECT_EQ(difference.channels, 0u) << "first at pixel " << difference.x << ", " << difference.y;
    }
}

// Under sprites covering less than the threshold, a copy would cost more than drawing them.
TEST_F(OpeningPictureTest, ASmallOpeningIsDrawnEveryFrame) {
    renderer.opening.minimumPixels = int64_t(width) * height;
    unsigned restores = 0;
    fourthFrame(
        true, [](Scene&) {}, restores);
    EXPECT_EQ(restores, 0u);
}

} // namespace
