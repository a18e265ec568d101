/*
 * Checks the two distance fields that steer walkers. One holds the number of steps to the pad
 * centre, the other the steps to the nearest tree marked with an axe, or a copy of the pad field
 * when no tree is marked. Steps go to the four neighbouring cells; trees and burning cells block
 * the way and read 2000000, as do places with no way out. Targets are exempt and stay 0 even when
 * they burn.
 */
#include "tests/game/GameFixture.h"

TEST_F(GameTest, PadFieldCountsStepsAroundTrees) {
    computeScores();
    struct Case {
        vec2i cell;
        int score;
    } const cases[] = {
        {{14, 2}, 0},      {{13, 2}, 1},       {{14, 4}, 2},       {{5, 9}, 16}, // down, along row 4, down
        {{6, 9}, 15},      {{1, 1}, 14},       {{10, 7}, 2000000},               // a tree
        {{0, 1}, 2000000}, {{20, 4}, 2000000},                                   // burning border trees
        {{19, 1}, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game->launchPadScores[at(c.cell.x, c.cell.y)], c.score) << c.cell.x << ", " << c.cell.y;
}

TEST_F(GameTest, WithoutMarkedTreesLumberjacksHeadForThePad) {
    // A fire in the row 4 corridor changes the routes, so the two fields are compared on more than
    // the untouched map.
    temperature(5, 4) = 1300;
    computeScores();
    for (unsigned i = 0; i < game->mapWidth * game->mapHeight; i++)
        ASSERT_EQ(game->axeScores[i], game->launchPadScores[i]) << "cell " << i;
}

TEST_F(GameTest, BurningPadCentreStaysTheTarget) {
    temperature(14, 2) = 1300;
    temperature(13, 2) = 1300;
    temperature(14, 3) = 1300;
    computeScores();
    EXPECT_EQ(game->launchPadScores[at(14, 2)], 0);
    EXPECT_EQ(game->launchPadScores[at(13, 2)], 2000000);
    EXPECT_EQ(game->launchPadScores[at(15, 2)], 1);
    // Normally 2 steps. With (13, 2) and (14, 3) burning, the way is (13, 4), (14, 4), (15, 4),
    // (15, 3), (15, 2), (14, 2).
    EXPECT_EQ(game->launchPadScores[at(13, 3)], 6) << "around the burning neighbours";
}

TEST_F(GameTest, SealedPocketIsUnreachable) {
    // Fire around (3, 3) and (4, 3); trees close the pocket (2, 1)-(2, 2) against the border.
    const vec2i ring[] = {{2, 3}, {5, 3}, {3, 2}, {4, 2}, {3, 4}, {4, 4}};
    for (vec2i c : ring)
        temperature(c.x, c.y) = 1300;
    tile(1, 1) = tile(1, 2) = tile(2, 3) = tile(3, 1) = tile(3, 2) = Cendrak::Tree;
    computeScores();
    for (vec2i c : {vec2i{3, 3}, vec2i{4, 3}, vec2i{2, 1}, vec2i{2, 2}})
        EXPECT_EQ(game->launchPadScores[at(c.x, c.y)], 2000000) << c.x << ", " << c.y;
    EXPECT_EQ(game->launchPadScores[at(6, 3)], 9);
}

TEST_F(GameTest, MarkedTreesAreTargetsEvenWhenBurning) {
    marker(7, 5) = Cendrak::Axe;
    marker(19, 5) = Cendrak::Axe;
    temperature(19, 5) = 1300;
    temperature(18, 4) = 1300;
    computeScores();
    EXPECT_EQ(game->axeScores[at(7, 5)], 0);
    EXPECT_EQ(game->axeScores[at(19, 5)], 0);
    EXPECT_EQ(game->axeScores[at(7, 4)], 1);
    EXPECT_EQ(game->axeScores[at(6, 5)], 1);
    EXPECT_EQ(game->axeScores[at(19, 4)], 1);
    EXPECT_EQ(game->axeScores[at(18, 4)], 2000000) << "burning neighbour";
    EXPECT_EQ(game->axeScores[at(8, 5)], 2000000) << "unmarked tree";
    // Each cell reads its distance to the nearer tree.
    EXPECT_EQ(game->axeScores[at(10, 4)], 4);
    EXPECT_EQ(game->axeScores[at(17, 4)], 5) << "around (18, 4): (17, 3) .. (19, 3), (19, 4)";
    // The tree at (7, 5) is 7 steps away; the one at (19, 5) would take 9 because of the detour
    // around (18, 4).
    EXPECT_EQ(game->axeScores[at(13, 4)], 7);
    // The pad field is not affected by the marks.
    EXPECT_EQ(game->launchPadScores[at(14, 2)], 0);
}

TEST_F(GameTest, FieldsFollowTheMapAtEveryTick) {
    ticks(1);
    EXPECT_EQ(game->launchPadScores[at(5, 9)], 16);
    tile(5, 4) = Cendrak::Tree;
    tile(6, 5) = Cendrak::Tree;
    marker(7, 5) = Cendrak::Axe;
    ticks(1);
    // No call to computeScores() here: the tick itself must notice the new trees. They block the
    // direct ways, and a detour costs one step aside and one back, hence 16 + 2.
    EXPECT_EQ(game->launchPadScores[at(5, 9)], 18);
    EXPECT_EQ(game->axeScores[at(7, 4)], 1);
}
