/*
 * Drives single walkers through the game tick by tick and checks where they go, how long each cell
 * takes and where they are drawn. Most tests build a walker with a cell, heading, lane and pace,
 * then call one stage directly: `chooseDirection` for the decision, `setDisplayPosition` for the
 * drawing, or `advance`, which runs whole cells. Decisions read either the game's own launch pad
 * scores or a field that the test fills by hand, and random ones are fixed by seeding the walker's
 * generator. The last tests check turn geometry and arm swing without a map.
 */
#include "tests/game/GameFixture.h"

#include <cmath>
#include <vector>

static bool operator==(vec2i a, vec2i b) { return a.x == b.x && a.y == b.y; }
static const vec2i left = {-1, 0}, right = {1, 0}, down = {0, -1}, up = {0, 1}, still = {0, 0};

// Ticks until the walker leaves its cell (bounces excluded), or -1 within `limit`.
static int ticksInCell(Cendrak& game, Cendrak::Bonhomme& b, int* field, int limit) {
    // Copied, since `advance` changes `b.cell` in place.
    const vec2i start = b.cell;
    for (int tick = 1; tick <= limit; tick++) {
        // The calls that pass false use walkers not entered in `bonshommesPerCell`; the tests that
        // pass true set that count first.
        game.advance(b, field, false);
        if (!(b.cell == start))
            return tick;
    }
    // No expected duration is negative, so running out of ticks fails the caller's comparison.
    return -1;
}

// `field` is separate from the game's `launchPadScores`: a test passes one or the other. Its 210
// entries cover 21 columns by 10 rows, so (20, 9) is the last cell.
class WalkerTest : public GameTest {
protected:
    // The scores are computed from the map as it stands after cooling. A test that then alters the
    // map and relies on `launchPadScores` for the change has to call `computeScores` again.
    void SetUp() override {
        GameTest::SetUp();
        coolMap();
        computeScores();
    }
    // A field reading `unreachable` everywhere but where the test says.
    std::vector<int> field = std::vector<int>(210, Cendrak::unreachable);
    void score(int x, int y, int value) { field[at(x, y)] = value; }
};

// The walker crosses (5, 8) and (5, 7) straight, then turns round in (5, 6). Three paces give the
// same 212 ticks, which shows that the U-turn does not depend on the pace.
TEST_F(WalkerTest, StraightCellsTakeThePaceAndUTurns212Ticks) {
    for (int pace : {120, 157, 199}) {
        SCOPED_TRACE(pace);
        marker(5, 6) = Cendrak::ArrowUp;
        Cendrak::Bonhomme b = walker({5, 8}, down, 30, pace);
        EXPECT_EQ(ticksInCell(*game, b, game->launchPadScores, 1000), pace);
        EXPECT_EQ(ticksInCell(*game, b, game->launchPadScores, 1000), pace) << "into the arrow cell";
        ASSERT_TRUE(b.cell == (vec2i{5, 6}));
        EXPECT_TRUE(b.direction == up);
        EXPECT_EQ(ticksInCell(*game, b, game->launchPadScores, 1000), 212) << "U-turn in the arrow cell";
        EXPECT_TRUE(b.cell == (vec2i{5, 7}));
        // The lane is relative to the heading: x equals the lane going down and its negative going
        // up. Turning round with lane 30 therefore gives lane -30 while x stays at 30.
        EXPECT_EQ(b.lateralOffset, -30) << "back along the mirrored lane";
        EXPECT_TRUE(b.cellStartPosition == (vec2i{30, -127})) << "same side of the road, from below";
    }
}

