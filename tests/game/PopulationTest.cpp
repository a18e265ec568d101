/*
 * Plays out what happens to the people on the map and to the rocket, by writing the game's state
 * directly and then running whole ticks or one update method. Walkers enter at (5, 9), head for
 * the pad centre at (14, 2), and leave their list when saved or burnt; a burnt one normally
 * becomes a runner in a second list. Those lists are fixed arrays with a count, so tests fill
 * slots and set counts by hand. The per-cell head count has to agree with the walker list, while
 * lumberjacks stay out of it. Arrival, lane and pace come from the game's own random state.
 */
#include "tests/game/GameFixture.h"

#include <vector>

// Static keeps this operator local to the file, so the identical one in ToolsTest.cpp does not
// clash with it at link time.
static bool operator==(vec2i a, vec2i b) { return a.x == b.x && a.y == b.y; }

TEST_F(GameTest, FirstInhabitantArrivesAtTheEighteenthTick) {
    ticks(17);
    EXPECT_EQ(game->nbBonshommes, 0u);
    ticks(1);
    ASSERT_EQ(game->nbBonshommes, 1u);
    const Cendrak::Bonhomme& b = game->bonshommes[0];
    EXPECT_TRUE(b.cell == (vec2i{5, 9}));
    EXPECT_TRUE(b.direction == (vec2i{0, -1}));
    EXPECT_TRUE(b.previousDirection == (vec2i{0, -1}));
    EXPECT_EQ(b.cellStartPosition.x, b.lateralOffset);
    // Positions inside a cell run from -127 to 127 and are divided by 255 for display, so the top
    // edge of row 9 is drawn at 9 + 127/255, about 9.498, almost on the border with the next row.
    EXPECT_EQ(b.cellStartPosition.y, 127) << "enters from the top edge";
    EXPECT_FLOAT_EQ(b.displayPosition.x, 5.0f + (float)b.lateralOffset / 255.0f);
    EXPECT_FLOAT_EQ(b.displayPosition.y, 9.0f + 127.0f / 255.0f);
    EXPECT_GE(b.ticksPerCell, 120);
    EXPECT_LE(b.ticksPerCell, 199);
    EXPECT_EQ(b.ticksForCell, b.ticksPerCell);
    EXPECT_TRUE(b.kind == 0 || b.kind == 1);
    EXPECT_GE(b.armSpeed, 500.0f);
    EXPECT_LT(b.armSpeed, 530.0f);
    EXPECT_EQ(game->bonshommesPerCell[at(5, 9)], 1);

    // With the 18 ticks already run this makes 180, the moment of the tenth arrival. The sum over
    // the cells must equal the list's length even if early walkers have moved on to other cells.
    ticks(18 * 9);
    EXPECT_EQ(game->nbBonshommes, 10u);
    EXPECT_EQ(inhabitantsCounted(), 10);
}

TEST_F(GameTest, ArrivalsAreTheSameInEveryGame) {
    ticks(18 * 5);
    std::vector<std::pair<int, int>> first;
    for (unsigned i = 0; i < game->nbBonshommes; i++)
        first.push_back({game->bonshommes[i].lateralOffset, game->bonshommes[i].ticksPerCell});
    // The second run can only match the first if reset() also puts the random sequence back where
    // it began; lane and pace are both drawn from it.
    game->reset();
    ticks(18 * 5);
    ASSERT_EQ(game->nbBonshommes, first.size());
    for (unsigned i = 0; i < game->nbBonshommes; i++) {
        EXPECT_EQ(game->bonshommes[i].lateralOffset, first[i].first);
        EXPECT_EQ(game->bonshommes[i].ticksPerCell, first[i].second);
    }
}

TEST_F(GameTest, ArrivalsStopAtCapacity) {
    // Only the count is raised, the records stay unset. addBonhomme() has to give up before it
    // writes record 1024 and before it touches the entry cell's head count.
    game->nbBonshommes = 1024;
    game->addBonhomme();
    EXPECT_EQ(game->nbBonshommes, 1024u);
    EXPECT_EQ(game->bonshommesPerCell[at(5, 9)], 0);
}

