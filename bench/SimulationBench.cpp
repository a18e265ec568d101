// The game simulation without window, renderer or sound device: one fixed tick of 0.004 s with 0,
// 256 and 1024 inhabitants walking and with the whole map burning, the two distance-field floods,
// and one whole prepare of a clamped 0.033 s frame (eight ticks plus the per-frame work).
// Ticks change the state they run on (walkers move, are saved, fire spreads), so the state is
// rebuilt outside the timed region every `batch` ticks: a batch of 250 ticks is one second of game
// time, in which a walker crosses at most two cells.
#include "bench/GameScenes.h"
#include "game/Cendrak.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int ticksPerBatch = 250;
constexpr int framesPerBatch = 31; // 31 x 8 ticks of a 0.033 s frame: about one second

// A game after start-up, as the program has it before its first frame. Sounds that the working
// folder lacks stay silent; there is no sound engine, so voices are skipped either way.
std::unique_ptr<Cendrak> startedGame() {
    auto game = std::make_unique<Cendrak>();
    game->init();
    return game;
}

void BM_Tick(benchmark::State& state) {
    auto game = startedGame();
    const unsigned count = (unsigned)state.range(0);
    int done = ticksPerBatch;
    double walkers = 0;
    for (auto _ : state) {
        if (done == ticksPerBatch) {
            state.PauseTiming();
            GameScenes::populate(*game, count);
            done = 0;
            state.ResumeTiming();
        }
        game->simulateTick();
        walkers += game->nbBonshommes;
        done++;
    }
    state.counters["walkers"] = benchmark::Counter(walkers, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Tick)->Name("sim/tick")->ArgName("inhabitants")->Arg(0)->Arg(256)->Arg(1024);

void BM_TickWholeMapBurning(benchmark::State& state) {
    auto game = startedGame();
    int done = ticksPerBatch;
    for (auto _ : state) {
        if (done == ticksPerBatch) {
            state.PauseTiming();
            GameScenes::burnWholeMap(*game);
            done = 0;
            state.ResumeTiming();
        }
        game->simulateTick();
        done++;
    }
}
BENCHMARK(BM_TickWholeMapBurning)->Name("sim/tick/whole_map_burning");

// The floods read the map and write only their field: no rebuild needed.
void BM_FloodLaunchPad(benchmark::State& state) {
    auto game = startedGame();
    for (auto _ : state) {
        game->setMapScores(game->launchPadScores, game->launchPadPosition);
        benchmark::DoNotOptimize(game->launchPadScores[0]);
    }
}
BENCHMARK(BM_FloodLaunchPad)->Name("sim/flood/launch_pad");

// Four trees on the forest's front row marked for the lumberjacks.
void BM_FloodAxeMarkers(benchmark::State& state) {
    auto game = startedGame();
    for (int x : {7, 10, 13, 16})
        game->markers[game->cellIndex({x, 5})] = Cendrak::Axe;
    for (auto _ : state) {
        game->setMapScoresForMarker(game->axeScores, Cendrak::Axe);
        benchmark::DoNotOptimize(game->axeScores[0]);
    }
}
BENCHMARK(BM_FloodAxeMarkers)->Name("sim/flood/axe_markers");

void BM_Prepare(benchmark::State& state) {
    auto game = startedGame();
    const unsigned count = (unsigned)state.range(0);
    int done = framesPerBatch;
    for (auto _ : state) {
        if (done == framesPerBatch) {
            state.PauseTiming();
            GameScenes::populate(*game, count);
            done = 0;
            state.ResumeTiming();
        }
        game->prepare(0.033f);
        done++;
    }
}
BENCHMARK(BM_Prepare)
    ->Name("sim/prepare_33ms")
    ->ArgName("inhabitants")
    ->Arg(0)
    ->Arg(1024)
    ->Unit(benchmark::kMicrosecond);

} // namespace
