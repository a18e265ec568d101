/*
 * Checks the fire step, spreadFire(), one tick at a time on the temperature of each cell. A cell
 * starts cold at -1200 and burns from 1200, and the tests set a few cells by hand, mostly after
 * coolMap(), then compare exact temperatures. The last two tests follow the fire to the launch
 * pad, where a cell catching fire starts the rocket.
 */
#include "tests/game/GameFixture.h"

#include <vector>

// Ticks of the fire step until (x, y) burns, or -1 within `limit`.
static int ticksToIgnite(Cendrak& game, int x, int y, int limit) {
    // The count starts at the map's present state, so a second call carries on where the first one
    // stopped.
    for (int tick = 1; tick <= limit; tick++) {
        game.spreadFire();
        if (game.temperatures[game.cellIndex({x, y})] >= 1200)
            return tick;
    }
    return -1;
}

TEST_F(GameTest, BorderTreesIgniteFromTheEdgeAndTheirNeighbours) {
    // (0, 0): the edge twice and (0, 1) above, 3 per tick. (0, 2): the edge, (0, 1) and (0, 3), 4 per tick.
    EXPECT_EQ(ticksToIgnite(*game, 0, 2, 2000), 600);
    // From -1200 to 1200 is 2400, or 800 ticks at 3 per tick. The call above has already used 600,
    // which leaves 200.
    EXPECT_EQ(ticksToIgnite(*game, 0, 0, 2000), 200) << "800 ticks after the start";
}

TEST_F(GameTest, HeatComesFromBurningSidesAndTheEdges) {
    struct Case {
        const char* what;
        vec2i cell;
        std::vector<vec2i> burning;
        int gain; // per tick
    } const cases[] = {
        {"between two on a row", {5, 5}, {{4, 5}, {6, 5}}, 2},
        {"one below", {5, 5}, {{5, 4}}, 1},
        {"all four sides", {5, 5}, {{4, 5}, {6, 5}, {5, 4}, {5, 6}}, 4},
        {"diagonals only", {5, 5}, {{4, 4}, {6, 6}, {4, 6}, {6, 4}}, 0},
        {"left edge alone", {0, 5}, {}, 2},
        {"left edge and above", {0, 5}, {{0, 6}}, 3},
        {"right edge and left", {20, 5}, {{19, 5}}, 3},
        {"top row, fire only beyond the top", {5, 9}, {}, 0},
    };
    // A burning side adds 1 and the left or right edge adds 2, so the right edge with one burning
    // neighbour gives 3. The top edge adds nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        coolMap();
        for (vec2i b : c.burning)
            temperature(b.x, b.y) = 1200;
        game->spreadFire();
        EXPECT_EQ(temperature(c.cell.x, c.cell.y), -1200 + c.gain);
    }
}

TEST_F(GameTest, FireSpreadsWithinOneSweep) {
    // (1, 5) ignites during the sweep and already heats (2, 5), visited later in the same tick.
    coolMap();
    temperature(0, 5) = 1200;
    temperature(1, 5) = 1199;
    temperature(2, 5) = 0;
    game->spreadFire();
    EXPECT_EQ(temperature(1, 5), 1200);
    // Heating from a copy of the old temperatures would leave this cell at 0.
    EXPECT_EQ(temperature(2, 5), 1);
}

TEST_F(GameTest, UnheatedCellsCoolToZeroOnly) {
    coolMap();
    temperature(5, 5) = 500;
    temperature(10, 3) = -3;
    for (int i = 0; i < 499; i++)
        game->spreadFire();
    EXPECT_EQ(temperature(5, 5), 1);
    game->spreadFire();
    EXPECT_EQ(temperature(5, 5), 0);
    for (int i = 0; i < 100; i++)
        game->spreadFire();
    EXPECT_EQ(temperature(5, 5), 0);
    EXPECT_EQ(temperature(10, 3), -3) << "cold cells neither warm nor cool";
}

TEST_F(GameTest, WetCellsClimbBackToCold) {
    coolMap();
    temperature(5, 5) = -2400;
    game->spreadFire();
    EXPECT_EQ(temperature(5, 5), -2399);
    // One tick has already run, so this loop brings the total to 1200, just enough to climb from
    // -2400 to -1200.
    for (int i = 1; i < 1200; i++)
        game->spreadFire();
    EXPECT_EQ(temperature(5, 5), -1200);
    for (int i = 0; i < 50; i++)
        game->spreadFire();
    EXPECT_EQ(temperature(5, 5), -1200);

    // Next to fire a wet cell gains 2 per tick until it is cold again.
    temperature(5, 5) = -2400;
    temperature(4, 5) = 1200;
    game->spreadFire();
    EXPECT_EQ(temperature(5, 5), -2398);
}

TEST_F(GameTest, BurningCellsNeverGoOut) {
    coolMap();
    temperature(5, 5) = 1250;
    temperature(8, 3) = 1200;
    for (int i = 0; i < 5000; i++)
        game->spreadFire();
    // The neighbours catch fire after 2400 ticks at 1 per tick, yet the value stays exact: a
    // burning cell takes no heat either.
    EXPECT_EQ(temperature(5, 5), 1250);
    EXPECT_EQ(temperature(8, 3), 1200);
}

TEST_F(GameTest, FireOnThePadLaunchesTheRocketOnce) {
    coolMap();
    temperature(12, 1) = 1200;
    temperature(13, 1) = 1199; // striped pad cell
    // A value other than 0 makes the restart of the timer visible.
    game->rocketTimer = 3.0f;
    game->spreadFire();
    ASSERT_TRUE(game->rocketLaunched);
    EXPECT_FLOAT_EQ(game->rocketTimer, 0.0f) << "launched in the tick the pad cell ignites";

    game->rocketTimer = 2.5f;
    temperature(14, 2) = 1199; // the pad centre, heated by (13, 2)
    temperature(13, 2) = 1200;
    game->spreadFire();
    EXPECT_GE(temperature(14, 2), 1200);
    EXPECT_FLOAT_EQ(game->rocketTimer, 2.5f) << "later pad fires launch nothing more";
}

TEST_F(GameTest, FireOffThePadLaunchesNothing) {
    coolMap();
    temperature(11, 1) = 1200;
    // Column 12 is grass, right beside the pad's first column, 13.
    temperature(12, 1) = 1199;
    game->spreadFire();
    EXPECT_GE(temperature(12, 1), 1200);
    EXPECT_FALSE(game->rocketLaunched);
}
