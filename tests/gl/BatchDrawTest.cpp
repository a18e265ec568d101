// Which buffer pair each sprite run streams through: never one that a recent run drew from, and, once
// the frames repeat, always one whose storage the run fits, so that no storage is specified anew.
#include "engine/gl/BatchDraw.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SpriteRun {
    size_t vertexBytes, indexBytes;
};

// Frames of runs, as the renderer's flushes send them, taken through the pairs for `frames` frames.
struct Streaming {
    BatchDraw batch;
    int respecified = 0; // storage specified anew after the first frames
    bool restedEveryTime = true;
    bool storageFitEveryRun = true;

    void play(const std::vector<std::vector<SpriteRun>>& pattern, int frames, int settlingFrames) {
        batch.init();
        for (int frame = 0; frame < frames; frame++) {
            for (const SpriteRun& run : pattern[(size_t)frame % pattern.size()]) {
                const uint64_t before = batch.runs;
                uint64_t lastRuns[BatchDraw::bufferPairs];
                std::copy(batch.lastRun, batch.lastRun + BatchDraw::bufferPairs, lastRuns);
                const uint32_t pair = batch.takePair(run.vertexBytes, run.indexBytes);
                if (lastRuns[pair] != 0 && lastRuns[pair] + BatchDraw::restingRuns > before)
                    restedEveryTime = false;
                // As the upload does: new storage only where the run does not fit.
                for (auto [storage, bytes] : {std::pair{&batch.vertexStorage[pair], run.vertexBytes},
                                              std::pair{&batch.indexStorage[pair], run.indexBytes}}) {
                    if (!BatchDraw::fits(*storage, bytes)) {
                        *storage = BatchDraw::storageFor(bytes);
                        respecified += frame >= settlingFrames;
                    }
                    storageFitEveryRun &= *storage >= bytes && (*storage <= 4096 || *storage <= 4 * bytes);
                }
            }
        }
    }
};

TEST(BatchDrawTest, RunsReuseStorageOnlyOfPairsAtRest) {
    const struct {
        const char* name;
        std::vector<std::vector<SpriteRun>> frames;
    } cases[] = {
        {"a crowd: tiles, heat, walkers, smoke, interface",
         {{{600, 36}, {90000, 5000}, {1300000, 74000}, {100000, 6000}, {2000, 120}}}},
        {"a tiny window: a few sprites per run", {{{200, 12}, {20000, 1200}, {9000, 600}}}},
        {"walker runs that grow and shrink by a few sprites",
         {{{600, 36}, {1250000, 72000}, {100000, 6000}},
          {{600, 36}, {1330000, 76000}, {98000, 5900}},
          {{600, 36}, {1290000, 74000}, {103000, 6100}}}},
        {"more runs a frame than there are pairs", {std::vector<SpriteRun>(40, SpriteRun{5000, 300})}},
    };
    for (const auto& c : cases) {
        Streaming streaming;
        streaming.play(c.frames, 60, 20);
        EXPECT_TRUE(streaming.restedEveryTime) << c.name;
        EXPECT_TRUE(streaming.storageFitEveryRun) << c.name;
        EXPECT_EQ(streaming.respecified, 0) << c.name;
    }
}

} // namespace