// The next cell is entered on its edge facing the way back, in the same lane: from the left edge
// (x = -127) going right, from the right edge (x = 127, lane mirrored) going left.
TEST_F(WalkerTest, CornersAreTimedByTheirLengthInTheLane) {
    // The rows up to d = 255 agree with 212 * d / 255 rounded down: 212, 128 for d = 155, and 0
    // for d = 1. The longer ones agree with the whole paces that fit in that time: d = 509 gives
    // 423, which holds three paces of 120 or two of 199, and d = 355 gives 295, which holds one of
    // 160.
    struct Case {
        int lane;
        Cendrak::Marker arrow;
        int pace;
        int ticks;
        vec2i entered; // where the cell after the corner is entered
    } const cases[] = {
        {0, Cendrak::ArrowRight, 150, 212, {-127, 0}},       // d = 255
        {50, Cendrak::ArrowRight, 160, 128, {-127, 50}},     // inside corner, d = 255 - 2L = 155
        {-127, Cendrak::ArrowRight, 120, 360, {-127, -127}}, // outside corner, d = 509: three paces
        {-127, Cendrak::ArrowRight, 199, 398, {-127, -127}}, // d = 509: two paces
        {50, Cendrak::ArrowLeft, 160, 160, {127, -50}},      // d = 255 + 2L = 355: one pace
        {127, Cendrak::ArrowRight, 150, 0, {}},              // d = 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lane " << c.lane << " arrow " << c.arrow << " pace " << c.pace);
        marker(5, 7) = c.arrow;
        Cendrak::Bonhomme b = walker({5, 8}, down, c.lane, c.pace);
        // The first cell is straight and takes one pace. The corner's direction and duration are
        // settled on entering the arrow cell, so they can be read before another tick runs.
        ASSERT_EQ(ticksInCell(*game, b, game->launchPadScores, 1000), c.pace);
        EXPECT_TRUE(b.previousDirection == down);
        EXPECT_TRUE(b.direction == (c.arrow == Cendrak::ArrowRight ? right : left));
        EXPECT_EQ(b.ticksForCell, c.ticks);
        EXPECT_EQ(b.tickCounter, 0);
        // A corner of zero ticks has no duration to count, and its row leaves `entered` empty.
        if (c.ticks > 0) {
            EXPECT_EQ(ticksInCell(*game, b, game->launchPadScores, 1000), c.ticks);
            EXPECT_TRUE(b.cellStartPosition == c.entered)
                << "entered in its lane at " << b.cellStartPosition.x << ", " << b.cellStartPosition.y;
        }
    }
}

TEST_F(WalkerTest, QuarterTurnsFollowACircleAroundTheCellCorner) {
    // The turn ends on the next cell's entry point in lane 50: right, (6 - 127/255, 7 + 50/255);
    // left, (4 + 127/255, 7 - 50/255).
    struct Case {
        vec2i direction;
        // The walker comes in at x = 5 + 50/255 = 5.196, so the pivot at 5.5 is 0.30 away and the
        // one at 4.5 is 0.70 away.
        vec2f pivot;
        float radius;
        vec2f end;
    } const cases[] = {
        {right, {5.5f, 7.0f + 127.0f / 255.0f}, 0.30f, {5.502f, 7.196f}},
        {left, {4.5f, 7.0f + 127.0f / 255.0f}, 0.70f, {4.498f, 6.804f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction.x);
        Cendrak::Bonhomme b = walker({5, 7}, down, 50, 160);
        // Changed after the walker is built heading down, which makes this cell a quarter turn.
        b.direction = c.direction;
        b.ticksForCell = 100;
        vec2f previous = {};
        // Both ends are included: tick 0 is the entry point and tick 100 the exit.
        for (int tick = 0; tick <= 100; tick++) {
            b.tickCounter = tick;
            game->setDisplayPosition(b);
            const float dx = b.displayPosition.x - c.pivot.x, dy = b.displayPosition.y - c.pivot.y;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.radius, 0.01f) << "tick " << tick;
            // At tick 0 `previous` holds no position yet.
            if (tick > 0) {
                EXPECT_LT(b.displayPosition.y, previous.y) << "keeps going down, tick " << tick;
                // Multiplying by the direction's sign lets one comparison serve both turns: going
                // left, x falls and -x grows.
                EXPECT_GT(b.displayPosition.x * (float)c.direction.x, previous.x * (float)c.direction.x);
            }
            previous = b.displayPosition;
        }
        // `previous` now holds the position at tick 100.
        EXPECT_NEAR(previous.x, c.end.x, 0.01f);
        EXPECT_NEAR(previous.y, c.end.y, 0.01f);
    }
}