TEST_F(GameTest, InhabitantsOnThePadCentreAreSaved) {
    coolMap();
    for (int tick = 0; tick < 6000; tick++) {
        game->simulateTick();
        // Checked after every tick, so a step that updates the list but not the cell counts fails
        // at the tick where it happens.
        ASSERT_EQ(inhabitantsCounted(), (int)game->nbBonshommes) << "tick " << tick;
    }
    EXPECT_GT(game->nbSaved, 100u);
    // Nobody may get lost: 6000 / 18 rounds down to 333 arrivals, and each is either saved or
    // still walking.
    EXPECT_EQ(game->nbSaved + game->nbBonshommes, 6000u / 18);
    EXPECT_EQ(game->nbBurningBonshommes, 0u);
    EXPECT_EQ(game->bonshommesPerCell[at(14, 2)], 0);
}

class PadTest : public GameTest {
protected:
    // One inhabitant about to step from (13, 2) onto the pad centre; the pad is one tick from fire.
    void SetUp() override {
        GameTest::SetUp();
        coolMap();
        game->addBonhomme();
        Cendrak::Bonhomme& b = game->bonshommes[0];
        // addBonhomme() counted the walker in the entry cell. Its count moves by hand together
        // with its cell, or the totals would no longer match once it steps on.
        game->bonshommesPerCell[at(5, 9)] = 0;
        game->bonshommesPerCell[at(13, 2)] = 1;
        b.cell = {13, 2};
        b.direction = b.previousDirection = {1, 0};
        // Walking right, it entered at the left edge (-127) in the middle lane.
        b.cellStartPosition = {-127, 0};
        b.lateralOffset = 0;
        // One tick short of the end of the cell, so the next tick takes it onto the pad centre.
        b.tickCounter = b.ticksForCell - 1;
        // A cell burns from 1200 on. (15, 3) is a pad cell one degree short of that, and its
        // burning neighbour (16, 3) pushes it over in the next tick, which launches the rocket.
        temperature(16, 3) = 1200;
        temperature(15, 3) = 1199;
    }
};

// Launch and arrival fall in the same tick. The walker still counts as saved, unlike in the next
// test, where the launch flag is already set when the tick begins.
TEST_F(PadTest, InhabitantArrivingAsTheFireLaunchesIsStillSaved) {
    game->simulateTick();
    EXPECT_TRUE(game->rocketLaunched);
    EXPECT_EQ(game->nbSaved, 1u);
    EXPECT_EQ(game->nbBonshommes, 0u);
    EXPECT_EQ(inhabitantsCounted(), 0);
}

TEST_F(PadTest, AfterTheLaunchNobodyIsSaved) {
    game->rocketLaunched = true;
    game->simulateTick();
    EXPECT_EQ(game->nbSaved, 0u);
    // After the launch the centre is an ordinary cell: the walker steps in, stays in the list and
    // is counted there.
    ASSERT_EQ(game->nbBonshommes, 1u);
    EXPECT_TRUE(game->bonshommes[0].cell == (vec2i{14, 2}));
    EXPECT_EQ(game->bonshommesPerCell[at(14, 2)], 1);
}

