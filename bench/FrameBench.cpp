// A program's frames and start-up, driven the way the frame loop drives them, in a 1280 x 720
// window under Xvfb on Mesa's software drivers (llvmpipe for the OpenGL program bench_frame, lavapipe
// under our Direct3D 12 layer for bench_frame_dx12), with the game's generated data set and face:
// - one whole frame: pending window messages, prepare with one frame period (1/70 s, three ticks,
//   in the OpenGL program; 1/90 s, two ticks, in the Direct3D one), the renderer's frame start
//   (where the OpenGL renderer runs the game's callback that rebuilds the message font), render,
//   end of frame and buffer swap; at the start of a game and in the heaviest scene (GameScenes.h);
// - in the OpenGL program, that frame-start callback alone: the 16:9 view and the message font's
//   atlas, whose every glyph (the end-of-game sentences held since the start-up warm-up) is
//   rendered and uploaded again at 36 pixels;
// - start-up to the first drawn frame: window, context and renderer once (they live for the whole
//   process), then the game object constructed, initialised (every asset loaded) and resized, and
//   its first frame drawn and presented, measured again and again on a new game object.
// Process CPU time includes the software driver's threads; the wall clock is reported beside it.
// Run from the build folder, where data/ lives.
#include "bench/BenchWindow.h"
#include "bench/GameScenes.h"
#include "engine/sound/SoundEngine.h"
#include "game/Cendrak.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

void BM_FrameAtGameStart(benchmark::State& state) {
    std::unique_ptr<Cendrak> game(startGame());
    int frames = 0;
    for (auto _ : state) {
        if (frames == framesPerGameStart) {
            state.PauseTiming();
            game->reset();
            frames = 0;
            state.ResumeTiming();
        }
        drawFrame(*game);
        frames++;
    }
}

void BM_FrameCrowdInFire(benchmark::State& state) {
    std::unique_ptr<Cendrak> game(startGame());
    const int framesPerScene = GameScenes::crowdInFireTicks / 3; // at most three ticks per frame
    int frames = framesPerScene;
    double walkers = 0;
    for (auto _ : state) {
        if (frames == framesPerScene) {
            state.PauseTiming();
            GameScenes::crowdInFire(*game);
            frames = 0;
            state.ResumeTiming();
        }
        drawFrame(*game);
        walkers += game->nbBonshommes;
        frames++;
    }
    state.counters["walkers"] = benchmark::Counter(walkers, benchmark::Counter::kAvgIterations);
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

void registerBenchmarks() {
    benchmark::RegisterBenchmark(("frame/" + program + "/game_start").c_str(), BM_FrameAtGameStart)
        ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("frame/" + program + "/crowd_in_fire").c_str(), BM_FrameCrowdInFire)
        ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
#ifndef CENDRAK_DX12 // the Direct3D renderer runs the callback only after a resize
    benchmark::RegisterBenchmark("text/message_font_atlas_rebuild", BM_MessageFontAtlasRebuild)
        ->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
#endif
    benchmark::RegisterBenchmark(("startup/" + program + "/first_frame").c_str(), BM_StartUp)
        ->MeasureProcessCPUTime()->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    soundEngine->deinit();
    return 0;
}