TEST_F(WalkerTest, DisplayPositionOfStraightStandingAndUTurn) {
    Cendrak::Bonhomme b = walker({5, 7}, down, 51, 100); // enters at (5.2, 7 + 127/255)
    const float sx = 5.2f, sy = 7.0f + 127.0f / 255.0f;
    // A straight walk is linear in time, while standing stays at the entry point. The U-turn rows
    // follow a depth of 2t(1 - t): at t = 0.25 that is 0.375, at 0.5 it peaks at half a cell, and
    // at 1 the walker is back where it came in.
    struct Case {
        vec2i direction;
        int tick;
        vec2f expected;
    } const cases[] = {
        {down, 0, {sx, sy}},         {down, 50, {sx, sy - 0.5f}}, {down, 100, {sx, sy - 1.0f}}, {still, 50, {sx, sy}},
        {up, 25, {sx, sy - 0.375f}}, {up, 50, {sx, sy - 0.5f}},   {up, 75, {sx, sy - 0.375f}},  {up, 100, {sx, sy}},
    };
    for (const Case& c : cases) {
        // One walker serves all cases, so each sets the three values that vary the result.
        b.direction = c.direction;
        b.tickCounter = c.tick;
        b.ticksForCell = 100;
        game->setDisplayPosition(b);
        EXPECT_NEAR(b.displayPosition.x, c.expected.x, 1e-4f) << c.direction.y << " at " << c.tick;
        EXPECT_NEAR(b.displayPosition.y, c.expected.y, 1e-4f) << c.direction.y << " at " << c.tick;
    }
}

// Zero progress divided by zero ticks would be NaN and positive progress infinite; the finiteness
// check rules out both. In lane 127 the corner shrinks almost to a point, with x near 5 + 127/255
// = 5.498.
TEST_F(WalkerTest, NoTicksForACornerMeansTheCornerIsDone) {
    Cendrak::Bonhomme b = walker({5, 7}, down, 127, 150);
    b.direction = right;
    b.ticksForCell = 0;
    game->stepRemainder = 0.003f;
    game->setDisplayPosition(b);
    EXPECT_TRUE(std::isfinite(b.displayPosition.x) && std::isfinite(b.displayPosition.y));
    EXPECT_NEAR(b.displayPosition.x, 5.5f, 0.01f);
}

TEST_F(WalkerTest, TargetsAndArrowsDecideWithoutDrawing) {
    struct Case {
        Cendrak::Marker marker;
        int here; // field value of the walker's cell
        vec2i expected;
    } const cases[] = {
        {Cendrak::NoMarker, 0, still}, {Cendrak::ArrowLeft, 0, still}, // a target wins over an arrow
        {Cendrak::ArrowLeft, 5, left}, {Cendrak::ArrowRight, 5, right}, {Cendrak::ArrowUp, 5, up},
        {Cendrak::ArrowDown, 5, down}, {Cendrak::Axe, 0, still},
    };
    // The left neighbour is nearer a target than a cell of value 5, so the arrows pointing right,
    // up and down show that an arrow overrides the scores.
    score(4, 5, 1);
    tile(6, 5) = Cendrak::Tree; // an arrow may point at a tree
    for (const Case& c : cases) {
        Cendrak::Bonhomme b = walker({5, 5}, down, 0, 150);
        marker(5, 5) = c.marker;
        score(5, 5, c.here);
        // Unchanged state afterwards proves that no random number was drawn, so these decisions
        // leave the walker's later choices as they were.
        const Cendrak::RandomState before = b.randomState;
        game->chooseDirection(b, field.data());
        EXPECT_TRUE(b.direction == c.expected) << c.marker << " " << c.here;
        EXPECT_EQ(b.randomState.s0, before.s0);
        EXPECT_EQ(b.randomState.s1, before.s1);
    }
}