TEST_F(GameTest, TwoBurnsInOneSecondScreamOnce) {
    coolMap();
    game->addBonhomme();
    game->addBonhomme();
    game->bonshommes[1].kind = 1;
    temperature(5, 9) = 1300;
    // Called on its own rather than through a tick, so neither the fire nor a new arrival
    // interferes with the two walkers.
    game->stepBonshommes();
    EXPECT_EQ(game->nbBonshommes, 0u);
    ASSERT_EQ(game->nbBurningBonshommes, 2u);
    EXPECT_EQ(game->bonshommesPerCell[at(5, 9)], 0);
    EXPECT_EQ(game->screamCounter, 1u);
    EXPECT_FLOAT_EQ(game->screamCooldown, 0.0f);
    for (unsigned i = 0; i < 2; i++) {
        const BurningBonhomme& r = game->burningBonshommes[i];
        const Cendrak::Bonhomme& b = game->bonshommes[i]; // the records stay behind the count
        EXPECT_EQ(r.kind, b.kind);
        EXPECT_FLOAT_EQ(r.position.x, b.displayPosition.x);
        // The speed comes from the walker's ticks for its current cell, at 0.004 s a tick: 120
        // ticks give 0.48 and 199 give 0.796.
        EXPECT_FLOAT_EQ(r.speed, (float)b.ticksForCell * 0.004f);
        EXPECT_FLOAT_EQ(r.armSpeed, 1.5f * b.armSpeed);
        EXPECT_GE(r.lifetime, 4.0f);
        EXPECT_LT(r.lifetime, 5.0f);
        EXPECT_GE(r.direction.x, -1.0f);
        EXPECT_LE(r.direction.x, 0.99f);
        EXPECT_GE(r.direction.y, -1.0f);
        EXPECT_LE(r.direction.y, 0.99f);
    }

    // Frames count the cooldown up; a full second after the last scream the next burn screams again.
    for (int i = 0; i < 30; i++)
        game->prepare(0.033f);
    // 30 frames of 0.033 s make 0.99 s, just short of the full second.
    EXPECT_NEAR(game->screamCooldown, 0.99f, 1e-4f);
    game->addBonhomme();
    game->stepBonshommes();
    EXPECT_EQ(game->screamCounter, 1u);
    // This frame brings the cooldown to about 1.02 s. A burn that stayed silent must not have set
    // it back to zero, or the next scream would come too late.
    game->prepare(0.033f);
    game->addBonhomme();
    game->stepBonshommes();
    EXPECT_EQ(game->screamCounter, 2u);
}

TEST_F(GameTest, WalkersBurnWithoutARunnerWhenAllRunnerSlotsAreTaken) {
    coolMap();
    game->addBonhomme();
    // Marks the runner array as full without filling it. The walker must still leave its list and
    // its cell; only the runner is dropped.
    game->nbBurningBonshommes = 1024;
    temperature(5, 9) = 1300;
    game->stepBonshommes();
    EXPECT_EQ(game->nbBonshommes, 0u);
    EXPECT_EQ(game->nbBurningBonshommes, 1024u);
    EXPECT_EQ(game->bonshommesPerCell[at(5, 9)], 0);
}

TEST_F(GameTest, BurningRunnersBounceAtTheMapEdgeAndStopForTheirLastSecond) {
    game->nbBurningBonshommes = 2;
    BurningBonhomme& r = game->burningBonshommes[0];
    r = {{-0.48f, 5.0f}, {-0.5f, 0.25f}, 3.0f, 0, 1.0f, 100.0f, 90.0f, 1.0f};
    // It faces outwards close to the right edge, so a single step would show in its position. With
    // under a second to live it must not take one.
    game->burningBonshommes[1] = {{20.4f, 9.4f}, {0.5f, 0.5f}, 0.95f, 1, 1.0f, 100.0f, 90.0f, 1.0f};

    // Each update moves a runner by direction * speed * dt: -0.48 - 0.5 * 1 * 0.1 = -0.53, beyond
    // the edge at -0.5. The whole direction is then reversed, y included, although only x was out.
    game->updateBurningBonshommes(0.1f);
    EXPECT_FLOAT_EQ(r.position.x, -0.53f);
    EXPECT_FLOAT_EQ(r.direction.x, 0.5f) << "out on the left: turned around";
    EXPECT_FLOAT_EQ(r.direction.y, -0.25f);
    EXPECT_FLOAT_EQ(r.armAngle, 100.0f);
    EXPECT_FLOAT_EQ(game->burningBonshommes[1].position.x, 20.4f) << "last second: stands";
    EXPECT_FLOAT_EQ(game->burningBonshommes[1].armAngle, 150.0f);
    game->updateBurningBonshommes(0.1f);
    EXPECT_FLOAT_EQ(r.position.x, -0.48f);
    EXPECT_FLOAT_EQ(r.direction.x, 0.5f) << "back inside";

    for (int i = 0; i < 8; i++)
        game->updateBurningBonshommes(0.1f);
    // Ten updates of 0.1 s have run by now, one second in all: the 0.95 s runner has expired and
    // the other has gone from 3 s to 2 s.
    EXPECT_EQ(game->nbBurningBonshommes, 1u) << "the second one is gone";
    EXPECT_FLOAT_EQ(game->burningBonshommes[0].lifetime, 2.0f);
}

