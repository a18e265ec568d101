// A program's frames and start-up, driven the way the frame loop drives them, in a 1280 x 720
// window under Xvfb on Mesa's software drivers (llvmpipe for the OpenGL program bench_frame, lavapipe
// under our Direct3D 12 layer for bench_frame_dx12), with the game's generated data set and face:
// - one whole frame: pending window messages, prepare with one frame period (1/70 s, three ticks,
//   in the OpenGL program; 1/90 s, two ticks, in the Direct3D one), the renderer's frame start
//   (where the OpenGL renderer runs the game's callback that rebuilds the message font), render,
//   end of frame and buffer swap; at the start of a game and in the heaviest scene (GameScenes.h),
//   each on a game object past its first frames;
// - in the OpenGL program, that frame-start callback alone: the 16:9 view and the message font's
//   atlas, whose every glyph (the end-of-game sentences held since the start-up warm-up) is
//   rendered and uploaded again at 36 pixels;
// - start-up to the first drawn frame: window, context and renderer once (they live for the whole
//   process), then the game object constructed, initialised (every asset loaded) and resized, and
//   its first frame drawn and presented, measured again and again on a new game object.
// Process CPU time includes the software driver's threads; the wall clock is reported beside it, and the
// frame scenes give the loop thread's own CPU time per frame (loop_thread_ms), the serial part.
// With --shots=DIR it times nothing: it draws each scene from a fixed state and writes what the window
// shows to DIR/<program>_<scene>.ppm, so that two trees' pictures can be compared.
// The frame scenes also count what a frame shades, in screens (1280 x 720 pixels): `pixels`, the
// samples that passed (each pixel a draw covers, counted once per draw), and `fragments`, the fragment
// shader's invocations, which exceed the pixels where a draw covers a block of the rasteriser only in
// part. OpenGL: an occlusion query and the pipeline-statistics one where the driver has it; Direct3D:
// the same two queries through our layer, where the renderer offers them (FrameStatistics.h). A copy
// (the opening's kept picture) is no draw and counts for neither.
// Run from the build folder, where data/ lives.
#include "bench/BenchWindow.h"
#include "bench/CpuClock.h"
#include "bench/GameScenes.h"
#include "engine/sound/SoundEngine.h"
#include "game/Cendrak.h"

#include <benchmark/benchmark.h>

#ifdef CENDRAK_DX12
#if __has_include("engine/dx12/FrameStatistics.h")
#include "engine/dx12/FrameStatistics.h"
#define CENDRAK_FRAME_STATISTICS 1
#endif
#else
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

#ifdef CENDRAK_DX12
constexpr float framePeriod = 1.0f / 90.0f; // seconds, the Direct3D program's frame cap
constexpr int framesPerGameStart = 90;      // a new game every second of frames
const std::string program = "dx12";
#else
constexpr float framePeriod = 1.0f / 70.0f; // seconds, the OpenGL program's frame cap
constexpr int framesPerGameStart = 70;
const std::string program = "opengl";
#endif

GLWindow* window = nullptr;
double windowSeconds = 0; // creating the window, its context and the renderer, once

// The program's start-up from the game object on: init while the renderer records (right after its
// own init for the first game; later games open a frame, as the program never does twice), the end
// of that recording, the resize.
Cendrak* startGame() {
    static bool first = true;
    Cendrak* game = new Cendrak();
    window->attachClientWindowEventHandler(game);
    Renderer::renderer.frameCallbacks.clear(); // callbacks of an earlier game object
    if (!first)
        Renderer::renderer.beginFrame();
    first = false;
    game->init();
    Renderer::renderer.endFrame();
    game->onResize(1280, 720);
    return game;
}

void drawFrame(Cendrak& game) {
    Renderer& renderer = Renderer::renderer;
    window->processEvents();
    game.prepare(framePeriod);
    renderer.beginFrame();
    game.render();
    renderer.endFrame();
    renderer.swapBuffers();
}