// One draw from state (s0, 1) gives s0 + 1, and the two best (left, right) are taken by its parity.
// The state after it: t = s0 ^ 1, s0' = rotl16(s0, 6) ^ t ^ (t << 4), s1' = rotl16(t, 9).
TEST_F(WalkerTest, TiesAreBrokenByOneDrawOfTheWalkersGenerator) {
    // Left and right tie at 3, below the walker's own 4, while down and up at 5 lead away. An even
    // draw takes left and an odd one right.
    score(5, 5, 4);
    score(4, 5, 3);
    score(6, 5, 3);
    score(5, 4, 5);
    score(5, 6, 5);
    struct Case {
        uint16_t seed;
        vec2i expected;
        Cendrak::RandomState after;
    } const cases[] = {
        {0, right, {17, 512}},   // draw 1, t = 1: s0' = 0 ^ 1 ^ 16
        {1, left, {64, 0}},      // draw 2, t = 0
        {2, right, {179, 1536}}, // draw 3, t = 3: s0' = 128 ^ 3 ^ 48
        {3, left, {226, 1024}},  // draw 4, t = 2: s0' = 192 ^ 2 ^ 32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        Cendrak::Bonhomme b = walker({5, 5}, down, 0, 150);
        b.randomState = {c.seed, 1};
        game->chooseDirection(b, field.data());
        EXPECT_TRUE(b.direction == c.expected);
        // Comparing both state words also catches a draw too many, which the direction alone could
        // hide.
        EXPECT_EQ(b.randomState.s0, c.after.s0);
        EXPECT_EQ(b.randomState.s1, c.after.s1);
    }

    // An inhabitant standing in one of them makes the other one better.
    game->bonshommesPerCell[at(4, 5)] = 1;
    // The draws are seed + 3, so they run through both parities; without the crowding penalty half
    // of these seeds would go left.
    for (uint16_t seed = 0; seed < 16; seed++) {
        Cendrak::Bonhomme b = walker({5, 5}, down, 0, 150);
        b.randomState = {seed, 3};
        game->chooseDirection(b, field.data());
        EXPECT_TRUE(b.direction == right);
    }
}

// Left, right and down tie at 0, through a burning cell, a tree and open ground, so all three must
// remain possible choices.
TEST_F(WalkerTest, BlockedNeighboursCountOnlyAsTargets) {
    score(5, 5, 1);
    score(6, 5, 0); // a marked tree
    score(4, 5, 0); // a target, but on fire and not marked... still a target
    tile(6, 5) = Cendrak::Tree;
    temperature(4, 5) = 1300;
    score(5, 6, 2); // a tree that is not a target: no candidate
    tile(5, 6) = Cendrak::Tree;
    score(5, 4, 0);
    temperature(5, 4) = 0; // walkable target
    // Counts for left, right and anything else, in that order.
    int seen[3] = {};
    // The draws run from 11 to 74, which gives each remainder modulo 3 at least 21 times.
    for (uint16_t seed = 0; seed < 64; seed++) {
        Cendrak::Bonhomme b = walker({5, 5}, down, 0, 150);
        b.randomState = {seed, 11};
        game->chooseDirection(b, field.data());
        ASSERT_FALSE(b.direction == up);
        seen[b.direction == left ? 0 : b.direction == right ? 1 : 2]++;
    }
    for (int n : seen)
        EXPECT_GT(n, 0);
}

// The open neighbours are left, right and down (a tree above); a draw from (seed, 5) gives seed + 5.
TEST_F(WalkerTest, AfterTheLaunchWalkersWanderAmongOpenNeighbours) {
    // Down has the best score, 3 against the walker's 4, yet left and right are expected too: once
    // this flag is set, the scores no longer steer.
    game->rocketLaunched = true;
    score(5, 5, 4);
    score(5, 4, 3);
    tile(5, 6) = Cendrak::Tree;
    const struct {
        uint16_t seed;
        vec2i expected;
    } cases[] = {{0, down}, {1, left}, {2, right}, {3, down}}; // 5, 6, 7, 8 modulo 3
    for (const auto& c : cases) {
        Cendrak::Bonhomme b = walker({5, 5}, down, 0, 150);
        b.randomState = {c.seed, 5};
        game->chooseDirection(b, field.data());
        EXPECT_TRUE(b.direction == c.expected) << c.seed;
    }
}

