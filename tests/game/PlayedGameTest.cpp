// A whole game played through the mouse and keys only: every tool, then the fire reaches the pad,
// the rocket lifts off, and Space starts again.
#include "tests/game/InputHarness.h"

static bool operator==(vec2i a, vec2i b) { return a.x == b.x && a.y == b.y; }

TEST_F(PlayerTest, ScriptedGameUsesEveryToolAndEndsWithTheRocket) {
    frames(100);
    ASSERT_GT(game->nbBonshommes, 0u);

    // Spray: an arrow down in the inhabitants' column, drawn by dragging downwards.
    chooseTool(1);
    drag({5, 7}, {5, 7}, 3, -30);
    EXPECT_EQ(marker(5, 7), Cendrak::ArrowDown);

    // Axe: the first tree of the forest; the crew walks out.
    chooseTool(2);
    click({7, 5});
    EXPECT_EQ(marker(7, 5), Cendrak::Axe);
    EXPECT_EQ(game->nbBucherons, 4u);

    // Water bomber: up the burning left column.
    chooseTool(0);
    ASSERT_GE(temperature(0, 1), 1200);
    drag({0, 1}, {0, 4});
    const Canadair& bomber = game->canadairs[0];
    ASSERT_TRUE(bomber.flying);
    EXPECT_TRUE(bomber.direction == (vec2i{0, 1}));
    EXPECT_TRUE(bomber.cell == (vec2i{0, -1}));
    while (bomber.flying)
        frame();
    EXPECT_EQ(tile(0, 1), Cendrak::BurntTree);
    EXPECT_EQ(bomber.water, 0u);
    EXPECT_TRUE(game->isTileObstacle(at(0, 1))) << "a burnt tree still blocks";

    int frame = 0;
    bool felled = false;
    while (!game->rocketLaunched && frame++ < 20000) {
        this->frame();
        felled |= tile(7, 5) == Cendrak::Grass;
    }
    ASSERT_TRUE(game->rocketLaunched);
    EXPECT_TRUE(felled);
    EXPECT_EQ(game->nbBucherons, 0u) << "the crew went home";
    const unsigned saved = game->nbSaved;
    EXPECT_GT(saved, 50u);

    while (game->rocketSprite.position.y <= 20.0f && frame++ < 40000)
        this->frame();
    ASSERT_TRUE(game->rocketFlying);
    EXPECT_EQ(game->nbSaved, saved);

    // After lift-off the tools do nothing.
    drag({2, 3}, {3, 3});
    for (const Canadair& c : game->canadairs)
        EXPECT_FALSE(c.flying);

    key(Key::Space, true);
    this->frame();
    key(Key::Space, false);
    EXPECT_FALSE(game->rocketLaunched);
    EXPECT_FALSE(game->rocketFlying);
    EXPECT_EQ(game->nbSaved, 0u);
    EXPECT_FLOAT_EQ(game->rocketSprite.position.y, 0.75f);
    EXPECT_EQ(game->tool, 0);
    EXPECT_EQ(marker(5, 7), Cendrak::NoMarker);
}
