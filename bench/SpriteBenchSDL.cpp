// The crowd-in-fire scene's sprites drawn by our renderer and by SDL's own 2D renderer (SDL_Renderer,
// its "opengl" and "software" back ends), in one process, one after the other.
// The sprites are taken from a frame of the game itself: the OpenGL program draws the scene
// (GameScenes.h) with its kept opening off, and every sprite run that reaches the driver is copied
// as the renderer has it (vertices with their model-view matrix, texture layer and colour, the
// projection, the viewport), and so is every clear of a box (the frame's clear, and the sprites of
// one opaque colour the renderer turns into clears). The game's other draws (text, the opening's
// copy) are left out: the same images, sizes, order and blending on both sides, nothing else.
// - ours: each run handed back to the renderer's batch (Renderer::flushSprites), one draw a run;
// - SDL: each texture array as one texture of its layers stacked, each run one SDL_RenderGeometry
//   of the same triangles, texel x vertex colour, alpha blending; the clears as unblended fills.
// Both have their vertices made before timing. One iteration is one whole frame, presented; wall
// time is the figure (llvmpipe draws on many threads, SDL's software back end on one). SDL has no
// mipmaps: its linear filtering of the shrunk images is the one difference in the picture.
// With --shots=DIR it times nothing: it writes each side's frame to DIR/sprites_crowd_<side>.ppm.
// Run from the build folder, where data/ lives, under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1.
#include "bench/BenchWindow.h"
#include "bench/GameScenes.h"
#include "engine/gl/Renderer.h"
#include "engine/sound/SoundEngine.h"
#include "game/Cendrak.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int width = 1280, height = 720;

// One step of the captured frame: a clear of a box, or a sprite run.
struct Step {
    bool isClear = false;
    int32_t box[4] = {}; // clear: x, y, width, height from the lower left
    float rgba[4] = {};  // clear colour
    SpriteBatch run;
    int32_t viewport[4] = {};
};

bool capturing = false;
std::vector<Step> steps;

} // namespace

// The bench program's own definitions of the two GL 1.1 calls come before libGL's for the game code
// linked in: while capturing they copy what is drawn, then pass the call on. SDL's GL back end finds
// libGL's through SDL_GL_GetProcAddress and is not seen.
extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real =
        reinterpret_cast<void (*)(GLenum, GLsizei, GLenum, const void*)>(dlsym(RTLD_NEXT, "glDrawElements"));
    const Renderer& renderer = Renderer::renderer;
    if (capturing && !renderer.sprites.empty()) {
        Step step;
        step.run = renderer.sprites;
        step.viewport[0] = renderer.viewportX;
        step.viewport[1] = renderer.viewportY;
        step.viewport[2] = renderer.viewportWidth;
        step.viewport[3] = renderer.viewportHeight;
        steps.push_back(std::move(step));
    }
    real(mode, count, type, indices);
}

extern "C" void glClear(GLbitfield mask) {
    static auto real = reinterpret_cast<void (*)(GLbitfield)>(dlsym(RTLD_NEXT, "glClear"));
    if (capturing && (mask & GL_COLOR_BUFFER_BIT)) {
        Step step;
        step.isClear = true;
        glGetIntegerv(GL_SCISSOR_BOX, step.box);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, step.rgba);
        steps.push_back(step);
    }
    real(mask);
}