// Candidates in the order left, right, down, up, those off the map left out; a draw from (seed, 9)
// gives seed + 9.
TEST_F(WalkerTest, WithNothingReachableAnyDirectionOnTheMapWillDo) {
    // The field keeps `unreachable` everywhere here. In the corner (0, 0) only right and up
    // remain, so draw 9 modulo 2 picks the second, up, and draw 10 picks right.
    const struct {
        vec2i cell;
        uint16_t seed;
        vec2i expected;
    } cases[] = {
        {{5, 5}, 0, right}, {{5, 5}, 1, down},  {{5, 5}, 2, up}, {{5, 5}, 3, left}, // 9..12 modulo 4
        {{0, 0}, 0, up},    {{0, 0}, 1, right},                                     // of right, up
        {{20, 9}, 0, down}, {{20, 9}, 1, left},                                     // of left, down
    };
    for (const auto& c : cases) {
        Cendrak::Bonhomme b = walker(c.cell, down, 0, 150);
        b.randomState = {c.seed, 9};
        game->chooseDirection(b, field.data());
        EXPECT_TRUE(b.direction == c.expected) << c.cell.x << ", " << c.cell.y << " seed " << c.seed;
    }
}

TEST_F(WalkerTest, FireAllAroundBouncesTheWalkerBack) {
    for (vec2i c : {vec2i{4, 5}, vec2i{6, 5}, vec2i{5, 4}, vec2i{5, 6}})
        temperature(c.x, c.y) = 1300;
    // The fires were lit after `SetUp` computed the scores.
    computeScores();
    Cendrak::Bonhomme b = walker({5, 5}, down, 20, 150);
    // Passing true to `advance` below requires the walker to be counted in its cell beforehand.
    game->bonshommesPerCell[at(5, 5)] = 1;
    for (int i = 0; i < 2000; i++) {
        game->advance(b, game->launchPadScores, true);
        ASSERT_TRUE(b.cell == (vec2i{5, 5}));
    }
    // Bouncing must neither add to the cell's count nor take from it.
    EXPECT_EQ(game->bonshommesPerCell[at(5, 5)], 1);
}

TEST_F(WalkerTest, ArrowsNeverLeadOffTheMap) {
    // An arrow up on the open top row and one right on a felled border tree.
    marker(3, 9) = Cendrak::ArrowUp;
    // The arrow cell has to be walkable, or the walker would turn back before reaching the map's
    // edge.
    tile(20, 3) = Cendrak::Grass;
    marker(20, 3) = Cendrak::ArrowRight;
    computeScores();
    // Each walker starts one cell before an arrow and heads towards it.
    struct {
        vec2i cell, direction;
    } const cases[] = {{{4, 9}, left}, {{19, 3}, right}};
    for (const auto& c : cases) {
        Cendrak::Bonhomme b = walker(c.cell, c.direction, -40, 130);
        game->bonshommesPerCell[at(c.cell.x, c.cell.y)] = 1;
        // Without this, a walker that kept away from the arrow would pass the map check without
        // testing anything.
        bool reachedArrow = false;
        for (int i = 0; i < 3000; i++) {
            game->advance(b, game->launchPadScores, true);
            // Checked before the next line uses the cell as an index into `markers`.
            ASSERT_TRUE(game->isOnMap(b.cell)) << "tick " << i;
            reachedArrow |= game->markers[at(b.cell.x, b.cell.y)] != Cendrak::NoMarker;
        }
        EXPECT_TRUE(reachedArrow);
        // Each move has to take the walker out of one cell's count and add it to another's, so the
        // total stays 1.
        EXPECT_EQ(inhabitantsCounted(), 1);
        // Removes the walker from wherever it ended, so that the next case again counts from zero.
        game->bonshommesPerCell[at(b.cell.x, b.cell.y)] = 0;
    }
}

TEST_F(WalkerTest, ArrowIntoATreeSendsTheWalkerBackAndForth) {
    marker(6, 5) = Cendrak::ArrowRight; // (7, 5) is the first tree of the forest
    computeScores();
    Cendrak::Bonhomme b = walker({5, 5}, right, 0, 140);
    ASSERT_EQ(ticksInCell(*game, b, game->launchPadScores, 1000), 140);
    ASSERT_TRUE(b.cell == (vec2i{6, 5}));
    EXPECT_TRUE(b.direction == right);
    // Exactly one pace, so the checks below see the walker on the tick it bounces.
    for (int i = 0; i < 140; i++)
        game->advance(b, game->launchPadScores, false);
    EXPECT_TRUE(b.cell == (vec2i{6, 5})) << "bounced off the tree";
    // After the bounce the walker counts as coming back from the tree, heading left. The arrow
    // then sends it right again, which is a U-turn, hence 212 ticks.
    EXPECT_TRUE(b.previousDirection == left);
    EXPECT_TRUE(b.direction == right) << "the arrow decides again";
    EXPECT_EQ(b.ticksForCell, 212);
}

