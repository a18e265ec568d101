// The renderer's sprite runs against the same draws made one by one: a scene of textured, fading and
// one-colour sprites (narrow images, rotations, mirrored texture coordinates, blending, large sprites
// with transparent margins that are trimmed, sprites too small to cover a pixel centre, a draw of
// another shader, a scissor change, a point-sampled texture in the middle) must give the same frame
// (within one level) through the game's sprite shaders, which the renderer batches, and through twins
// of them that it draws one by one (an extra declared constant keeps a shader out of the runs).
#include "engine/math/matrixMath.h"
#include "tests/dx12/Dx12Fixture.h"
#include "tests/support/FrameDifference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Pixels of a small deterministic generator: every channel varies, alpha included.
std::vector<unsigned char> noise(int width, int height, unsigned seed) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (unsigned char& value : pixels) {
        seed = seed * 1103515245u + 12345u;
        value = (unsigned char)(seed >> 16);
    }
    return pixels;
}

void upload(Texture& texture, int width, int height, std::vector<unsigned char> pixels) {
    texture.width = uint16_t(width);
    texture.height = uint16_t(height);
    texture.sendToGPU(pixels.data(), Texture::ColorMipmapped, Texture::MirroredRepeat);
}

class SpriteRunTest : public Dx12Test {
protected:
    struct Programs {
        std::unique_ptr<Shader> textured, fading, colour;
    };

    static std::unique_ptr<Shader> program(const char* name, std::vector<Shader::UniformLayout> uniforms) {
        auto shader = std::make_unique<Shader>();
        loadGameShader(*shader, name, uniforms);
        return shader;
    }

    static Programs makePrograms(bool batched) {
        std::vector<Shader::UniformLayout> sprite = {{"mvMat", 0, 16}, {"projMat", 0, 16}};
        auto with = [&](std::vector<Shader::UniformLayout> extra) {
            auto list = sprite;
            list.insert(list.end(), extra.begin(), extra.end());
            if (!batched)
                list.push_back({"oneByOne", 0, 1});
            return list;
        };
        return {program("tiles", with({})), program("particle", with({{"alpha", 0, 1}})),
                program("color", with({{"color", 0, 4}}))};
    }

    // A rectangle 0..1 in x and y, uv from u0 to u1 on both axes, one colour.
    QuadMesh rectangle(float u0, float u1, vec3f colour) {
        float v[4][11] = {{0, 0, 0, u0, u0, colour.x, colour.y, colour.z, 0, 0, 1},
                          {1, 0, 0, u1, u0, colour.x, colour.y, colour.z, 0, 0, 1},
                          {1, 1, 0, u1, u1, colour.x, colour.y, colour.z, 0, 0, 1},
                          {0, 1, 0, u0, u1, colour.x, colour.y, colour.z, 0, 0, 1}};
        unsigned indices[6] = {0, 1, 2, 0, 2, 3};
        QuadMesh mesh;
        mesh.vertexHandle = renderer.createVertexInputBuffer(4, &v[0][0], Mesh::PositionUvColorNormal);
        mesh.indexHandle = renderer.createIndexBuffer(6, indices);
        return mesh;
    }

