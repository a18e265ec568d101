// Whole frames through the game's shaders: the start-up order, the first frame that draws nothing but
// the clear, frame callbacks after resizes, depth test switching, and constant slots that grow.
#include "tests/dx12/Dx12Fixture.h"

namespace {

using FrameTest = Dx12Test;

const Pixel clearWhite = {255, 255, 255, 0};
const std::vector<Shader::UniformLayout> colorUniforms = {{"mvMat", 0, 16}, {"projMat", 0, 16}, {"color", 0, 4}};
// The colour shader with one more constant: drawn on its own like any shader but the sprite shaders,
// whose runs take constant slots of their own.
const std::vector<Shader::UniformLayout> ownDrawUniforms = {
    {"mvMat", 0, 16}, {"projMat", 0, 16}, {"color", 0, 4}, {"ownDraw", 0, 1}};

void drawColored(Shader& shader, const QuadMesh& mesh, const float* rgba) {
    shader.bind();
    shader.sendMatrix4x4("mvMat", identityMatrix);
    shader.sendMatrix4x4("projMat", identityMatrix);
    shader.sendVector4D("color", const_cast<float*>(rgba));
    shader.drawIndexed(int(mesh.indexHandle), int(mesh.vertexHandle));
}

// No constant slot exists in the first frame after start-up: the frame shows only the clear, for a
// sprite shader drawn in runs as for any other.
void checkFirstFrameShowsOnlyTheClear(FrameTest& test, const std::vector<Shader::UniformLayout>& uniforms) {
    Shader shader;
    test.loadGameShader(shader, "color", uniforms);
    QuadMesh mesh = test.quad(-1, -1, 0, 0); // lower left quarter
    test.finishStartUp();
    const float red[4] = {1, 0, 0, 1};
    auto draw = [&] { drawColored(shader, mesh, red); };
    Picture first = test.frame(draw);
    EXPECT_EQ(first.at(40, 150), clearWhite) << "no constant slot exists yet: the draw is skipped";
    EXPECT_EQ(first.at(280, 20), clearWhite);
    Picture second = test.frame(draw);
    EXPECT_EQ(second.at(40, 150), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(second.at(280, 20), clearWhite);
    EXPECT_EQ(second.at(200, 150), clearWhite);
}

TEST_F(FrameTest, FirstFrameShowsOnlyTheClearAndTheSecondDraws) {
    checkFirstFrameShowsOnlyTheClear(*this, colorUniforms);
}

TEST_F(FrameTest, FirstFrameShowsOnlyTheClearForAShaderDrawnOnItsOwn) {
    checkFirstFrameShowsOnlyTheClear(*this, ownDrawUniforms);
}

TEST_F(FrameTest, MatricesApplyAsInTheOpenGLProgram) {
    Shader shader;
    loadGameShader(shader, "color", colorUniforms);
    QuadMesh mesh = quad(0, 0, 1, 1); // unit square, moved by the model-view and projection
    finishStartUp();
    // Model-view: translation by (-1, -1); projection: scale by 0.5 (column-major, translation at 12..14).
    float mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    float proj[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    auto draw = [&] {
        shader.bind();
        shader.sendMatrix4x4("mvMat", mv);
        shader.sendMatrix4x4("projMat", proj);
        shader.sendVector4D("color", const_cast<float*>(green));
        shader.drawIndexed(int(mesh.indexHandle), int(mesh.vertexHandle));
    };
    frame(draw);
    Picture picture = frame(draw);
    // Clip square (-0.5, -0.5) to (0, 0): pixels x 80..160, y 90..135 from the top.
    EXPECT_EQ(picture.at(120, 112), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(picture.at(60, 112), clearWhite);
    EXPECT_EQ(picture.at(120, 80), clearWhite);
    EXPECT_EQ(picture.at(170, 112), clearWhite);
}

TEST_F(FrameTest, ResizingRunsTheFrameCallbacksOnce) {
    int calls = 0;
    renderer.frameCallbacks.push_back({[](void* count) { ++*static_cast<int*>(count); }, &calls});
    finishStartUp();
    auto nothing = [] {};
    frame(nothing);
    EXPECT_EQ(calls, 1) << "the size message after start-up";
    frame(nothing);
    frame(nothing);
    EXPECT_EQ(calls, 1);
    renderer.viewPort(0, 0, 200, 100);
    renderer.viewPort(0, 0, 240, 120); // two size messages between frames: redone once
    Picture picture = frame(nothing);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(picture.width, 240);
    EXPECT_EQ(picture.height, 120);
    frame(nothing);
    EXPECT_EQ(calls, 2);
    renderer.frameCallbacks.clear();
}

TEST_F(FrameTest, ClearLeavesWhiteWithAlphaZero) {
    finishStartUp();
    Picture picture = frame([] {});
    EXPECT_EQ(picture.at(0, 0), clearWhite);
    EXPECT_EQ(picture.at(width - 1, height - 1), clearWhite);
}

TEST_F(FrameTest, DepthTestSwitchesWithTheNextShader) {
    Shader a, b;
    loadGameShader(a, "color", colorUniforms);
    loadGameShader(b, "color", colorUniforms);
    QuadMesh nearQuad = quad(-1, -1, 1, 1, 0.2f);
    QuadMesh farQuad = quad(-1, -1, 1, 1, 0.6f);
    finishStartUp();
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    auto draw = [&](bool depthTest) {
        renderer.enableDepthTest(true);
        drawColored(a, nearQuad, red);
        renderer.enableDepthTest(depthTest);
        drawColored(b, farQuad, blue);
    };
    frame([&] { draw(true); });
    EXPECT_EQ(frame([&] { draw(true); }).at(160, 90), (Pixel{255, 0, 0, 255})) << "the far quad is hidden";
    EXPECT_EQ(frame([&] { draw(false); }).at(160, 90), (Pixel{0, 0, 255, 255})) << "drawn over without test";
    frame([&] {
        renderer.enableDepthMask(false);
        EXPECT_FALSE(renderer.depthTestEnabled) << "the depth mask switches the depth test too";
        renderer.enableDepthMask(true);
        EXPECT_TRUE(renderer.depthTestEnabled);
    });
}

TEST_F(FrameTest, ConstantSlotsGrowUntilTheHeapIsFullThenNextFrame) {
    Shader shader;
    loadGameShader(shader, "color", ownDrawUniforms);
    // Ten columns; frame n draws the first draws[n] of them.
    std::vector<QuadMesh> columns;
    for (int i = 0; i < 10; ++i)
        columns.push_back(quad(-1 + 0.2f * i, -1, -1 + 0.2f * (i + 1), 1));
    finishStartUp();
    const float black[4] = {0, 0, 0, 1};
    auto drawColumns = [&](int count) {
        return [&, count] {
            for (int i = 0; i < count; ++i)
                drawColored(shader, columns[i], black);
        };
    };
    auto drawn = [&](const Picture& p) {
        int count = 0;
        for (int i = 0; i < 10; ++i)
            count += p.at(16 + 32 * i, 90) == (Pixel{0, 0, 0, 255});
        return count;
    };
    EXPECT_EQ(drawn(frame(drawColumns(2))), 0) << "start-up frame: no slot yet";
    EXPECT_EQ(drawn(frame(drawColumns(2))), 2);
    // The heap now has room for twice the first frame's two slots: four views.
    EXPECT_EQ(drawn(frame(drawColumns(10))), 4);
    EXPECT_EQ(drawn(frame(drawColumns(10))), 10);
    EXPECT_EQ(drawn(frame(drawColumns(3))), 3);
}

// A shader whose constants take two slots' worth (512 bytes) draws from the second pool; its colour
// lies at word 64, behind 64 words of padding.
TEST_F(FrameTest, LargeConstantsUseTheSecondPool) {
    const char* source = R"(
cbuffer Constants : register(b0) {
    float4 padding[16]; // words 0-63
    float4 color;       // words 64-67
};
struct VertexIn {
    float3 position : POSITION;
    float2 uv : TEXCOORD;
    float3 color : COLOR;
    float3 normal : NORMAL;
};
float4 VSMain(VertexIn v) : SV_Position { return float4(v.position, 1.0); }
float4 PSMain(float4 position : SV_Position) : SV_Target { return color; }
)";
    std::string base = std::string(CENDRAK_BINARY_DIR) + "/dx12-large";
    FILE* file = std::fopen((base + ".hlsl").c_str(), "wb");
    ASSERT_TRUE(file);
    std::fputs(source, file);
    std::fclose(file);
    Shader shader;
    ASSERT_TRUE(shader.load(base));
    const Shader::UniformLayout uniforms[] = {{"padding", 0, 64}, {"color", 0, 4}};
    shader.setInput(Mesh::PositionUvColorNormal, uniforms, 2);
    shader.compile();
    EXPECT_EQ(shader.objects->constantSize, 512u);
    QuadMesh mesh = quad(-1, -1, 1, 1);
    finishStartUp();
    const float yellow[4] = {1, 1, 0, 1};
    auto draw = [&] {
        shader.bind();
        shader.sendVector4D("color", const_cast<float*>(yellow));
        shader.drawIndexed(int(mesh.indexHandle), int(mesh.vertexHandle));
    };
    frame(draw);
    EXPECT_EQ(frame(draw).at(100, 100), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(renderer.constantPools[1].capacity, 1u);
    EXPECT_EQ(renderer.constantPools[0].capacity, 0u);
    std::remove((base + ".hlsl").c_str());
}

TEST_F(FrameTest, TexturedSpriteSamplesItsUpload) {
    Shader shader;
    loadGameShader(shader, "tiles", {{"mvMat", 0, 16}, {"projMat", 0, 16}});
    Texture texture;
    texture.width = 2;
    texture.height = 2;
    texture.format = DXGI_FORMAT_R8G8B8A8_UNORM;
    // Rows bottom-up as the decoders give them: bottom red, green; top blue, white.
    uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    texture.sendToGPU(pixels, Texture::Color, Texture::Repeat);
    texture.smooth(false);
    QuadMesh mesh = quad(-1, -1, 1, 1);
    finishStartUp();
    auto draw = [&] {
        shader.bind();
        texture.bind(0);
        shader.sendMatrix4x4("mvMat", identityMatrix);
        shader.sendMatrix4x4("projMat", identityMatrix);
        shader.drawIndexed(int(mesh.indexHandle), int(mesh.vertexHandle));
    };
    frame(draw);
    Picture picture = frame(draw);
    EXPECT_EQ(picture.at(40, 150), (Pixel{255, 0, 0, 255}));  // bottom left
    EXPECT_EQ(picture.at(280, 150), (Pixel{0, 255, 0, 255})); // bottom right
    EXPECT_EQ(picture.at(40, 30), (Pixel{0, 0, 255, 255}));   // top left
    EXPECT_EQ(Texture::bound[0], &texture);
    EXPECT_EQ(Renderer::boundSamplers[0], 4);
}

// The frame's counts cover every draw up to the end of the frame, the sprite run drawn there too,
// each draw's pixels counted again where draws overlap; the clear counts for nothing.
TEST_F(FrameTest, FrameStatisticsCountEveryDrawnPixel) {
    Shader shader;
    loadGameShader(shader, "color", colorUniforms);
    const QuadMesh quarter = quad(-1, -1, 0, 0), whole = quad(-1, -1, 1, 1);
    finishStartUp();
    const uint64_t quarterPixels = uint64_t(width / 2) * (height / 2), wholePixels = uint64_t(width) * height;
    const float red[4] = {1, 0, 0, 1};
    const struct Case {
        const char* name;
        std::vector<const QuadMesh*> quads;
        uint64_t samples;
    } cases[] = {
        {"nothing drawn", {}, 0},
        {"a quarter", {&quarter}, quarterPixels},
        {"a quarter under the whole window", {&quarter, &whole}, quarterPixels + wholePixels},
    };
    frame([] {}); // the first frame after start-up skips its draws
    renderer.frameStatistics.enabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame([&] {
            for (const QuadMesh* mesh : c.quads)
                drawColored(shader, *mesh, red);
        });
        FrameStatistics::Counts counts;
        ASSERT_TRUE(renderer.frameStatistics.read(counts));
        EXPECT_EQ(counts.samplesPassed, c.samples);
        EXPECT_GE(counts.fragmentInvocations, c.samples);
        EXPECT_LE(counts.fragmentInvocations, c.samples * 5 / 4 + 1024);
        FrameStatistics::Counts again;
        EXPECT_FALSE(renderer.frameStatistics.read(again)) << "a frame's counts are read once";
    }
    renderer.frameStatistics.enabled = false;
    frame([&] { drawColored(shader, quarter, red); });
    FrameStatistics::Counts none;
    EXPECT_FALSE(renderer.frameStatistics.read(none)) << "a frame drawn with counting off counts nothing";
}

} // namespace
