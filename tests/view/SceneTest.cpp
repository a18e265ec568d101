// The scene as drawn: letterbox bars, tiles and flames, heat tints, and inhabitants back to front.
#include "tests/view/ViewFixture.h"

#include <algorithm>

class SceneTest : public ViewTest {
protected:
    bool columnBlack(int x) const {
        for (int y = 0; y < height; y++)
            if (!pixel(x, y).isBlack())
                return false;
        return true;
    }
    bool rowBlack(int y) const {
        for (int x = 0; x < width; x++)
            if (!pixel(x, y).isBlack())
                return false;
        return true;
    }
};

// The picture keeps a 16:9 view centred in any window; outside it nothing is drawn, not even the
// interface (the gauges at the top left would reach into a left bar, and into a top bar).
TEST_F(SceneTest, LetterboxBarsStayBlack) {
    struct Case {
        int width, height;
        int barX, barY; // bar thickness on each side, pixels
    } const cases[] = {
        {2000, 720, 360, 0},  // wider than 16:9: bars left and right
        {1280, 1024, 0, 152}, // taller: bars below and above
        {1280, 720, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        resize(c.width, c.height);
        step();
        step();
        ASSERT_EQ(game->viewWidth, 1280.0f);
        ASSERT_EQ(game->viewHeight, 720.0f);
        for (int x = 0; x < c.barX; x += 7) {
            EXPECT_TRUE(columnBlack(x)) << "left bar, column " << x;
            EXPECT_TRUE(columnBlack(c.width - 1 - x)) << "right bar, column " << c.width - 1 - x;
        }
        if (c.barX > 0) {
            EXPECT_TRUE(columnBlack(c.barX - 1));
            EXPECT_TRUE(columnBlack(c.width - c.barX));
        }
        if (c.barY > 0) {
            EXPECT_TRUE(rowBlack(c.barY - 1));
        }
        EXPECT_FALSE(columnBlack(c.barX)) << "the view starts right after the bar";
        EXPECT_FALSE(columnBlack(c.width - c.barX - 1)) << "the view ends right before the bar";
        for (int y = 0; y < c.barY; y += 5) {
            EXPECT_TRUE(rowBlack(y)) << "bottom bar, row " << y;
            EXPECT_TRUE(rowBlack(c.height - 1 - y)) << "top bar, row " << c.height - 1 - y;
        }
        EXPECT_FALSE(rowBlack(c.barY)) << "the map's bottom row starts right above the bar";
    }
}

// Grass grey, flames green: a cell's colour says which passes drew on it.
TEST_F(SceneTest, HeatTintsByTemperature) {
    solid(game->tileTextures[Cendrak::Grass], 120, 120, 120);
    for (Texture& flame : game->fireTextures)
        solid(flame, 0, 255, 0);
    const Rgb grey = {120, 120, 120};
    struct Case {
        int temperature;
        Rgb expected;
    } const cases[] = {
        {1199, {255, 0, 0}},  // red at 1199/1200: about to ignite
        {600, {188, 60, 60}}, // half-way: half red
        {1200, {0, 255, 0}},  // burning: the flame, and no red over it
        {5000, {0, 255, 0}},
        {0, grey},
        {-1200, grey}, // the cold start value: nothing
        {-1201, grey}, // 1/3600 blue: invisible
        {-1800, {100, 100, 142}},
        {-2400, {80, 80, 165}}, // just drenched: a third blue
        {-2401, grey},          // below the range: nothing
    };
    step(0.002f); // camera and view only: no tick runs
    coolMap();
    const int x = 3, y = 3;
    ASSERT_EQ(game->tiles[at(x, y)], Cendrak::Grass);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "temperature " << c.temperature);
        game->temperatures[at(x, y)] = c.temperature;
        drawOnly();
        EXPECT_TRUE(mapPixel(x, y).near(c.expected, 3)) << mapPixel(x, y);
        EXPECT_TRUE(mapPixel(x + 1, y).near(grey, 3)) << "the neighbour is untouched";
    }
}

// A tile type the game does not know draws nothing, flame included: the background shows.
TEST_F(SceneTest, UnknownTileTypeLeavesTheCellBlack) {
    solid(game->tileTextures[Cendrak::Grass], 120, 120, 120);
    for (Texture& flame : game->fireTextures)
        solid(flame, 0, 255, 0);
    step(0.002f);
    coolMap();
    struct Case {
        int type, temperature;
        bool black;
    } const cases[] = {
        {6, -1200, true}, {6, 1500, true}, {100, -1200, true}, {-1, -1200, true}, {0, -1200, false}, {5, -1200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.temperature);
        game->tiles[at(4, 2)] = (Cendrak::TileType)c.type;
        game->temperatures[at(4, 2)] = c.temperature;
        drawOnly();
        for (float dx : {-0.4f, 0.0f, 0.4f})
            for (float dy : {-0.4f, 0.0f, 0.4f})
                EXPECT_EQ(mapPixel(4 + dx, 2 + dy).isBlack(), c.black) << mapPixel(4 + dx, 2 + dy);
    }
}