    void SetUp() override {
        Dx12Test::SetUp();
        if (HasFatalFailure())
            return;
        // uv from -0.5 to 1.5: mirrored repeat shows on every side.
        quadMesh = rectangle(-0.5f, 1.5f, {1, 0.75f, 0.5f});
        unitQuad = rectangle(0, 1, {1, 1, 1});
        plainQuad = rectangle(0, 1, {0.2f, 0.9f, 0.4f});
        upload(body, 64, 128, noise(64, 128, 1));
        upload(arm, 32, 128, noise(32, 128, 2));
        upload(tile, 16, 16, noise(16, 16, 3));
        upload(crisp, 16, 16, noise(16, 16, 4));
        crisp.smooth(false); // point sampling: drawn on its own by the batched shader too
        // Alpha only in a disc inside a 10-texel margin: large sprites of it are trimmed to the disc's
        // box, and their corners cut off.
        std::vector<unsigned char> puffPixels = noise(32, 32, 6);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                if ((x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f) > 36.0f)
                    puffPixels[size_t(y * 32 + x) * 4 + 3] = 0;
        upload(puff, 32, 32, puffPixels);
        // One pixel each: the mip levels of a larger one-colour image are not all that colour.
        upload(black, 1, 1, {0, 0, 0, 255});
        upload(rust, 1, 1, {200, 100, 50, 255});
        upload(halfClear, 1, 1, {10, 220, 90, 128});
        plain = program("color", {{"mvMat", 0, 16}, {"projMat", 0, 16}, {"color", 0, 4}, {"plain", 0, 1}});
        // Window pixels, origin at the bottom left (column-major).
        identity(projection);
        projection[0] = 2.0f / float(width);
        projection[5] = 2.0f / float(height);
        projection[12] = -1;
        projection[13] = -1;
        finishStartUp();
    }

    // A box near (x, y), w x h pixels, turned by angle degrees, at depth z.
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

    void drawSprite(Shader& shader, Texture* texture, float x, float y, float w, float h, float angle,
                    const QuadMesh* mesh = nullptr, float z = 0) {
        shader.bind();
        shader.sendMatrix4x4("projMat", projection);
        if (texture)
            texture->bind(0);
        float model[16];
        place(model, x, y, w, h, angle, z);
        shader.sendMatrix4x4("mvMat", model);
        const QuadMesh& drawn = mesh ? *mesh : quadMesh;
        shader.drawIndexed(int(drawn.indexHandle), int(drawn.vertexHandle));
    }

    void drawScene(Programs& programs) {
        for (int i = 0; i < 12; i++) {
            const float x = 10.0f + 19.5f * i, y = 22.0f + 9.25f * (i % 5);
            drawSprite(*programs.textured, &tile, x - 6, y - 8, 23.5f, 23.5f, 0);
            drawSprite(*programs.textured, &body, x, y, 14.5f, 29.25f, 7.0f * i);
            drawSprite(*programs.textured, &arm, x + 3, y + 9, 7.25f, 29.5f, 35.0f - 11.0f * i);
            programs.fading->bind();
            programs.fading->sendFloat("alpha", float(i) / 11.0f);
            drawSprite(*programs.fading, &tile, x + 4, y + 20, 31.0f, 17.0f, 13.0f * i);
            float colour[4] = {0.9f, 0.1f * float(i % 7), 0.3f, 0.25f + 0.05f * float(i)};
            programs.colour->bind();
            programs.colour->sendVector4D("color", colour);
            drawSprite(*programs.colour, nullptr, x - 2, y + 30, 12.0f, 9.0f, -21.0f * i);
            // Smaller than a pixel, over a pixel centre or between centres: only the first kind shows.
            drawSprite(*programs.colour, nullptr, x + 0.3f + 0.11f * float(i), y - 3 + 0.13f * float(i), 0.35f, 0.6f,
                       23.0f * i);
            drawSprite(*programs.textured, &tile, x + 5.2f + 0.09f * float(i), y - 2.4f, 0.5f, 0.3f, -15.0f * i);
            if (i == 3) { // beyond the left edge, and across the right one
                drawSprite(*programs.textured, &tile, -30, y, 23.5f, 23.5f, 0);
                drawSprite(*programs.textured, &body, float(width) - 3, y, 14.5f, 29.25f, 0);
            }
            if (i == 4) { // another shader between sprites
                const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
                plain->bind();
                plain->sendVector4D("color", const_cast<float*>(grey));
                drawSprite(*plain, nullptr, 40, 30, 30, 20, 10, &plainQuad);
            }
            if (i == 6)
                drawSprite(*programs.textured, &crisp, x, y, 25, 25, 5);
            if (i % 4 == 1) // uv 0..1 as the game's quad has it, magnified and turned
                drawSprite(*programs.fading, &puff, x - 30, y - 20, 70.0f + 4 * i, 66.0f, 17.0f * i, &unitQuad);
            if (i == 7)
                renderer.scissor(8, height - 150, 220, height - 4); // rows 4 to 150 from the top
        }
    }

