// Shelf packing of glyph cells, on sizes made up for each case.
#include "engine/assets/FontInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks where FontInfo::packShelves puts glyph cells and when it enlarges or adds pages. Each
// test passes sizes through pack, which returns positions, page sizes and cell counts together.
// Positions are lower corners with y pointing up, so a 30-high first shelf on a 128 page sits at
// 128 - 30 = 98. The tests share no state.
struct Packed {
    std::vector<vec2i> positions;
    std::vector<vec2i> pageSizes;
    std::vector<unsigned> perPage;
};

// pageSizes is both input and output: the starting pages must be in place before packShelves runs,
// since it enlarges them or appends to them. By default one 128 page may double once, to 256.
Packed pack(const std::vector<vec2i>& sizes, int maxSide = 256, std::vector<vec2i> pageSizes = {{128, 128}}) {
    Packed out;
    out.pageSizes = pageSizes;
    FontInfo::packShelves(sizes, maxSide, out.positions, out.pageSizes, out.perPage);
    return out;
}

// Lookup from inside gtest's templates does not reach this operator, so the tests compare vec2i
// values within EXPECT_TRUE.
bool operator==(vec2i a, vec2i b) { return a.x == b.x && a.y == b.y; }

// Comparing strings also catches a differing count, and a failure prints the coordinates, as in
// (0,98)(40,98).
std::string text(const std::vector<vec2i>& v) {
    std::string s;
    for (vec2i p : v)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

TEST(ShelfPackingTest, CellsTouchAlongShelvesThatHangFromTheTop) {
    struct Case {
        const char* name;
        std::vector<vec2i> sizes;
        std::vector<vec2i> positions;
    } cases[] = {
        {"one shelf", {{40, 30}, {40, 20}, {40, 10}}, {{0, 98}, {40, 98}, {80, 98}}},
        // 40 + 40 + 48 = 128 does not fit: the test is strictly less than the page width.
        {"exact fit opens a shelf", {{40, 30}, {40, 30}, {48, 20}}, {{0, 98}, {40, 98}, {0, 78}}},
        {"next shelf as tall as its first cell", {{100, 30}, {50, 20}, {50, 10}}, {{0, 98}, {0, 78}, {50, 78}}},
        {"wide cell alone on its shelf", {{60, 30}, {200, 20}, {10, 10}}, {{0, 98}, {0, 78}, {0, 68}}},
        {"zero-size cells add nothing", {{30, 30}, {0, 0}, {0, 0}}, {{0, 98}, {30, 98}, {30, 98}}},
    };
    for (const Case& c : cases) {
        Packed p = pack(c.sizes);
        EXPECT_EQ(text(p.positions), text(c.positions)) << c.name;
        EXPECT_EQ(p.pageSizes.size(), 1u) << c.name;
        // Zero-size cells are counted too, and the 200-wide cell stays on the 128 page instead of
        // making it grow.
        EXPECT_EQ(p.perPage, std::vector<unsigned>{(unsigned)c.sizes.size()}) << c.name;
    }
}

TEST(ShelfPackingTest, AFullPageDoublesUpToTheLargestSideThenANewPageOpens) {
    // Five shelves of 30 do not fit 128 (4 do): the page becomes 256 and everything is laid out again.
    std::vector<vec2i> five(5, {100, 30});
    Packed grown = pack(five);
    ASSERT_EQ(grown.pageSizes.size(), 1u);
    EXPECT_TRUE(grown.pageSizes[0] == (vec2i{256, 256}));
    EXPECT_TRUE(grown.positions[0] == (vec2i{100 * 0, 226}));
    EXPECT_TRUE(grown.positions[1] == (vec2i{100, 226}));
    EXPECT_TRUE(grown.positions[2] == (vec2i{0, 196}));

    // 256 x 256 holds 8 shelves of 30 with two cells each: the 17th cell goes to a new 128 page.
    std::vector<vec2i> seventeen(17, {100, 30});
    Packed two = pack(seventeen);
    ASSERT_EQ(two.pageSizes.size(), 2u);
    EXPECT_TRUE(two.pageSizes[0] == (vec2i{256, 256}));
    EXPECT_TRUE(two.pageSizes[1] == (vec2i{128, 128}));
    EXPECT_EQ(two.perPage, (std::vector<unsigned>{16, 1}));
    EXPECT_TRUE(two.positions[16] == (vec2i{0, 98}));
}

TEST(ShelfPackingTest, TheDriverLimitCapsGrowth) {
    std::vector<vec2i> five(5, {100, 30});
    Packed p = pack(five, 128);
    ASSERT_EQ(p.pageSizes.size(), 2u);
    EXPECT_TRUE(p.pageSizes[0] == (vec2i{128, 128}));
    EXPECT_EQ(p.perPage, (std::vector<unsigned>{4, 1}));
}

TEST(ShelfPackingTest, ExistingPagesAreFilledInOrderBeforeAnyGrowth) {
    std::vector<vec2i> cells(9, {100, 60});
    // Pages of an earlier build: a full-size first page and a small last one.
    Packed p = pack(cells, 256, {{256, 256}, {128, 128}});
    ASSERT_EQ(p.pageSizes.size(), 2u);
    // Two cells take 200 of 256 columns and four shelves 240 of 256 rows, so the ninth cell goes
    // to the second page, at y = 128 - 60 = 68.
    EXPECT_EQ(p.perPage[0], 8u) << "four shelves of two";
    EXPECT_EQ(p.perPage[1], 1u);
    EXPECT_TRUE(p.pageSizes[1] == (vec2i{128, 128}));
    EXPECT_TRUE(p.positions[8] == (vec2i{0, 68}));
}

TEST(ShelfPackingTest, ACellTallerThanAnyPageTakesAPageAloneAndTheRestGoOn) {
    Packed p = pack({{50, 300}, {20, 20}});
    ASSERT_EQ(p.pageSizes.size(), 2u);
    EXPECT_EQ(p.perPage, (std::vector<unsigned>{1, 1}));
    // 128 - 20 = 108: the small cell starts a fresh 128 page at its top.
    EXPECT_TRUE(p.positions[1] == (vec2i{0, 108}));
}

TEST(ShelfPackingTest, NoCellsLeaveThePageEmpty) {
    Packed p = pack({});
    EXPECT_EQ(p.perPage, std::vector<unsigned>{0});
    EXPECT_TRUE(p.pageSizes[0] == (vec2i{128, 128}));
}

} // namespace