// Men red, women green, no arms: where two bodies overlap, the one nearer the bottom of the screen
// must be in front, whatever order the array holds them in and whichever cells they stand in.
TEST_F(SceneTest, InhabitantsDrawnBackToFront) {
    solid(game->bonhommeTextures[0], 255, 0, 0);
    solid(game->bonhommeTextures[1], 0, 255, 0);
    solid(game->armTexture, 0, 0, 0, 0);
    const Rgb red = {255, 0, 0}, green = {0, 255, 0};

    // A standing inhabitant drawn with its feet at cell + offset (offset in 1/255 of a cell).
    auto standing = [](int kind, vec2i cell, vec2i offset) {
        Cendrak::Bonhomme b = {};
        b.kind = kind;
        b.cell = cell;
        b.cellStartPosition = offset;
        b.ticksPerCell = b.ticksForCell = 150;
        b.displayPosition = {(float)cell.x + (float)offset.x / 255.0f, (float)cell.y + (float)offset.y / 255.0f};
        return b;
    };
    struct Case {
        const char* what;
        Cendrak::Bonhomme back, front;
        vec2f probe; // map point covered by both bodies
    } const cases[] = {
        // Rows: the upper row first. Bodies are 0.25 wide and 0.5 high, feet on the point.
        {"rows", standing(1, {3, 5}, {0, -127}), standing(0, {3, 4}, {0, 102}), {3.0f, 4.7f}},
        {"rows, man behind", standing(0, {3, 5}, {0, -127}), standing(1, {3, 4}, {0, 102}), {3.0f, 4.7f}},
        // One row, two cells: the left one stands higher. Cell order alone would draw it last.
        {"one row", standing(1, {6, 4}, {115, 102}), standing(0, {7, 4}, {-115, 51}), {6.5f, 4.5f}},
        {"one row, man behind", standing(0, {6, 4}, {115, 102}), standing(1, {7, 4}, {-115, 51}), {6.5f, 4.5f}},
        // One cell, two heights.
        {"one cell", standing(1, {9, 3}, {10, 60}), standing(0, {9, 3}, {-10, 0}), {9.0f, 3.3f}},
    };
    step(0.002f);
    coolMap();
    for (const Case& c : cases) {
        for (bool frontFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (frontFirst ? ", front one first" : ", back one first"));
            std::fill(game->bonshommesPerCell, game->bonshommesPerCell + game->mapWidth * game->mapHeight, 0);
            game->bonshommes[frontFirst ? 1 : 0] = c.back;
            game->bonshommes[frontFirst ? 0 : 1] = c.front;
            game->nbBonshommes = 2;
            game->bonshommesPerCell[at(c.back.cell.x, c.back.cell.y)]++;
            game->bonshommesPerCell[at(c.front.cell.x, c.front.cell.y)]++;
            drawOnly();
            drawOnly(); // the row sort uses the heights stored while drawing the previous frame
            EXPECT_EQ(mapPixel(c.probe.x, c.probe.y), c.front.kind == 0 ? red : green);
        }
    }
}

// Lumberjacks and burning runners are drawn after the inhabitants; a burning runner of any kind but
// a woman shows the burning man frames.
TEST_F(SceneTest, BurningRunnersOverInhabitants) {
    solid(game->bonhommeTextures[0], 255, 0, 0);
    solid(game->armTexture, 0, 0, 0, 0);
    for (int i = 0; i < 3; i++) {
        solid(game->burningTextures[i], 0, 0, 255);
        solid(game->burningTextures[3 + i], 255, 255, 0);
    }
    step(0.002f);
    coolMap();
    Cendrak::Bonhomme& b = game->bonshommes[0];
    b = {};
    b.cell = {5, 3};
    b.ticksPerCell = b.ticksForCell = 150;
    game->nbBonshommes = 1;
    game->bonshommesPerCell[at(5, 3)] = 1;
    struct Case {
        int kind;
        Rgb expected;
    } const cases[] = {{0, {0, 0, 255}}, {1, {255, 255, 0}}, {2, {0, 0, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        game->burningBonshommes[0] = {};
        game->burningBonshommes[0].position = {5.0f, 3.0f};
        game->burningBonshommes[0].kind = c.kind;
        game->nbBurningBonshommes = 1;
        drawOnly();
        EXPECT_EQ(mapPixel(5.0f, 3.2f), c.expected);
    }
}

// Per-cell counts that claim more inhabitants than there are must not make the drawing read past the
// array: only the real ones are drawn.
TEST_F(SceneTest, CountsBeyondTheInhabitantsAreIgnored) {
    solid(game->bonhommeTextures[0], 255, 0, 0);
    solid(game->armTexture, 0, 0, 0, 0);
    step(0.002f);
    coolMap();
    game->bonshommes[0] = {};
    game->bonshommes[0].cell = {5, 3};
    game->bonshommes[0].ticksPerCell = game->bonshommes[0].ticksForCell = 150;
    game->nbBonshommes = 1;
    game->bonshommesPerCell[at(5, 3)] = 5000;
    game->bonshommesPerCell[at(6, 5)] = 7;
    drawOnly();
    EXPECT_EQ(mapPixel(5.0f, 3.2f), (Rgb{255, 0, 0}));
    EXPECT_EQ(game->nbBonshommes, 1u);
}

// The very first frame is already black around the map: the background is drawn with this frame's
// projection, not with one the shader has never received.
TEST_F(SceneTest, FirstFrameBackgroundIsBlack) {
    step();
    EXPECT_TRUE(pixel(1000, 700).isBlack()) << pixel(1000, 700);
    EXPECT_TRUE(pixel(640, 715).isBlack()) << pixel(640, 715);
}