// With z and w both of size sin 45° = cos 45°, the quaternion is a quarter turn about z, positive
// for counter-clockwise. The centre is the unit vector of the new heading. Pairs that are no
// quarter turn still get the -s rotation, but a zero centre.
TEST(CendrakGeometry, RotationsOfTheFourTurnsAndTheirCentres) {
    Cendrak game;
    const float s = 0.70710677f;
    struct Case {
        vec2i from, to;
        float z;
        vec3f centre;
    } const cases[] = {
        {down, right, s, {1, 0, 0}}, {right, up, s, {0, 1, 0}},     {up, left, s, {-1, 0, 0}},
        {left, down, s, {0, -1, 0}}, {down, left, -s, {-1, 0, 0}},  {left, up, -s, {0, 1, 0}},
        {up, right, -s, {1, 0, 0}},  {right, down, -s, {0, -1, 0}}, {down, down, -s, {0, 0, 0}},
        {down, up, -s, {0, 0, 0}},   {down, still, -s, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Quaternion q = game.computeRotation(c.from, c.to);
        EXPECT_FLOAT_EQ(q.z, c.z);
        EXPECT_FLOAT_EQ(q.w, s);
        EXPECT_FLOAT_EQ(q.x, 0.0f);
        const vec3f centre = game.computeRotationCenter(c.from, c.to);
        EXPECT_FLOAT_EQ(centre.x, c.centre.x);
        EXPECT_FLOAT_EQ(centre.y, c.centre.y);
        EXPECT_FLOAT_EQ(centre.z, 0.0f);
    }
}

// A quarter turn replaces the given point: leaving left for up in lane 40 enters the next cell at
// its bottom edge, y = -127, with x = -40. Otherwise the point passed in, {7, 9}, comes back
// unchanged.
TEST(CendrakGeometry, NextEntryPointOnlyMovesForQuarterTurns) {
    Cendrak game;
    int8_t lane = 40;
    struct Case {
        vec2i from, to, expected;
    } const cases[] = {
        {down, right, {-127, 40}}, {down, left, {127, -40}}, {left, up, {-40, -127}}, {right, down, {40, 127}},
        {down, down, {7, 9}},      {down, up, {7, 9}},       {down, still, {7, 9}},
    };
    for (const Case& c : cases) {
        const vec2i e = game.computeNextCellStartPosition({7, 9}, c.from, c.to, lane);
        EXPECT_TRUE(e == c.expected) << e.x << ", " << e.y;
        // The lane must come through unaltered, even where the entry point uses it mirrored.
        EXPECT_EQ(lane, 40);
    }
}

TEST(CendrakArms, SwingStaysBetweenItsBounds) {
    float angle = 60.0f, direction = 1.0f;
    bool turnedUp = false, turnedDown = false;
    for (int frame = 0; frame < 2000; frame++) {
        // `swingArm` updates the angle and direction in place, so the old sign is kept to detect a
        // reversal.
        const float before = direction;
        // Mixing long and short frames varies the step between about 17.5 and 7.6 degrees, so the
        // turning points are not met at the same angles each time.
        Cendrak::swingArm(angle, direction, 529.0f, frame % 3 == 0 ? 0.033f : 0.0142857f);
        // The lower bound allows an overshoot of one longest step, 529 * 0.033 = 17.5 degrees
        // below 60; the upper bound of 150 allows none.
        ASSERT_GE(angle, 60.0f - 529.0f * 0.033f);
        ASSERT_LE(angle, 150.0f);
        turnedDown |= before > 0 && direction < 0;
        turnedUp |= before < 0 && direction > 0;
    }
    // An arm that stopped moving would also stay within the bounds, so both reversals must have
    // been seen.
    EXPECT_TRUE(turnedUp && turnedDown);
}