// Frames of unequal length: a long one carries a runner out, a short one does not bring it back in.
// Turning it around again there would send it off the map a little further every two frames.
TEST_F(GameTest, BurningRunnerOutsideTheMapKeepsHeadingBackIn) {
    game->nbBurningBonshommes = 1;
    BurningBonhomme& r = game->burningBonshommes[0];
    r = {{-0.53f, 5.0f}, {0.5f, 0.0f}, 4.0f, 0, 1.0f, 100.0f, 90.0f, 1.0f}; // already turned around
    for (int i = 0; i < 10; i++) {
        // The short frame only gets from -0.53 to -0.525, still outside, and must leave the
        // direction alone. A pair of frames gains 0.055, so ten pairs end near x = 0.02.
        game->updateBurningBonshommes(0.01f);
        game->updateBurningBonshommes(0.1f);
        ASSERT_GE(r.position.x, -0.53f) << "after " << i + 1 << " pairs of frames";
    }
    EXPECT_GT(r.position.x + 0.5f, 0.0f) << "back on the map";
    EXPECT_FLOAT_EQ(r.direction.x, 0.5f);
}

// The expected orders are those of working from the highest index down, each hole taking the last
// remaining record. Removing {0, 2}: record 5 goes into slot 2, then record 4 into slot 0, giving
// {4, 1, 5, 3}. The indices are listed in ascending order, and survivors do not keep their order.
TEST(CendrakRemoval, LastRecordsFillTheHoles) {
    struct Case {
        std::vector<unsigned> removed;
        std::vector<int> remaining;
    } const cases[] = {
        {{}, {0, 1, 2, 3, 4, 5}}, {{1}, {0, 5, 2, 3, 4}}, {{1, 4, 5}, {0, 3, 2}},
        {{0, 1, 2, 3, 4, 5}, {}}, {{0, 2}, {4, 1, 5, 3}},
    };
    for (const Case& c : cases) {
        int records[6] = {0, 1, 2, 3, 4, 5};
        uint32_t count = 6;
        // The count is lowered by the call itself. For the empty case data() may be null, with a
        // size of 0.
        Cendrak::removeRecords(records, count, c.removed.data(), (unsigned)c.removed.size());
        EXPECT_EQ(std::vector<int>(records, records + count), c.remaining);
    }
}

class LumberjackTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        coolMap();
    }
    // Ticks until the condition holds, or -1 within `limit`.
    template <class Condition> int ticksUntil(Condition condition, int limit) {
        // The condition is tested after a tick, so the result is at least 1 even if it held
        // beforehand.
        for (int tick = 1; tick <= limit; tick++) {
            game->simulateTick();
            if (condition())
                return tick;
        }
        return -1;
    }
};

