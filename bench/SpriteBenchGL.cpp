// Our renderer's side of the sprite comparison: the scene of SpriteScene.h drawn the way the game
// draws its sprites, one ObjectApp::render per sprite on a unit quad mesh through a program of the
// game's textured sprite form (texel x vertex colour, "mvMat" and "projMat"), then presented. The
// renderer recognises that form and gathers the sprites into its batched runs, as it does the game's
// tiles and people; a tree without batching draws them one by one, as its game did. One benchmark
// iteration is one whole frame (clear, draws, swap); the swap waits for the software rasteriser, so
// wall-clock time is the measure. Run under an X server (xvfb-run) with LIBGL_ALWAYS_SOFTWARE=1.
#include "bench/BenchWindow.h"
#include "bench/SpriteScene.h"
#if __has_include("engine/render/GPUMesh.h")
#include "engine/render/GPUMesh.h"
#include "engine/render/ObjectApp.h"
#else // older trees kept the meshes and sprites with the OpenGL renderer
#include "engine/gl/GPUMesh.h"
#include "engine/gl/ObjectApp.h"
#endif
#include "engine/gl/Renderer.h"
#include "engine/gl/Shader.h"
#include "engine/gl/Texture.h"
#include "engine/gl/gli.h"
#include "engine/math/World.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

// The game's textured sprite program, line for line where the renderer recognises it.
static const char* vertexSource = R"(#version 120
attribute vec3 inVertex;
attribute vec2 inTexCoord;
attribute vec3 inColor;
uniform mat4 mvMat;
uniform mat4 projMat;
varying vec2 texCoord;
varying vec3 vertexColor;
void main() {
    texCoord = inTexCoord;
    vertexColor = inColor;
    gl_Position = projMat * mvMat * vec4(inVertex, 1.0);
}
)";

static const char* fragmentSource = R"(#version 120
uniform sampler2D image;
varying vec2 texCoord;
varying vec3 vertexColor;
void main() {
    gl_FragColor = texture2D(image, texCoord) * vec4(vertexColor, 1.0);
}
)";

// The shader and quad of the whole run; sprites and picture per benchmark.
struct Scene {
    Shader shader;
    GPUMesh quad;
    World world;
};
static Scene* scene = nullptr;

static bool openScene() {
    if (!openBenchWindow(SpriteScene::windowWidth, SpriteScene::windowHeight))
        return false;
    scene = new Scene(); // lives until the process ends, like the window
    Renderer& renderer = Renderer::renderer;
    renderer.scissor(0, 0, SpriteScene::windowWidth, SpriteScene::windowHeight);
    glClearColor(0, 0, 0, 1);

    // Shader sources are files for Shader::load: a scratch folder, removed straight away.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cendrak-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "sprite.vert") << vertexSource;
    std::ofstream(folder / "sprite.frag") << fragmentSource;
    scene->shader.load((folder / "sprite").string());
    const Shader::UniformLayout uniforms[] = {{"mvMat", -1, 16}, {"projMat", -1, 16}};
    scene->shader.setInput(Mesh::PositionUvColorNormal, uniforms, 2);
    scene->shader.compile();
    std::filesystem::remove_all(folder);

    // The unit quad (0, 0)..(1, 1) in the layout the game's quad mesh has: position, uv, colour,
    // normal; two counter-clockwise triangles.
    float vertices[4 * 11] = {
        0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, //
        1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, //
        0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, //
        1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, //
    };
    unsigned indices[6] = {0, 1, 2, 2, 1, 3};
    scene->quad.sendToGPU(vertices, 4, indices, 6, Mesh::PositionUvColorNormal);

    scene->world.loadIdentityModelView();
    scene->world.loadIdentityProjection();
    scene->world.orthographicProjection(0, SpriteScene::windowWidth, 0, SpriteScene::windowHeight, -2, 10);
    return glGetError() == GL_NO_ERROR;
}

// One frame as the game draws it: clear, painter's order without depth, shader bound and given the
// projection, then one full draw per sprite (texture bind, model matrix, uniforms, buffers, draw).
static void drawSprites(ObjectApp& sprite, int count, int size) {
    Renderer& renderer = Renderer::renderer;
    renderer.beginFrame();
    renderer.clear();
    renderer.enableDepthMask(false);
    renderer.enableDepthTest(false);
    scene->shader.bind();
    Shader::bound->sendMatrix4x4("projMat", scene->world.getProjMat());
    for (int i = 0; i < count; i++) {
        int x, y;
        SpriteScene::corner(i, size, x, y);
        sprite.position = {(float)x, (float)y, 0};
        sprite.render(scene->world.getMVMat());
    }
    renderer.endFrame();
}

static void drawFrame(ObjectApp& sprite, int count, int size) {
    drawSprites(sprite, count, size);
    Renderer::renderer.swapBuffers();
    Renderer::renderer.enableDepthMask(true); // so that the next clear reaches the depth buffer too
}

// Draws the renderer's pending sprite run, in trees whose renderer gathers runs.
template <class AnyRenderer> static void flushPendingSprites(AnyRenderer& renderer) {
    if constexpr (requires { renderer.flushSprites(); })
        renderer.flushSprites();
}

// Batched draws so far, -1 in trees without batching.
template <class AnyRenderer> static double batchedRuns(AnyRenderer& renderer) {
    if constexpr (requires { renderer.batchDraw.runs; })
        return (double)renderer.batchDraw.runs;
    return -1;
}

// Red at the first sprite's centre, read from the back buffer before it is presented.
static int centreRedOfFirstSprite(ObjectApp& sprite, int count, int size) {
    drawSprites(sprite, count, size);
    flushPendingSprites(Renderer::renderer); // a pending run reaches the back buffer first
    int x, y;
    SpriteScene::corner(0, size, x, y);
    unsigned char rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x + size / 2, y + size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    Renderer::renderer.swapBuffers();
    Renderer::renderer.enableDepthMask(true);
    return rgba[0];
}

static void BM_SpritesOurs(benchmark::State& state) {
    const int count = (int)state.range(0), size = (int)state.range(1);
    Texture picture;
    picture.width = (uint16_t)size;
    picture.height = (uint16_t)size;
    std::vector<uint8_t> pixels = SpriteScene::picture(size);
    picture.sendToGPU(pixels.data(), Texture::ColorMipmapped, Texture::MirroredRepeat);
    ObjectApp sprite;
    sprite.init(0, 0, 0, &scene->quad, &picture);
    sprite.setScale((float)size, (float)size, 1);

    int red = centreRedOfFirstSprite(sprite, count, size);
    if (red < SpriteScene::drawnRed || glGetError() != GL_NO_ERROR) {
        state.SkipWithError(("the scene was not drawn: red " + std::to_string(red)).c_str());
        return;
    }
    const double runsBefore = batchedRuns(Renderer::renderer);
    for (auto _ : state)
        drawFrame(sprite, count, size);
    // What reached the renderer's batching: draws per frame (0: every sprite drawn on its own).
    if (runsBefore >= 0)
        state.counters["batched_draws"] =
            benchmark::Counter(batchedRuns(Renderer::renderer) - runsBefore, benchmark::Counter::kAvgIterations);
    state.counters["sprites"] = count;
    state.counters["per_sprite"] =
        benchmark::Counter((double)count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

static void registerCases() {
    auto* b = benchmark::RegisterBenchmark("sprites/ours", BM_SpritesOurs);
    for (const SpriteScene::Case& c : SpriteScene::cases)
        b->Args({c.count, c.size});
    b->ArgNames({"count", "px"})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!openScene())
        return 1;
    registerCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
