// The drawing order of 1024 inhabitants, as every frame of the OpenGL program computes it: cull to
// the visible cells and sort by descending cell index, then sort each visible row's run by drawn y.
// The array is re-sorted every frame in the order the simulation left it, so three ticks of a
// 1/70 s frame run (untimed) before every sort.
#include "bench/GameScenes.h"
#include "game/Cendrak.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int framesPerScene = 80; // 240 ticks: walkers cross about one cell and a half

void BM_CullAndSort(benchmark::State& state) {
    auto game = std::make_unique<Cendrak>();
    game->init();
    // The whole map is in view: at the game's zoom 23 columns and 14 rows from the camera's cell.
    const vec2i min = {0, 0}, max = {(int)game->mapWidth, (int)game->mapHeight};
    int frames = framesPerScene;
    for (auto _ : state) {
        state.PauseTiming();
        if (frames == framesPerScene) {
            GameScenes::populate(*game, Cendrak::maxBonshommes);
            frames = 0;
        }
        for (int tick = 0; tick < 3; tick++)
            game->simulateTick();
        for (unsigned i = 0; i < game->nbBonshommes; i++)
            game->setDisplayPosition(game->bonshommes[i]); // the drawn y of the previous frame
        frames++;
        state.ResumeTiming();

        unsigned visible = 0;
        game->sortBonshommesToDisplay(min, max, visible);
        unsigned start = 0;
        for (int row = max.y - 1; row >= min.y; row--) {
            unsigned end = start;
            for (int x = min.x; x < max.x; x++)
                end += (unsigned)game->bonshommesPerCell[game->cellIndex({x, row})];
            if (end == 0)
                continue;
            game->quicksortBonshommesInCellByY(start, end - 1);
            start = end;
        }
        benchmark::DoNotOptimize(visible);
    }
}
BENCHMARK(BM_CullAndSort)->Name("sort/cull_and_sort_1024")->Unit(benchmark::kMicrosecond);

} // namespace
