/*
 * Checks the map and the state that init() and reset() build, then the small rules on tiles and
 * random numbers that the game rests on. The fixture has already called init(), so its tests start
 * from a finished map, change it or play some ticks, and build it again. The tests without the
 * fixture call static functions or look at a game that has only been constructed.
 */
#include "tests/game/GameFixture.h"

#include <vector>

// The built-in map as the player sees it, top row first: T tree, F burning tree, . grass,
// S striped pad, P pad centre, A arrival cell (grass).
static const char* const builtInMap[10] = {
    "F....A.TTTTTTTTTTTTTF", "F......TTTTTTTTTTTTTT", "F......TTTTTTTTTTTTTF", "F......TTTTTTTTTTTTTF",
    "F......TTTTTTTTTTTTTF", "F...................F", "F............SSS....F", "T............SPS....F",
    "F............SSS....F", "TTTTTTTTTTTTTTTTTTTTF",
};

TEST_F(GameTest, ResetBuildsTheBuiltInMap) {
    ASSERT_EQ(game->mapWidth, 21u);
    ASSERT_EQ(game->mapHeight, 10u);
    int burning = 0;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 21; x++) {
            // Rows count upwards from the bottom while the strings start at the top, hence 9 - y.
            // The pad centre (14, 2) is read from string 7, character 14.
            const char c = builtInMap[9 - y][x];
            SCOPED_TRACE(testing::Message() << "cell (" << x << ", " << y << ") '" << c << "'");
            const Cendrak::TileType expected = c == 'T' || c == 'F' ? Cendrak::Tree
                                               : c == 'S'           ? Cendrak::LaunchPadStriped
                                               : c == 'P'           ? Cendrak::LaunchPad
                                                                    : Cendrak::Grass;
            EXPECT_EQ(tile(x, y), expected);
            EXPECT_EQ(temperature(x, y), c == 'F' ? 1200 : -1200);
            EXPECT_EQ(marker(x, y), Cendrak::NoMarker);
            // Burning trees start with full health too; fire shows only in the temperature.
            EXPECT_EQ(game->treeHealth[at(x, y)], expected == Cendrak::Tree ? 4 : 0);
            EXPECT_EQ(game->bonshommesPerCell[at(x, y)], 0);
            burning += c == 'F';
        }
    EXPECT_EQ(burning, 17);
    EXPECT_EQ(game->launchPadPosition.x, 14);
    EXPECT_EQ(game->launchPadPosition.y, 2);
    EXPECT_EQ(game->spawnPosition.x, 5);
    EXPECT_EQ(game->spawnPosition.y, 9);
    EXPECT_FLOAT_EQ(game->rocketSprite.position.x, 14.0f);
    EXPECT_FLOAT_EQ(game->rocketSprite.position.y, 0.75f);
}

TEST_F(GameTest, ResetStartsAFreshGame) {
    // Play a while, change the map, then retry.
    ticks(3000);
    marker(3, 3) = Cendrak::ArrowUp;
    tile(7, 5) = Cendrak::Grass;
    game->rocketLaunched = game->rocketFlying = true;
    game->nbSaved = 12;
    game->tool = 2;
    game->gameTime = 42.0f;
    game->screamCounter = 7;
    game->canadairs[1].water = 1;
    game->canadairs[1].flying = true;
    // Makes sure the 3000 ticks, 12 seconds of play, brought inhabitants in, or the zero counts
    // below would prove nothing.
    ASSERT_GT(game->nbBonshommes, 0u);

    game->reset();
    EXPECT_EQ(game->nbBonshommes, 0u);
    EXPECT_EQ(game->nbBucherons, 0u);
    EXPECT_EQ(game->nbBucheronsLeft, 10u);
    EXPECT_EQ(game->nbBurningBonshommes, 0u);
    // Counted in ticks of 4 ms, so 18 ticks are 72 ms.
    EXPECT_EQ(game->spawnCountdown, 18);
    EXPECT_EQ(game->nbSaved, 0u);
    EXPECT_EQ(game->tool, 0);
    EXPECT_EQ(game->pressedCellIndex, -1);
    EXPECT_EQ(game->draggedCellIndex, -1);
    EXPECT_FALSE(game->rocketLaunched);
    EXPECT_FALSE(game->rocketFlying);
    EXPECT_FLOAT_EQ(game->screamCooldown, 2.0f);
    EXPECT_EQ(marker(3, 3), Cendrak::NoMarker);
    EXPECT_EQ(tile(7, 5), Cendrak::Tree);
    EXPECT_EQ(inhabitantsCounted(), 0);
    for (const Canadair& c : game->canadairs) {
        EXPECT_FALSE(c.flying);
        EXPECT_EQ(c.water, 4u);
    }
    // The clock isn't set back by a reset, so unused puffs get a birth time far before any moment
    // of play.
    for (const SmokePuff& p : game->smokePuffs)
        EXPECT_FLOAT_EQ(p.birthTime, -10000.0f);
    // This walks the whole array, not just the inhabitants in play, of whom there are none now.
    // Each slot must face down again, whatever walker used it before.
    for (const Cendrak::Bonhomme& b : game->bonshommes) {
        EXPECT_EQ(b.direction.y, -1);
        EXPECT_EQ(b.previousDirection.y, -1);
    }
    // What a new game leaves alone.
    EXPECT_FLOAT_EQ(game->gameTime, 42.0f);
    EXPECT_EQ(game->screamCounter, 7u);
}