namespace {

Cendrak* game = nullptr;
GLWindow* gameWindow = nullptr;

// The scene as the frame benchmark draws it, a few frames in; the last frame's sprites captured.
bool captureCrowdFrame() {
    gameWindow = openBenchWindow(width, height);
    if (!gameWindow)
        return false;
    static SoundEngine sound;
    soundEngine = &sound;
    soundEngine->init(1, 0, 0, 0, 2);
    game = new Cendrak(); // lives until the process ends: its textures hold the array layers
    gameWindow->attachClientWindowEventHandler(game);
    Renderer& renderer = Renderer::renderer;
    game->init();
    renderer.endFrame();
    game->onResize(width, height);
    GameScenes::crowdInFire(*game);
    srand(1);
    auto frame = [&] {
        gameWindow->processEvents();
        game->prepare(1.0f / 70.0f);
        renderer.beginFrame();
        game->render();
        renderer.endFrame();
        renderer.swapBuffers();
    };
    for (int i = 0; i < 3; i++)
        frame();
    renderer.opening.enabled = false; // every run drawn, none copied from the kept picture
    capturing = true;
    frame();
    capturing = false;
    return !steps.empty();
}

size_t quadCount() {
    size_t indices = 0;
    for (const Step& s : steps)
        indices += s.isClear ? 0 : s.run.indices.size();
    return indices / 6;
}

// Ours: the captured frame handed back to the renderer step by step.
void drawOurs() {
    Renderer& renderer = Renderer::renderer;
    renderer.beginFrame();
    renderer.enableDepthTest(false);
    renderer.enableDepthMask(false);
    for (const Step& s : steps) {
        if (s.isClear) {
            renderer.scissor(s.box[0], s.box[1], s.box[0] + s.box[2], s.box[1] + s.box[3]);
            glClearColor(s.rgba[0], s.rgba[1], s.rgba[2], s.rgba[3]);
            renderer.flushSprites();
            glClear(GL_COLOR_BUFFER_BIT);
            continue;
        }
        renderer.viewPort(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
        renderer.scissor(0, 0, width, height);
        renderer.sprites.key = s.run.key;
        renderer.sprites.vertices = s.run.vertices;
        renderer.sprites.indices = s.run.indices;
        renderer.flushSprites();
    }
    renderer.endFrame();
}

// SDL's side: one texture per array, its layers stacked top to bottom, and the steps in SDL's terms.
struct SdlStep {
    bool isClear = false;
    SDL_Rect rect = {};
    SDL_Color colour = {};
    int texture = -1; // index into SdlScene::textures, -1: untextured
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

struct SdlScene {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Texture*> textures; // per texture array
    std::vector<SdlStep> steps;
    std::string error;

    ~SdlScene() {
        for (SDL_Texture* t : textures)
            if (t)
                SDL_DestroyTexture(t);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
    }
};

uint8_t toByte(float c) { return (uint8_t)std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f); }

// Column-major 4 x 4 times (x, y, z, 1).
void transform(const float* m, const float* v, float* out) {
    for (int i = 0; i < 4; i++)
        out[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i];
}

SdlStep toSdl(const Step& s, const std::vector<uint32_t>& layersOf) {
    SdlStep out;
    if (s.isClear) {
        out.isClear = true;
        out.rect = {s.box[0], height - s.box[1] - s.box[3], s.box[2], s.box[3]};
        out.colour = {toByte(s.rgba[0]), toByte(s.rgba[1]), toByte(s.rgba[2]), toByte(s.rgba[3])};
        return out;
    }
    const bool textured = s.run.key.program == BatchDraw::Textured;
    out.texture = textured ? s.run.key.texture : -1;
    const float layers = textured ? (float)layersOf[(size_t)s.run.key.texture] : 1;
    for (const SpriteBatch::Vertex& v : s.run.vertices) {
        float eye[4], clip[4];
        transform(v.modelView, v.position, eye);
        transform(s.run.key.projection, eye, clip);
        const float x = s.viewport[0] + (clip[0] / clip[3] + 1) * 0.5f * s.viewport[2];
        const float yUp = s.viewport[1] + (clip[1] / clip[3] + 1) * 0.5f * s.viewport[3];
        SDL_Vertex sv;
        sv.position = {x, height - yUp};
        sv.color = {toByte(v.colour[0]), toByte(v.colour[1]), toByte(v.colour[2]), toByte(v.colour[3])};
        sv.tex_coord = {v.texCoord[0], (v.texCoord[2] + v.texCoord[1]) / layers};
        out.vertices.push_back(sv);
    }
    out.indices.assign(s.run.indices.begin(), s.run.indices.end());
    return out;
}

bool rendererIndex(const char* name, int& index) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); i++) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

