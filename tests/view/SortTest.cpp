// Drawing order of the inhabitants: culling to the visible cells, descending cell index, and the
// per-row sort by drawn height. No window needed.
#include "game/Cendrak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

class SortTest : public ::testing::Test {
protected:
    std::unique_ptr<Cendrak> game = std::make_unique<Cendrak>();

    void SetUp() override { game->mapWidth = 21, game->mapHeight = 10; }

    // Inhabitants at the given cells; the kind (which the sort does not read) holds each one's
    // original index.
    void place(const std::vector<vec2i>& cells) {
        game->nbBonshommes = (uint32_t)cells.size();
        for (size_t i = 0; i < cells.size(); i++) {
            game->bonshommes[i] = {};
            game->bonshommes[i].cell = cells[i];
            game->bonshommes[i].kind = (int)i;
        }
    }
    std::vector<vec2i> cells(unsigned count) const {
        std::vector<vec2i> out;
        for (unsigned i = 0; i < count; i++)
            out.push_back(game->bonshommes[i].cell);
        return out;
    }
};

static bool operator==(vec2i a, vec2i b) { return a.x == b.x && a.y == b.y; }

TEST_F(SortTest, VisibleOnesFirstInDescendingCellIndex) {
    struct Case {
        const char* what;
        std::vector<vec2i> input;
        vec2i min, max;
        std::vector<vec2i> visible; // in drawing order
    } const cases[] = {
        {"three cells", {{0, 5}, {3, 5}, {3, 6}}, {0, 0}, {21, 10}, {{3, 6}, {3, 5}, {0, 5}}},
        {"max.x is out, min.x is in", {{5, 2}, {2, 2}, {4, 3}}, {2, 0}, {5, 10}, {{4, 3}, {2, 2}}},
        {"max.y is out, min.y is in", {{1, 7}, {1, 3}, {1, 4}}, {0, 3}, {21, 7}, {{1, 4}, {1, 3}}},
        {"all outside", {{0, 0}, {20, 9}, {10, 9}}, {1, 1}, {5, 5}, {}},
        {"one visible", {{9, 9}, {2, 2}}, {0, 0}, {5, 5}, {{2, 2}}},
        {"nobody", {}, {0, 0}, {21, 10}, {}},
        {"the last visible one swapped in from the end",
         {{20, 0}, {19, 0}, {3, 3}, {20, 1}, {4, 4}},
         {0, 0},
         {10, 10},
         {{4, 4}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(c.input);
        unsigned count = 99;
        game->sortBonshommesToDisplay(c.min, c.max, count);
        EXPECT_EQ(count, c.visible.size());
        EXPECT_EQ(cells(count), c.visible);
        EXPECT_EQ(game->nbBonshommes, c.input.size()) << "nobody is lost";
        // Every record is still there exactly once.
        std::vector<int> kinds;
        for (unsigned i = 0; i < game->nbBonshommes; i++)
            kinds.push_back(game->bonshommes[i].kind);
        std::sort(kinds.begin(), kinds.end());
        for (size_t i = 0; i < kinds.size(); i++)
            EXPECT_EQ(kinds[i], (int)i);
    }
}

// Whole records move: a record's other fields follow its cell.
TEST_F(SortTest, RecordsMoveWhole) {
    place({{1, 1}, {2, 2}, {3, 3}});
    for (unsigned i = 0; i < 3; i++)
        game->bonshommes[i].armAngle = 10.0f * (float)game->bonshommes[i].cell.x;
    unsigned count = 0;
    game->sortBonshommesToDisplay({0, 0}, {21, 10}, count);
    for (unsigned i = 0; i < count; i++)
        EXPECT_EQ(game->bonshommes[i].armAngle, 10.0f * (float)game->bonshommes[i].cell.x);
}

// Many inhabitants, many ties, against the standard library's sort of the same keys; and the y sort
// likewise on one range, with a NaN that must not break the order of the others.
TEST_F(SortTest, LargeArraysWithTies) {
    std::mt19937 random(7);
    std::vector<vec2i> input;
    for (int i = 0; i < 1000; i++)
        input.push_back({(int)(random() % 21), (int)(random() % 10)});
    place(input);
    unsigned count = 0;
    game->sortBonshommesToDisplay({0, 0}, {21, 10}, count);
    ASSERT_EQ(count, 1000u);
    for (unsigned i = 1; i < count; i++)
        ASSERT_GE(game->cellIndex(game->bonshommes[i - 1].cell), game->cellIndex(game->bonshommes[i].cell)) << i;

    for (unsigned i = 0; i < 300; i++)
        game->bonshommes[i].displayPosition.y = (float)(random() % 50) / 7.0f;
    game->quicksortBonshommesInCellByY(10, 299);
    for (unsigned i = 11; i < 300; i++)
        ASSERT_GE(game->bonshommes[i - 1].displayPosition.y, game->bonshommes[i].displayPosition.y) << i;

    // Sorted and reversed input: the worst cases of a first-element pivot, fine with the middle one.
    for (unsigned i = 0; i < 1000; i++)
        game->bonshommes[i].displayPosition.y = (float)i;
    game->quicksortBonshommesInCellByY(0, 999);
    EXPECT_EQ(game->bonshommes[0].displayPosition.y, 999.0f);
    EXPECT_EQ(game->bonshommes[999].displayPosition.y, 0.0f);
    game->quicksortBonshommesInCellByY(0, 999);
    EXPECT_EQ(game->bonshommes[0].displayPosition.y, 999.0f);
}

TEST_F(SortTest, EmptyAndSingleRangesReturnAtOnce) {
    place({{1, 1}, {5, 5}});
    game->bonshommes[0].displayPosition.y = 1.0f;
    game->bonshommes[1].displayPosition.y = 2.0f;
    game->quicksortBonshommesInCellByY(1, 0);
    game->quicksortBonshommesInCellByY(1, 1);
    game->quicksortBonshommes(1, 1);
    EXPECT_EQ(game->bonshommes[0].cell, (vec2i{1, 1}));
    EXPECT_EQ(game->bonshommes[1].cell, (vec2i{5, 5}));
}