// A timed frame, its CPU time on the loop's own thread added to `loopSeconds`: the process time
// also counts the driver's threads, which work in parallel, so this tells the frame's serial part.
void drawTimedFrame(Cendrak& game, double& loopSeconds) {
    const double start = cpuClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    drawFrame(game);
    loopSeconds += cpuClockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

// Draws a few frames of the scene untimed, counting what each shades, and reports the means.
#ifdef CENDRAK_DX12
void reportShading(benchmark::State& state, Cendrak& game) {
#ifdef CENDRAK_FRAME_STATISTICS
    constexpr int countedFrames = 4;
    FrameStatistics& statistics = Renderer::renderer.frameStatistics;
    statistics.enabled = true;
    uint64_t samples = 0, fragments = 0;
    int counted = 0;
    for (int i = 0; i < countedFrames; i++) {
        drawFrame(game);
        FrameStatistics::Counts counts;
        if (statistics.read(counts)) {
            samples += counts.samplesPassed;
            fragments += counts.fragmentInvocations;
            counted++;
        }
    }
    statistics.enabled = false;
    if (counted == 0)
        return;
    const double screen = 1280.0 * 720.0 * counted;
    state.counters["pixels"] = (double)samples / screen;
    state.counters["fragments"] = (double)fragments / screen;
#else
    (void)state, (void)game;
#endif
}
#else
struct GLQueries {
    PFNGLGENQUERIESPROC gen = nullptr;
    PFNGLDELETEQUERIESPROC remove = nullptr;
    PFNGLBEGINQUERYPROC begin = nullptr;
    PFNGLENDQUERYPROC end = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC result = nullptr;
    bool statistics = false; // GL_ARB_pipeline_statistics_query

    GLQueries() {
        gen = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
        remove = reinterpret_cast<PFNGLDELETEQUERIESPROC>(SDL_GL_GetProcAddress("glDeleteQueries"));
        begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
        end = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
        result = reinterpret_cast<PFNGLGETQUERYOBJECTUI64VPROC>(SDL_GL_GetProcAddress("glGetQueryObjectui64v"));
        statistics = SDL_GL_ExtensionSupported("GL_ARB_pipeline_statistics_query");
    }
    bool usable() const { return gen && remove && begin && end && result; }
};

void reportShading(benchmark::State& state, Cendrak& game) {
    constexpr int countedFrames = 4;
    static const GLQueries gl;
    if (!gl.usable())
        return;
    GLuint queries[2] = {};
    gl.gen(2, queries);
    uint64_t samples = 0, fragments = 0;
    for (int i = 0; i < countedFrames; i++) {
        gl.begin(GL_SAMPLES_PASSED, queries[0]);
        if (gl.statistics)
            gl.begin(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries[1]);
        drawFrame(game);
        gl.end(GL_SAMPLES_PASSED);
        if (gl.statistics)
            gl.end(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        GLuint64 value = 0;
        gl.result(queries[0], GL_QUERY_RESULT, &value);
        samples += value;
        if (gl.statistics) {
            gl.result(queries[1], GL_QUERY_RESULT, &value);
            fragments += value;
        }
    }
    gl.remove(2, queries);
    const double screen = 1280.0 * 720.0 * countedFrames;
    state.counters["pixels"] = (double)samples / screen;
    if (gl.statistics)
        state.counters["fragments"] = (double)fragments / screen;
}
#endif

void reportLoopThread(benchmark::State& state, double loopSeconds) {
    state.counters["loop_thread_ms"] = benchmark::Counter(loopSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

// A new game object's first frames are start-up, not the scene: they make what later frames reuse
// (the opening's kept picture, the driver's shader variants for each state). Drawn before timing.
constexpr int warmUpFrames = 3;

void BM_FrameAtGameStart(benchmark::State& state) {
    std::unique_ptr<Cendrak> game(startGame());
    for (int i = 0; i < warmUpFrames; i++)
        drawFrame(*game);
    game->reset();
    int frames = 0;
    double loopSeconds = 0;
    for (auto _ : state) {
        if (frames == framesPerGameStart) {
            state.PauseTiming();
            game->reset();
            frames = 0;
            state.ResumeTiming();
        }
        drawTimedFrame(*game, loopSeconds);
        frames++;
    }
    reportLoopThread(state, loopSeconds);
    reportShading(state, *game);
}

void BM_FrameCrowdInFire(benchmark::State& state) {
    std::unique_ptr<Cendrak> game(startGame());
    const int framesPerScene = GameScenes::crowdInFireTicks / 3; // at most three ticks per frame
    GameScenes::crowdInFire(*game);
    for (int i = 0; i < warmUpFrames; i++)
        drawFrame(*game);
    int frames = warmUpFrames;
    double walkers = 0, loopSeconds = 0;
    for (auto _ : state) {
        if (frames == framesPerScene) {
            state.PauseTiming();
            GameScenes::crowdInFire(*game);
            frames = 0;
            state.ResumeTiming();
        }
        drawTimedFrame(*game, loopSeconds);
        walkers += game->nbBonshommes;
        frames++;
    }
    state.counters["walkers"] = benchmark::Counter(walkers, benchmark::Counter::kAvgIterations);
    reportLoopThread(state, loopSeconds);
    GameScenes::crowdInFire(*game); // counted from the scene's start, like the pictures
    for (int i = 0; i < warmUpFrames; i++)
        drawFrame(*game);
    reportShading(state, *game);
}

#ifndef CENDRAK_DX12
void BM_MessageFontAtlasRebuild(benchmark::State& state) {
    std::unique_ptr<Cendrak> game(startGame());
    drawFrame(*game); // the first frame start renders the warm-up glyphs
    for (auto _ : state)
        game->onResizeBeforeFirstFrame();
    state.counters["glyphs"] = game->messageFont.glyphCount;
    state.counters["px"] = game->messageFont.pixelSize;
}

#endif

// Wall-clock time from a new game object to its first frame presented, plus the window's one-off
// cost measured in main.
void BM_StartUp(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Cendrak* game = startGame();
        drawFrame(*game);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(windowSeconds + std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        delete game;
        state.ResumeTiming();
    }
    state.counters["window_ms"] = windowSeconds * 1e3;
}

// The cosmetic choices the game draws from the clock-seeded rand, made fixed so that a scene looks the
// same in every run.
void fixCosmeticChoices(Cendrak& game) {
    srand(1);
    for (unsigned i = 0; i < game.mapWidth * game.mapHeight; i++)
        game.fireAnimationPhases[i] = (float)(i * 7 % 30) / 10.0f;
    for (unsigned k = 0; k < game.nbBonshommes; k++) {
        game.bonshommes[k].kind = (int)(k & 1);
        game.bonshommes[k].armSpeed = (float)(500 + k % 30);
    }
}

// What the X server shows of the window, as a binary PPM.
bool writeWindowPicture(const std::string& path) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->windowHandle, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    XSync(display, False);
    int width = 0, height = 0;
    SDL_GetWindowSize(window->windowHandle, &width, &height);
    XImage* image =
        XGetImage(display, info.info.x11.window, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fprintf(file, "P6\n%d %d\n255\n", width, height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const unsigned char rgb[3] = {(unsigned char)((pixel & image->red_mask) >> 16),
                                              (unsigned char)((pixel & image->green_mask) >> 8),
                                              (unsigned char)(pixel & image->blue_mask)};
                std::fwrite(rgb, 1, 3, file);
            }
        std::fclose(file);
    }
    XDestroyImage(image);
    return file != nullptr;
}

// Each timed scene from its fixed state, a few frames in, as the timed frames draw it.
int writeScenePictures(const std::string& folder) {
    std::unique_ptr<Cendrak> game(startGame());
    const struct {
        const char* name;
        void (*setUp)(Cendrak&);
    } scenes[] = {{"game_start", [](Cendrak& g) { g.reset(); }}, {"crowd_in_fire", GameScenes::crowdInFire}};
    int failures = 0;
    for (const auto& scene : scenes) {
        scene.setUp(*game);
        fixCosmeticChoices(*game);
        for (int i = 0; i < 10; i++)
            drawFrame(*game);
        SDL_Delay(200); // the last presented frame reaches the X server
        const std::string path = folder + "/" + program + "_" + scene.name + ".ppm";
        if (!writeWindowPicture(path)) {
            std::fprintf(stderr, "could not read the window back into %s\n", path.c_str());
            failures++;
        }
    }
    return failures == 0 ? 0 : 1;
}

void registerBenchmarks() {
    benchmark::RegisterBenchmark(("frame/" + program + "/game_start").c_str(), BM_FrameAtGameStart)
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    // At least 2 s of CPU time a repetition: a frame of this scene takes 0.05 to 0.2 s of it, and the
    // default half second gave 3 to 10 frames, too few for a median that holds from run to run.
    benchmark::RegisterBenchmark(("frame/" + program + "/crowd_in_fire").c_str(), BM_FrameCrowdInFire)
        ->MeasureProcessCPUTime()
        ->MinTime(2.0)
        ->Unit(benchmark::kMillisecond);
#ifndef CENDRAK_DX12 // the Direct3D renderer runs the callback only after a resize
    benchmark::RegisterBenchmark("text/message_font_atlas_rebuild", BM_MessageFontAtlasRebuild)
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMicrosecond);
#endif
    benchmark::RegisterBenchmark(("startup/" + program + "/first_frame").c_str(), BM_StartUp)
        ->MeasureProcessCPUTime()
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerBenchmarks();
    auto start = std::chrono::steady_clock::now();
    window = openBenchWindow(1280, 720);
    if (!window)
        return 1;
    // The program's sound engine; without an output device the game runs silent.
    static SoundEngine sound;
    soundEngine = &sound;
    soundEngine->init(1, 0, 0, 0, 2);
    windowSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--shots=", 8) == 0)
            return writeScenePictures(argv[i] + 8);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    soundEngine->deinit();
    return 0;
}