TEST_F(GameTest, TwoResetsGiveTheSameMap) {
    const unsigned cells = game->mapWidth * game->mapHeight;
    // These are copies, because reset() writes into the same arrays and a kept pointer would show
    // the new values.
    std::vector<Cendrak::TileType> tiles(game->tiles, game->tiles + cells);
    std::vector<int> temperatures(game->temperatures, game->temperatures + cells);
    std::vector<Cendrak::Marker> markers(game->markers, game->markers + cells);
    const Cendrak::TileType* arrays = game->tiles;

    // The ticks change temperatures, so the second map can only match if reset() writes them all
    // again.
    ticks(500);
    game->reset();
    EXPECT_EQ(std::vector<Cendrak::TileType>(game->tiles, game->tiles + cells), tiles);
    EXPECT_EQ(std::vector<int>(game->temperatures, game->temperatures + cells), temperatures);
    EXPECT_EQ(std::vector<Cendrak::Marker>(game->markers, game->markers + cells), markers);
    EXPECT_EQ(game->tiles, arrays) << "the per-cell arrays are reused";
}

TEST_F(GameTest, InitTwiceRebuildsTheMap) {
    ticks(100);
    // A second init() on a game in play must succeed and also clear the inhabitants, as reset()
    // does.
    ASSERT_TRUE(game->init());
    EXPECT_EQ(game->mapWidth, 21u);
    EXPECT_EQ(game->nbBonshommes, 0u);
    EXPECT_EQ(temperature(0, 1), 1200);
}

TEST_F(GameTest, ObstaclesAreTreesAndFire) {
    struct Case {
        Cendrak::TileType tile;
        int temperature;
        bool obstacle;
    } const cases[] = {
        {Cendrak::Grass, -1200, false},     {Cendrak::Grass, 1200, true},
        {Cendrak::Grass, 1199, false},      {Cendrak::BurntGrass, -2400, false},
        {Cendrak::Tree, -1200, true},       {Cendrak::BurntTree, -1200, true},
        {Cendrak::LaunchPad, -1200, false}, {Cendrak::LaunchPadStriped, 1300, true},
    };
    // Trees block at any temperature, burnt ones included. Other tiles block only from 1200, the
    // value at which they burn: grass at 1199 can still be walked on.
    for (const Case& c : cases) {
        tile(3, 3) = c.tile;
        temperature(3, 3) = c.temperature;
        EXPECT_EQ(game->isTileObstacle(at(3, 3)), c.obstacle) << c.tile << " at " << c.temperature;
    }
}

TEST(CendrakTiles, WaterBurnsOnlyGrassAndTrees) {
    const Cendrak::TileType cases[][2] = {
        {Cendrak::Grass, Cendrak::BurntGrass},    {Cendrak::BurntGrass, Cendrak::BurntGrass},
        {Cendrak::Tree, Cendrak::BurntTree},      {Cendrak::BurntTree, Cendrak::BurntTree},
        {Cendrak::LaunchPad, Cendrak::LaunchPad}, {Cendrak::LaunchPadStriped, Cendrak::LaunchPadStriped},
    };
    // Burnt tiles map to themselves, so a second load of water changes nothing more, and pad tiles
    // stay pad tiles.
    for (const auto& c : cases)
        EXPECT_EQ(Cendrak::getBurntVersion(c[0]), c[1]) << c[0];
}

TEST(CendrakRandom, StepsTheTwoWords) {
    // Worked out by hand from s0 = 1986 (0x07C2), s1 = 0: t = 0x07C2, rotl16(s0, 6) = 0xF081,
    // t << 4 = 0x7C20, rotl16(t, 9) = 0x840F.
    Cendrak::RandomState s = {1986, 0};
    // The result comes from the words before the step: 1986 + 0.
    EXPECT_EQ(Cendrak::nextRandom(s), 1986u);
    // The three terms combine to 0x8B63.
    EXPECT_EQ(s.s0, (uint16_t)(0xF081 ^ 0x07C2 ^ 0x7C20));
    EXPECT_EQ(s.s1, (uint16_t)0x840F);

    // The result is the unreduced sum of the two old words.
    Cendrak::RandomState big = {0xFFFF, 0xFFFF};
    // 65535 + 65535 = 131070 needs more than 16 bits; a sum cut to 16 bits would give 65534.
    EXPECT_EQ(Cendrak::nextRandom(big), 131070u);
}

TEST(CendrakLifetime, ConstructedGameIsEmpty) {
    // No init() here: the map arrays don't exist until it runs, so the size must be 0 to match the
    // null pointer.
    auto game = std::make_unique<Cendrak>();
    EXPECT_EQ(game->client, game.get());
    EXPECT_EQ(game->tiles, nullptr);
    EXPECT_EQ(game->mapWidth, 0u);
    EXPECT_EQ(game->nbBonshommes, 0u);
    EXPECT_FLOAT_EQ(game->gameTime, 0.0f);
    EXPECT_EQ(game->screamCounter, 0u);
}