TEST_F(LumberjackTest, CrewLeavesFromBesideThePad) {
    game->addBucherons(0);
    EXPECT_EQ(game->nbBucherons, 0u);
    game->addBucherons(4);
    ASSERT_EQ(game->nbBucherons, 4u);
    for (unsigned i = 0; i < 4; i++) {
        const Cendrak::Bonhomme& b = game->bucherons[i];
        EXPECT_TRUE(b.cell == (vec2i{13, 2}));
        EXPECT_TRUE(b.direction == (vec2i{-1, 0}));
        EXPECT_EQ(b.cellStartPosition.x, 127) << "enters from the right edge";
        // A lane offset is measured to the walker's left: going down that is +x, as for the
        // inhabitants, and going left it is -y.
        EXPECT_EQ(b.cellStartPosition.y, -b.lateralOffset);
        EXPECT_EQ(b.kind, 2);
        EXPECT_FLOAT_EQ(b.armSpeed, 0.0f);
    }
    game->addBucherons(4);
    EXPECT_EQ(game->nbBucherons, 8u);
    game->addBucherons(4);
    EXPECT_EQ(game->nbBucherons, 10u) << "the whole crew";
    EXPECT_EQ(inhabitantsCounted(), 0) << "lumberjacks are not counted in the cells";

    // An empty field with only three lumberjacks left alive: a request for four is cut to three.
    game->nbBucherons = 0;
    game->nbBucheronsLeft = 3;
    game->addBucherons(4);
    EXPECT_EQ(game->nbBucherons, 3u) << "what is left of the crew";
}

TEST_F(LumberjackTest, TreeFallsAfterFourChopsAndTheLumberjackGoesHome) {
    marker(7, 5) = Cendrak::Axe;
    game->addBucherons(1);
    const int arrival = ticksUntil([&] { return game->bucherons[0].cell == (vec2i{7, 5}); }, 5000);
    ASSERT_GT(arrival, 0);
    EXPECT_EQ(game->treeHealth[at(7, 5)], 4);
    const int chop = ticksUntil([&] { return game->treeHealth[at(7, 5)] == 3; }, 1000);
    EXPECT_EQ(chop, 199);
    const int fall = ticksUntil([&] { return tile(7, 5) == Cendrak::Grass; }, 5000);
    // The two waits follow each other, so their sum is the time from arrival to the fall: four
    // chops of 199 ticks, 796 in all.
    EXPECT_EQ(chop + fall, 4 * 199);
    EXPECT_EQ(marker(7, 5), Cendrak::NoMarker);
    EXPECT_EQ(temperature(7, 5), -1200 + 0) << "felling does not touch the temperature";

    const int home = ticksUntil([&] { return game->nbBucherons == 0; }, 5000);
    EXPECT_GT(home, 0);
    // Coming home does not use up the crew; a lumberjack is only lost to it by burning, as a later
    // test shows.
    EXPECT_EQ(game->nbBucheronsLeft, 10u);
}

TEST_F(LumberjackTest, LumberjacksFellTheNearerTreeNext) {
    marker(7, 5) = Cendrak::Axe;
    marker(7, 6) = Cendrak::Axe; // behind the first one
    marker(12, 5) = Cendrak::Axe;
    game->addBucherons(2);
    const int done = ticksUntil([&] { return game->nbBucherons == 0; }, 20000);
    ASSERT_GT(done, 0);
    EXPECT_EQ(tile(7, 5), Cendrak::Grass);
    EXPECT_EQ(tile(7, 6), Cendrak::Grass);
    EXPECT_EQ(tile(12, 5), Cendrak::Grass);
    EXPECT_EQ(game->nbBucheronsLeft, 10u);
}

// A tree east of the pad: the crew leaves from the cell west of the pad's centre, and those whose
// way out crosses the centre walk on to the tree; only the felling sends them home. Seeds vary the
// lanes and paces, so different lumberjacks cross the centre.
TEST_F(LumberjackTest, CrewCrossesThePadCentreOnTheWayOut) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // The previous seed felled the tree, so the map is restored first. The random state is set
        // last, since reset() would overwrite it.
        game->reset();
        coolMap();
        game->randomState = {(uint16_t)seed, (uint16_t)(seed * 7919u)};
        ASSERT_EQ(tile(16, 5), Cendrak::Tree);
        marker(16, 5) = Cendrak::Axe;
        game->addBucherons(4);
        // Also stops when a lumberjack goes missing, so that turning back early shows in the
        // checks below instead of being hidden by the tree falling later.
        const int fall = ticksUntil([&] { return tile(16, 5) == Cendrak::Grass || game->nbBucherons < 4; }, 20000);
        ASSERT_GT(fall, 0);
        EXPECT_EQ(game->nbBucherons, 4u) << "nobody turned back before the tree fell";
        EXPECT_EQ(tile(16, 5), Cendrak::Grass);
        EXPECT_GT(ticksUntil([&] { return game->nbBucherons == 0; }, 20000), 0) << "then all go home";
        EXPECT_EQ(game->nbBucheronsLeft, 10u);
    }
}