    Picture sceneFrame(Programs& programs) {
        auto draw = [&] {
            renderer.scissor(0, 0, width, height);
            drawScene(programs);
        };
        frame(draw); // the first frame makes the one-by-one draws' constant slots
        return frame(draw);
    }

    // Sprites of one colour over their whole scissor box, which the batched shaders fill with a clear,
    // among cases that must still be drawn, one case per scissor cell so that none hides another.
    void drawFillScene(Programs& programs) {
        renderer.scissor(0, 0, width, height);
        renderer.clear();
        // The background, depth test on: its depth still hides what lies behind it.
        drawSprite(*programs.textured, &black, -50, -50, 400, 300, 0, &unitQuad);
        drawSprite(*programs.textured, &tile, 10, 10, 40, 40, 0, &unitQuad, -0.5f);
        drawSprite(*programs.textured, &tile, 60, 10, 40, 40, 0, &unitQuad, 0.5f);
        // The depth buffer holds more than the clear now: an opaque sprite behind it must not show.
        float red[4] = {1, 0, 0, 1};
        programs.colour->bind();
        programs.colour->sendVector4D("color", red);
        drawSprite(*programs.colour, nullptr, -50, -50, 400, 300, 0, &unitQuad, 0.5f);
        renderer.enableDepthTest(false);
        auto cell = [&](int column, int row) {
            const int x0 = 4 + 41 * column, top = 4 + 31 * row; // cells counted from the top row
            renderer.scissor(x0, height - (top + 27), x0 + 38, height - top);
        };
        cell(0, 0);
        float blue[4] = {0.2f, 0.4f, 0.6f, 1};
        programs.colour->bind();
        programs.colour->sendVector4D("color", blue);
        drawSprite(*programs.colour, nullptr, -50, -50, 400, 300, 0, &unitQuad);
        drawSprite(*programs.textured, &tile, 20, 100, 20, 20, 10, &unitQuad);
        cell(1, 0);
        drawSprite(*programs.textured, &rust, 64, 40, 120, 120, 45, &unitQuad); // turned, over the whole box
        drawSprite(*programs.textured, &tile, 60, 100, 20, 20, 0, &unitQuad);
        cell(2, 0);
        drawSprite(*programs.textured, &halfClear, -50, -50, 400, 300, 0, &unitQuad);
        cell(0, 1);
        drawSprite(*programs.textured, &rust, 10, 70, 20, 15, 0, &unitQuad); // part of the box only
        cell(1, 1);
        drawSprite(*programs.textured, &rust, -50, -50, 400, 300, 0); // tinted vertices
        cell(2, 1);
        programs.fading->bind();
        programs.fading->sendFloat("alpha", 1.0f);
        drawSprite(*programs.fading, &black, -50, -50, 400, 300, 0, &unitQuad);
        drawSprite(*programs.textured, &tile, 90, 80, 20, 20, 0, &unitQuad);
        cell(0, 2);
        programs.fading->bind();
        programs.fading->sendFloat("alpha", 0.5f);
        drawSprite(*programs.fading, &rust, -50, -50, 400, 300, 0, &unitQuad);
        cell(1, 2); // turned away from the eye: culled
        drawSprite(*programs.textured, &rust, 200, -50, -400, 300, 0, &unitQuad);
        renderer.enableDepthTest(true);
    }

