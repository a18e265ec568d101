/*
 * Checks how prepare() turns frame time into fixed ticks, and then plays whole games at 70 frames
 * a second with no input. playWholeGame() runs prepare() until the rocket is high above the map,
 * checks the inhabitant counts in each frame and returns a summary. The last test compares the
 * summaries of two games with a reset() between them.
 */
#include "tests/game/GameFixture.h"

#include <algorithm>
#include <cstdio>

TEST_F(GameTest, FramesRunWholeTicksOfFourMilliseconds) {
    struct Case {
        float seconds;
        int ticks;
        float remainder;
        float frameDuration;
    } const cases[] = {
        {0.002f, 0, 0.002f, 0.002f},
        {0.004f, 0, 0.004f, 0.004f},
        {0.005f, 1, 0.001f, 0.005f},
        {1.0f / 70.0f, 3, 1.0f / 70.0f - 0.012f, 1.0f / 70.0f},
        {1.0f / 90.0f, 2, 1.0f / 90.0f - 0.008f, 1.0f / 90.0f},
        {0.033f, 8, 0.001f, 0.033f},
        {0.1f, 8, 0.001f, 0.033f},
    };
    // A tick runs only while more than 4 ms are waiting, so exactly 0.004 s runs none and stays as
    // the remainder. Longer frames are cut to 0.033 s: 0.1 s gives 8 ticks, or 32 ms, and leaves 1
    // ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // This must also clear the remainder: 2 ms left from the first case plus 4 ms would run a
        // tick in the second.
        game->reset();
        game->spawnCountdown = 100; // one less per tick
        const float before = game->gameTime;
        game->prepare(c.seconds);
        EXPECT_EQ(100 - game->spawnCountdown, c.ticks);
        EXPECT_NEAR(game->stepRemainder, c.remainder, 1e-6f);
        EXPECT_FLOAT_EQ(game->frameDuration, c.frameDuration);
        EXPECT_NEAR(game->gameTime - before, c.frameDuration, 1e-5f);
    }
}

TEST_F(GameTest, ArmsSwingEvenWithoutATick) {
    game->addBonhomme();
    game->bonshommes[0].armSpeed = 500.0f;
    game->prepare(0.002f);
    // The arms follow frame time, not ticks: 500 x 0.002 s adds 1 to the angle, while 2 ms is too
    // short for a tick.
    EXPECT_FLOAT_EQ(game->bonshommes[0].armAngle, 61.0f);
    EXPECT_EQ(game->bonshommes[0].tickCounter, 0);
}

// A whole game without a player: inhabitants arrive, burn or are saved, and the fire finally
// reaches the pad and sends the rocket off. Lumberjacks are sent to one tree on the way.
struct GameSummary {
    // -1 means not reached yet, so each of these keeps the first frame in which its event is seen.
    int launchFrame = -1, liftOffFrame = -1, endFrame = -1;
    unsigned saved = 0, screams = 0, maxRunners = 0;
    bool treeFelled = false;
};

static GameSummary playWholeGame(Cendrak& game) {
    GameSummary s;
    const float frame = 1.0f / 70.0f;
    // The frame limit ends a game whose rocket never leaves; endFrame then stays -1.
    for (int f = 0; f < 40000 && s.endFrame < 0; f++) {
        if (f == 300) { // what the axe does on a tree
            game.markers[game.cellIndex({7, 5})] = Cendrak::Axe;
            game.addBucherons(4);
        }
        game.prepare(frame);

        int counted = 0;
        for (unsigned i = 0; i < game.mapWidth * game.mapHeight; i++)
            counted += game.bonshommesPerCell[i];
        // The per-cell counts must add up to the number of inhabitants, whether they have just
        // arrived, moved, or left the game.
        EXPECT_EQ(counted, (int)game.nbBonshommes) << "frame " << f;
        for (unsigned i = 0; i < game.nbBonshommes; i++)
            EXPECT_TRUE(game.isOnMap(game.bonshommes[i].cell));
        for (unsigned i = 0; i < game.nbBucherons; i++)
            EXPECT_TRUE(game.isOnMap(game.bucherons[i].cell));
        // Without this stop, one broken count could be reported again in thousands of frames.
        if (testing::Test::HasFailure())
            break;

        s.maxRunners = std::max(s.maxRunners, game.nbBurningBonshommes);
        s.treeFelled |= game.tiles[game.cellIndex({7, 5})] == Cendrak::Grass;
        if (game.rocketLaunched && s.launchFrame < 0) {
            s.launchFrame = f;
            s.saved = game.nbSaved;
        }
        if (game.rocketFlying && s.liftOffFrame < 0)
            s.liftOffFrame = f;
        if (game.rocketSprite.position.y > 20.0f)
            s.endFrame = f;
    }
    s.screams = game.screamCounter;
    return s;
}

TEST_F(GameTest, WholeGameEndsWithTheRocket) {
    const GameSummary first = playWholeGame(*game);
    ASSERT_GT(first.launchFrame, 0);
    EXPECT_EQ(game->nbSaved, first.saved) << "nobody is saved after the launch";
    EXPECT_GT(first.saved, 50u);
    EXPECT_GT(first.maxRunners, 0u);
    EXPECT_GT(first.screams, 0u);
    EXPECT_TRUE(first.treeFelled);
    // Four seconds of ignition at 1/70 s a frame, then 3.85 s of flight.
    EXPECT_NEAR((first.liftOffFrame - first.launchFrame) / 70.0f, 4.0f, 0.02f);
    // The tolerance of 0.02 s is 1.4 frames, so an event may come one frame early or late.
    EXPECT_NEAR((first.endFrame - first.liftOffFrame) / 70.0f, 3.85f, 0.02f);
    std::printf("launch after %.1f s of play, %u saved, %u screams, up to %u runners\n", first.launchFrame / 70.0f,
                first.saved, first.screams, first.maxRunners);

    // The game's own generator makes every game the same; only cosmetic choices differ.
    game->reset();
    // The screams aren't compared, since screamCounter runs on through reset().
    const GameSummary second = playWholeGame(*game);
    EXPECT_EQ(second.launchFrame, first.launchFrame);
    EXPECT_EQ(second.saved, first.saved);
}
