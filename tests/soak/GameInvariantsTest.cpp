// The soak's invariant check itself: quiet on a game left to run, and each kind of damage to the
// state is reported. Without this the soak could pass by checking nothing.
#include "tests/soak/GameInvariants.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class GameInvariantsTest : public ::testing::Test {
protected:
    std::unique_ptr<Cendrak> game = std::make_unique<Cendrak>();

    // Runs before each test and is called again for each damage case, so it works on whichever
    // game the pointer holds at that moment.
    void SetUp() override {
        ASSERT_TRUE(game->init());
        // About 11 arrivals, the first ones well into the map.
        for (int i = 0; i < 200; i++)
            game->simulateTick();
        // The damage cases move inhabitant 0 or use its cell, so there must be one.
        ASSERT_GE(game->nbBonshommes, 5u);
        // A runner placed by hand gives the runner check something to look at, whether or not
        // anyone has caught fire by now.
        BurningBonhomme& runner = game->burningBonshommes[0];
        runner = {};
        runner.position = {3.0f, 3.0f};
        runner.lifetime = 4.0f;
        game->nbBurningBonshommes = 1;
    }

    unsigned cellOf(unsigned inhabitant) const { return game->cellIndex(game->bonshommes[inhabitant].cell); }
};

TEST_F(GameInvariantsTest, QuietWhileTheGameRunsOnItsOwn) {
    // The checks fall at 200, 700, 1200 ticks and so on, the last at 200 + 500 * 39 = 19700; SetUp
    // played the first 200.
    for (int i = 0; i < 40; i++) {
        ASSERT_EQ(brokenInvariant(*game), "") << "after " << 200 + 500 * i << " ticks";
        for (int k = 0; k < 500; k++) {
            game->simulateTick();
            // One runner step of 0.004 s per tick, so 2 s of running pass between two checks.
            game->updateBurningBonshommes(0.004f);
        }
    }
}

TEST_F(GameInvariantsTest, EachKindOfDamageIsReported) {
    struct Case {
        const char* name;
        std::function<void(Cendrak&, unsigned cell)> damage; // cell: where inhabitant 0 stands
        const char* reported;
    } const cases[] = {
        {"a cell counting one too many", [](Cendrak& g, unsigned cell) { g.bonshommesPerCell[cell]++; }, "counts"},
        {"a count moved to the next cell",
         [](Cendrak& g, unsigned cell) {
             // The total stays the same, so this is caught by comparing cell by cell, not by
             // comparing sums.
             g.bonshommesPerCell[cell]--;
             g.bonshommesPerCell[cell + 1]++;
         },
         "counts"},
        {"wetter than a water drop", [](Cendrak& g, unsigned) { g.temperatures[0] = Cendrak::wetTemperature - 1; },
         "at temperature -2401"},
        {"hotter than one tick can heat", [](Cendrak& g, unsigned) { g.temperatures[30] = hottestTemperature + 1; },
         "at temperature 1205"},
        {"an inhabitant off the map",
         [](Cendrak& g, unsigned) {
             // The tallies can stay as they are: the position is reported before they are
             // compared.
             g.bonshommes[0].cell = {-1, 5};
         },
         "off the map"},
        {"an inhabitant in a tree",
         [](Cendrak& g, unsigned cell) {
             // The tally moves along with the inhabitant, which leaves the tree as the one thing
             // wrong.
             g.bonshommesPerCell[cell]--;
             g.bonshommes[0].cell = {10, 7};
             g.bonshommesPerCell[g.cellIndex({10, 7})]++;
         },
         "in a tree"},
        {"a lumberjack in an unmarked tree",
         [](Cendrak& g, unsigned) {
             // Relies on a crew of at least one; otherwise the crew check would report first, with
             // another message.
             g.nbBucherons = 1;
             g.bucherons[0].cell = {10, 7};
         },
         "tree nobody marked"},
        {"more lumberjacks out than the crew", [](Cendrak& g, unsigned) { g.nbBucherons = g.nbBucheronsLeft + 1; },
         "lumberjacks out of a crew"},
        {"too many inhabitants", [](Cendrak& g, unsigned) { g.nbBonshommes = Cendrak::maxBonshommes + 1; },
         "1025 inhabitants"},
        {"a runner a cell off the map",
         [](Cendrak& g, unsigned) {
             g.burningBonshommes[0].position = {21.0f, 3.0f};
         },
         "burning runner 0"},
        {"a water bomber with more cells than water",
         [](Cendrak& g, unsigned) {
             g.canadairs[2].water = 1;
             // Two cells against one unit of water breaks the second half of the condition; the
             // water itself is within its limit of 4.
             g.canadairs[2].nbDropCells = 2;
         },
         "water bomber 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh game for each case, because an earlier case's damage could be reported in place
        // of this one's.
        game = std::make_unique<Cendrak>();
        SetUp();
        // Shows that the state was accepted before the damage, so the report below comes from the
        // damage.
        ASSERT_EQ(brokenInvariant(*game), "");
        // The cell is looked up before the damage runs, so it is where inhabitant 0 stood
        // beforehand.
        c.damage(*game, cellOf(0));
        // Looks for the expected words, since a report from a different check would also be
        // non-empty.
        EXPECT_NE(brokenInvariant(*game).find(c.reported), std::string::npos) << brokenInvariant(*game);
    }
}