std::unique_ptr<SdlScene> openSdlScene(const char* backEnd) {
    auto scene = std::make_unique<SdlScene>();
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");      // off by default when a back end is named
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1"); // linear, as the game's sprites sample
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    int index = -1;
    if (!rendererIndex(backEnd, index)) {
        scene->error = std::string("SDL has no ") + backEnd + " renderer";
        return scene;
    }
    const Uint32 flags = std::strcmp(backEnd, "opengl") == 0 ? SDL_WINDOW_OPENGL : 0;
    scene->window = SDL_CreateWindow("sprites", 0, 0, width, height, flags);
    if (scene->window)
        scene->renderer = SDL_CreateRenderer(scene->window, index, 0);
    if (!scene->renderer) {
        scene->error = std::string("no SDL renderer: ") + SDL_GetError();
        return scene;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(scene->renderer, &info);
    const auto& groups = Renderer::renderer.textureArrays.groups;
    std::vector<uint32_t> layersOf;
    for (const auto& group : groups) {
        layersOf.push_back(std::max(group.layers, 1u));
        const int h = (int)group.height * (int)group.layers;
        SDL_Texture* texture = nullptr;
        if (group.layers > 0 && group.pixels.size() >= (size_t)group.width * h * 4) {
            if (info.max_texture_height && h > info.max_texture_height) {
                scene->error = "a texture array is taller than SDL's largest texture";
                return scene;
            }
            texture =
                SDL_CreateTexture(scene->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, group.width, h);
            if (texture) {
                SDL_UpdateTexture(texture, nullptr, group.pixels.data(), group.width * 4);
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            }
        }
        scene->textures.push_back(texture);
    }
    for (const Step& s : steps)
        scene->steps.push_back(toSdl(s, layersOf));
    return scene;
}

void drawSdl(SdlScene& scene) {
    SDL_Renderer* r = scene.renderer;
    for (const SdlStep& s : scene.steps) {
        if (s.isClear) {
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, s.colour.r, s.colour.g, s.colour.b, s.colour.a);
            SDL_RenderFillRect(r, &s.rect);
            continue;
        }
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_Texture* texture = s.texture >= 0 ? scene.textures[(size_t)s.texture] : nullptr;
        SDL_RenderGeometry(r, texture, s.vertices.data(), (int)s.vertices.size(), s.indices.data(),
                           (int)s.indices.size());
    }
}

void countScene(benchmark::State& state) {
    state.counters["quads"] = (double)quadCount();
    state.counters["steps"] = (double)steps.size();
}

void BM_Ours(benchmark::State& state) {
    SDL_GL_MakeCurrent(gameWindow->windowHandle, gameWindow->glContext);
    for (auto _ : state) {
        drawOurs();
        Renderer::renderer.swapBuffers();
    }
    countScene(state);
}

void BM_Sdl(benchmark::State& state, const char* backEnd) {
    std::unique_ptr<SdlScene> scene = openSdlScene(backEnd);
    if (!scene->error.empty()) {
        state.SkipWithError(scene->error.c_str());
        return;
    }
    for (auto _ : state) {
        drawSdl(*scene);
        SDL_RenderPresent(scene->renderer);
    }
    countScene(state);
}

bool writePicture(const std::string& path, const std::vector<uint8_t>& rgba, bool bottomUp) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (int y = 0; y < height; y++) {
        const uint8_t* row = &rgba[(size_t)(bottomUp ? height - 1 - y : y) * width * 4];
        for (int x = 0; x < width; x++)
            std::fwrite(row + x * 4, 1, 3, file);
    }
    std::fclose(file);
    return true;
}

int writePictures(const std::string& folder) {
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    drawOurs();
    Renderer::renderer.flushSprites();
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int failures = writePicture(folder + "/sprites_crowd_ours.ppm", rgba, true) ? 0 : 1;
    Renderer::renderer.swapBuffers();
    for (const char* backEnd : {"opengl", "software"}) {
        std::unique_ptr<SdlScene> scene = openSdlScene(backEnd);
        if (!scene->error.empty() ||
            (drawSdl(*scene),
             SDL_RenderReadPixels(scene->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4)) != 0 ||
            !writePicture(folder + "/sprites_crowd_sdl_" + backEnd + ".ppm", rgba, false)) {
            std::fprintf(stderr, "no picture from SDL's %s renderer: %s\n", backEnd, scene->error.c_str());
            failures++;
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!captureCrowdFrame()) {
        std::fprintf(stderr, "the crowd frame could not be drawn and captured\n");
        return 1;
    }
    std::printf("captured %zu steps, %zu quads\n", steps.size(), quadCount());
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--shots=", 8) == 0)
            return writePictures(argv[i] + 8);
    benchmark::RegisterBenchmark("sprites/crowd/ours", BM_Ours)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
    for (const char* backEnd : {"opengl", "software"})
        benchmark::RegisterBenchmark((std::string("sprites/crowd/sdl_") + backEnd).c_str(), BM_Sdl, backEnd)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    soundEngine->deinit();
    return 0;
}
