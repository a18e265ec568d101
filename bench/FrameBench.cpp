// The OpenGL program's frames and start-up, driven the way the frame loop drives them, in a
// 1280 x 720 window on Mesa's llvmpipe under Xvfb, with the game's generated data set and face:
// - one whole frame: pending window messages, prepare with one frame period (1/70 s: three ticks),
//   the renderer's frame start (where the game's callback rebuilds the message font), render, end
//   of frame and buffer swap; at the start of a game and in the heaviest scene (GameScenes.h);
// - the game's frame-start callback alone: the 16:9 view and the message font's atlas, whose every
//   glyph (the end-of-game sentences held since the start-up warm-up) is rendered and uploaded again
//   at 36 pixels, every frame in the OpenGL program;
// - start-up to the first drawn frame: window, context and renderer once (they live for the whole
//   process), then the game object constructed, initialised (every asset loaded) and resized, and
//   its first frame drawn and presented, measured again and again on a new game object.
// Process CPU time includes llvmpipe's rasteriser threads; the wall clock is reported beside it.
// Run from the build folder, where data/ lives.
#include "bench/BenchWindow.h"
#include "bench/GameScenes.h"
#include "engine/sound/SoundEngine.h"
#include "game/Cendrak.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr float framePeriod = 1.0f / 70.0f; // seconds, the OpenGL program's frame cap
constexpr int framesPerGameStart = 70;      // a new game every second of frames

GLWindow* window = nullptr;
double windowSeconds = 0; // creating the window, its context and the renderer, once

Cendrak* startGame() {
    Cendrak* game = new Cendrak();
    window->attachClientWindowEventHandler(game);
    Renderer::renderer.frameCallbacks.clear(); // callbacks of an earlier game object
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
BENCHMARK(BM_FrameAtGameStart)->Name("frame/opengl/game_start")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_FrameCrowdInFire(benchmark::State& state) {
    std::unique_ptr<Cendrak> game(startGame());
    const int framesPerScene = GameScenes::crowdInFireTicks / 3; // three ticks per frame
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
BENCHMARK(BM_FrameCrowdInFire)->Name("frame/opengl/crowd_in_fire")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_MessageFontAtlasRebuild(benchmark::State& state) {
    std::unique_ptr<Cendrak> game(startGame());
    drawFrame(*game); // the first frame start renders the warm-up glyphs
    for (auto _ : state)
        game->onResizeBeforeFirstFrame();
    state.counters["glyphs"] = game->messageFont.glyphCount;
    state.counters["px"] = game->messageFont.pixelSize;
}
BENCHMARK(BM_MessageFontAtlasRebuild)->Name("text/message_font_atlas_rebuild")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_StartUp)->Name("startup/first_frame")->MeasureProcessCPUTime()->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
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