    QuadMesh quadMesh, unitQuad, plainQuad;
    Texture body, arm, tile, crisp, puff, black, rust, halfClear;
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
    const Picture expected = sceneFrame(single);
    EXPECT_EQ(renderer.spriteRuns.slotsUsed, 0u);
    const Picture picture = sceneFrame(batched);
    EXPECT_GT(renderer.spriteRuns.slotsUsed, 0u);
    // Colour only: the window shows no alpha, and a trimmed sprite leaves the alpha below it where the
    // one-by-one draw writes its transparent texels' zero (alpha is not blended in this renderer).
    const FrameDifference difference = frameDifference(picture.bytes, expected.bytes, size_t(width), 1, true);
    EXPECT_EQ(difference.channels, 0u) << "first at pixel " << difference.x << ", " << difference.y;
}

// A clear writes every pixel of its box, whatever the depth buffer holds: the twins draw the same
// frame only where a fill reproduces exactly what the draw gives, depth included.
TEST_F(SpriteRunTest, OneColourSpritesOverTheirWholeBoxGiveTheSameFrame) {
    Programs single = makePrograms(false);
    Programs batched = makePrograms(true);
    auto sceneOf = [&](Programs& programs) {
        auto draw = [&] { drawFillScene(programs); };
        frame(draw); // the first frame shows the clear only
        return frame(draw);
    };
    const Picture expected = sceneOf(single);
    const Picture picture = sceneOf(batched);
    const FrameDifference difference = frameDifference(picture.bytes, expected.bytes, size_t(width));
    EXPECT_EQ(difference.channels, 0u) << "first at pixel " << difference.x << ", " << difference.y;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The game's tiles shader with one statement replaced, written beside the game's shaders (for their
// #include); empty when the statement is not there.
TEST_F(SpriteRunTest, OnlyTheSpriteShadersAreBatched) {
    struct Case {
        const char* name;
        std::string shader; // path without ".hlsl", from the build folder
        std::vector<Shader::UniformLayout> uniforms;
        Shader::BatchKind kind;
    };
    const std::vector<Shader::UniformLayout> sprite = {{"mvMat", 0, 16}, {"projMat", 0, 16}};
    const Case cases[] = {
        {"textured sprite", "data/Cendrak/tiles", sprite, Shader::TexturedSprite},
        {"fading sprite", "data/Cendrak/particle", {sprite[0], sprite[1], {"alpha", 0, 1}}, Shader::FadingSprite},
        {"colour sprite", "data/Cendrak/color", {sprite[0], sprite[1], {"color", 0, 4}}, Shader::ColourSprite},
        {"another constant", "data/Cendrak/tiles", {sprite[0], sprite[1], {"tint", 0, 4}}, Shader::NotBatched},
        {"constants in another order", "data/Cendrak/tiles", {sprite[1], sprite[0]}, Shader::NotBatched},
        {"a constant at another place",
         "data/Cendrak/particle",
         {sprite[0], sprite[1], {"alpha", 40, 1}},
         Shader::NotBatched},
        {"text in the scene", "data/Cendrak/basic-fixed-text", sprite, Shader::NotBatched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shader shader;
        ASSERT_TRUE(shader.load(c.shader));
        shader.setInput(Mesh::PositionUvColorNormal, c.uniforms.data(), unsigned(c.uniforms.size()));
        EXPECT_EQ(shader.batchKind, c.kind);
    }
    Shader skinned;
    ASSERT_TRUE(skinned.load("data/Cendrak/tiles"));
    skinned.setInput(Mesh::PositionUvColorNormalSkin, sprite.data(), unsigned(sprite.size()));
    EXPECT_EQ(skinned.batchKind, Shader::NotBatched) << "another vertex layout";
}

// A copy of the data set's tiles shader, what it includes, the stand-in and the table, in a folder of
// the test's own: an edit of comments or spacing keeps the runs; an edit of a statement, in the file
// or in what it includes, or a damaged table turns them off with one line naming the shader and why.
TEST_F(SpriteRunTest, AnEditedSpriteShaderKeepsItsRunsOrSaysWhyNot) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("cendrak-dx12-runs-" + std::to_string(getpid()));
    struct Case {
        const char* name;
        const char* file; // edited, in the copy
        std::string from, to;
        bool batched;
        const char* message; // part of the line on standard error, or "" for none
    };
    const Case cases[] = {
        {"unchanged", "tiles.hlsl", "", "", true, ""},
        {"a comment and new indentation", "tiles.hlsl", "float4 PSMain(PixelIn i) : SV_Target {\n    return",
         "// one texel, tinted\nfloat4 PSMain(PixelIn i)  :  SV_Target /* the colour */ {\n\treturn", true, ""},
        {"another statement", "tiles.hlsl", "float4(i.color, 1.0)", "float4(i.color, 0.5)", false,
         "its source is not the one sprite-runs.txt was made for"},
        {"another statement in an included file", "spriteVertex.hlsli", "o.uv = v.uv;", "o.uv = v.uv * 0.5;", false,
         "its source is not the one"},
        {"a damaged table", "sprite-runs.txt", "tiles textured", "tiles shiny", false, "line 4: unknown kind 'shiny'"},
    };
    const std::vector<Shader::UniformLayout> sprite = {{"mvMat", 0, 16}, {"projMat", 0, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* file : {"tiles.hlsl", "spriteVertex.hlsli", "spriteInput.hlsli", "sprite-runs.txt",
                                 "sprite-run-textured.hlsl", "spriteRunVertex.hlsli"})
            fs::copy_file(fs::path("data/Cendrak") / file, folder / file);
        if (!c.from.empty()) {
            std::string text = readFile((folder / c.file).string());
            const size_t at = text.find(c.from);
            ASSERT_NE(at, std::string::npos) << c.from;
            std::ofstream((folder / c.file).string(), std::ios::binary) << text.replace(at, c.from.size(), c.to);
        }
        Shader shader;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(shader.load((folder / "tiles").string()));
        shader.setInput(Mesh::PositionUvColorNormal, sprite.data(), unsigned(sprite.size()));
        const std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shader.batchKind, c.batched ? Shader::TexturedSprite : Shader::NotBatched);
        if (c.batched) {
            EXPECT_EQ(messages, "");
            EXPECT_EQ(shader.runStandIn, (folder / "sprite-run-textured").string());
        } else {
            EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
            EXPECT_NE(messages.find((folder / "tiles").string()), std::string::npos) << "names the shader";
            EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        }
    }
    fs::remove_all(folder);
}

// A game loading its images anew (each new game object) must find the layers of the old ones free,
// or the arrays fill up and its sprites fall back to one draw each.
TEST_F(SpriteRunTest, ReleasedTexturesFreeTheirLayers) {
    SpriteArrays& arrays = renderer.spriteArrays;
    const std::vector<unsigned char> pixels = noise(8, 8, 1);
    for (unsigned i = 0; i < SpriteArrays::maxLayers + 4; i++) {
        Texture texture;
        upload(texture, 8, 8, pixels);
        ASSERT_GE(arrays.groupOf(texture), 0) << "texture " << i;
        EXPECT_EQ(arrays.groups[size_t(arrays.groupOf(texture))].layers, 1u);
    }
    Texture kept, changed;
    upload(kept, 8, 8, pixels);
    upload(changed, 8, 8, pixels);
    const int32_t changedLayer = changed.arrayLayer;
    changed.useOneChannel(); // glyph coverage: not a sprite image any more
    upload(changed, 8, 8, pixels);
    EXPECT_LT(arrays.groupOf(changed), 0);
    Texture next;
    upload(next, 8, 8, pixels);
    EXPECT_EQ(next.arrayLayer, changedLayer) << "the layer given up is taken again";
    EXPECT_NE(next.arrayLayer, kept.arrayLayer);
}

} // namespace
