// Flames, smoke and the rocket as drawn, and the animation phases they advance.
#include "tests/view/ViewFixture.h"

class EffectsTest : public ViewTest {};

// Puffs in even slots are drawn behind the rocket, odd ones in front; before the launch none is
// drawn, young or not. Rocket red, smoke green.
TEST_F(EffectsTest, SmokeBehindAndInFrontOfTheRocket) {
    solid(game->rocketTexture, 255, 0, 0);
    solid(game->smokeTexture, 0, 255, 0);
    const Rgb red = {255, 0, 0}, green = {0, 255, 0};
    step(0.002f);
    coolMap();
    const vec3f rocket = game->rocketSprite.position; // the foot; the body is 3 wide, 4.67 high
    for (SmokePuff& puff : game->smokePuffs)
        puff.birthTime = -10000.0f;
    struct Case {
        unsigned slot;
        bool launched;
        Rgb expected;
    } const cases[] = {{0, true, red}, {6, true, red}, {1, true, green}, {127, true, green}, {1, false, red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << (c.launched ? "" : ", not launched"));
        // A puff 1.2 tiles across on the rocket's right edge: half over the rocket, half beside it.
        SmokePuff& puff = game->smokePuffs[c.slot];
        puff = {{rocket.x + 1.5f, rocket.y + 2.0f}, {0.0f, 0.0f}, 0.0f, game->gameTime - 0.1f};
        game->rocketLaunched = c.launched;
        drawOnly();
        EXPECT_EQ(mapPixel(rocket.x + 1.2f, rocket.y + 2.0f), c.expected) << "over the rocket";
        EXPECT_EQ(mapPixel(rocket.x + 1.8f, rocket.y + 2.0f) == green, c.launched) << "beside it";
        puff.birthTime = -10000.0f;
    }
}

// A puff grows from one tile across (two tiles per second), drifts with its speed, and is gone at
// 2.5 s.
TEST_F(EffectsTest, SmokePuffGrowsAndDrifts) {
    solid(game->smokeTexture, 0, 255, 0);
    step(0.002f);
    coolMap();
    game->rocketLaunched = true;
    game->rocketSprite.position = {30.0f, 30.0f, 0.0f}; // out of sight
    const Rgb green = {0, 255, 0};
    struct Case {
        float age;
        float halfSize; // tiles from the centre to the edge
        bool drawn;
    } const cases[] = {{0.0f, 0.5f, true}, {1.0f, 1.5f, true}, {1.4f, 1.9f, true}, {2.5f, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "age " << c.age);
        game->smokePuffs[2] = {{6.0f, 4.0f}, {1.0f, 0.0f}, 0.0f, game->gameTime - c.age};
        drawOnly();
        const float x = 6.0f + c.age; // drifted one tile per second
        EXPECT_EQ(mapPixel(x, 4.0f) == green, c.drawn);
        if (!c.drawn)
            continue;
        EXPECT_EQ(mapPixel(x + c.halfSize - 0.1f, 4.0f), green);
        EXPECT_NE(mapPixel(x + c.halfSize + 0.1f, 4.0f), green);
    }
}

// A burning cell's flame advances at twelve frames per second and wraps from 3 to 0, never showing a
// fourth frame; hidden or cold cells keep their phase.
TEST_F(EffectsTest, FirePhasesAdvanceWhileVisibleAndBurning) {
    const Rgb frames[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; i++)
        solid(game->fireTextures[i], frames[i].r, frames[i].g, frames[i].b);
    step(0.002f);
    coolMap();
    const unsigned burning = at(3, 3), cold = at(4, 3);
    game->temperatures[burning] = 1500;
    struct Case {
        float phase, seconds;
        float after;
        int frame;
    } const cases[] = {
        {0.0f, 1.0f / 70.0f, 12.0f / 70.0f, 0},
        {0.95f, 1.0f / 70.0f, 0.95f + 12.0f / 70.0f, 1},
        {2.95f, 1.0f / 70.0f, 0.0f, 0},
        {2.5f, 0.0f, 2.5f, 2},
        {1.0f, 0.5f, 0.0f, 0}, // a long frame wraps to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phase << " + " << c.seconds << " s");
        game->fireAnimationPhases[burning] = c.phase;
        game->fireAnimationPhases[cold] = c.phase;
        game->frameDuration = c.seconds;
        drawOnly();
        EXPECT_FLOAT_EQ(game->fireAnimationPhases[burning], c.after);
        EXPECT_FLOAT_EQ(game->fireAnimationPhases[cold], c.phase);
        EXPECT_EQ(mapPixel(3.0f, 3.0f), frames[c.frame]);
    }
}

// The rocket stands on the pad: 3 tiles wide and about 4.67 high from its foot.
TEST_F(EffectsTest, RocketStandsOnItsFoot) {
    solid(game->rocketTexture, 255, 0, 0);
    step(0.002f);
    const vec3f foot = game->rocketSprite.position;
    drawOnly();
    const Rgb red = {255, 0, 0};
    EXPECT_EQ(mapPixel(foot.x - 1.4f, foot.y + 0.1f), red);
    EXPECT_EQ(mapPixel(foot.x + 1.4f, foot.y + 4.5f), red);
    EXPECT_NE(mapPixel(foot.x + 1.6f, foot.y + 2.0f), red);
    EXPECT_NE(mapPixel(foot.x, foot.y - 0.1f), red);
}