TEST_F(LumberjackTest, LumberjackReachingABurningTreeBurns) {
    marker(7, 5) = Cendrak::Axe;
    temperature(7, 5) = 1300;
    game->addBucherons(1);
    const int burnt = ticksUntil([&] { return game->nbBucherons == 0; }, 5000);
    ASSERT_GT(burnt, 0);
    EXPECT_EQ(game->nbBucheronsLeft, 9u);
    EXPECT_EQ(game->nbBurningBonshommes, 1u);
    EXPECT_EQ(game->burningBonshommes[0].kind, 2);
    // Lumberjacks were never added to the cell counts, so removing a burnt one must not subtract
    // from them.
    EXPECT_EQ(inhabitantsCounted(), (int)game->nbBonshommes);
    EXPECT_EQ(tile(7, 5), Cendrak::Tree);
}

TEST_F(GameTest, RocketIgnitesForFourSecondsThenRisesFiveTilesPerSecond) {
    game->launchRocket();
    ASSERT_TRUE(game->rocketLaunched);
    const float dt = 0.01f;
    int frames = 0;
    while (!game->rocketFlying && frames < 1000) {
        // updateRocket() does not advance the clock itself, and the age of the puffs is read from
        // gameTime, so the test moves both along in step.
        game->gameTime += dt;
        game->updateRocket(dt);
        frames++;
        // This also covers the frame in which rocketFlying turns true: the climb starts with the
        // frame after it.
        EXPECT_FLOAT_EQ(game->rocketSprite.position.y, 0.75f) << "the rocket stands while igniting";
    }
    EXPECT_NEAR(frames * dt, 4.0f, 0.011f);
    int live = 0;
    for (const SmokePuff& p : game->smokePuffs)
        live += game->gameTime - p.birthTime < 2.5f;
    EXPECT_NEAR(live, 50, 1) << "one puff per 0.05 s, each alive for 2.5 s";

    // 3.85 s from 0.75 to 20.
    float flown = 0.0f;
    while (game->rocketSprite.position.y <= 20.0f && flown < 10.0f) {
        game->gameTime += dt;
        game->updateRocket(dt);
        flown += dt;
    }
    EXPECT_NEAR(flown, 3.85f, 0.011f);
}

TEST_F(GameTest, SmokePuffsPointDownwardsAndNeedAFreeSlot) {
    game->gameTime = 100.0f;
    for (int i = 0; i < 200; i++)
        game->emitSmokePuff({3.0f, 4.0f});
    for (const SmokePuff& p : game->smokePuffs) {
        EXPECT_FLOAT_EQ(p.birthTime, 100.0f);
        EXPECT_NEAR(p.direction.x * p.direction.x + p.direction.y * p.direction.y, 1.0f, 1e-5f);
        EXPECT_LE(p.direction.y, 0.0f);
        EXPECT_GE(p.angle, 0.0f);
        EXPECT_LE(p.angle, 358.0f);
    }
    // The other slots hold puffs of age 0, so the new puff can only go into this one. A puff
    // counts as alive strictly below 2.5 s.
    game->smokePuffs[77].birthTime = 97.5f; // exactly 2.5 s old: free
    game->emitSmokePuff({8.0f, 1.0f});
    EXPECT_FLOAT_EQ(game->smokePuffs[77].position.x, 8.0f);
    EXPECT_FLOAT_EQ(game->smokePuffs[77].birthTime, 100.0f);
}
