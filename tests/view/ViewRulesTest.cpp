// The numbers behind the picture that need no window: the 16:9 view and font size for a window size,
// the interface space over that view, preview facings, smoke fading, the engine volume by distance
// and the burning frames.
#include "game/Cendrak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

TEST(ViewRules, SixteenByNineViewAndMessageFontFollowTheWindow) {
    struct Case {
        float width, height;
        float viewWidth, viewHeight;
        int fontSize;
    } const cases[] = {
        {1920, 800, 800 * 1.7777778f, 800, 40}, // wider: the height decides
        {1280, 1024, 1280, 720, 36},            // narrower: the width decides
        {1280, 720, 1280, 720, 36},
        {1920, 1080, 1920, 1080, 54},
        {2000, 720, 1280, 720, 36},
        {30, 15, 26.666668f, 15, 0}, // below 20 pixels of view height the font has size 0
    };
    auto game = std::make_unique<Cendrak>();
    game->messageFont.heightDivisor = 20.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        game->windowWidth = c.width;
        game->windowHeight = c.height;
        game->onResizeBeforeFirstFrame();
        EXPECT_FLOAT_EQ(game->viewWidth, c.viewWidth);
        EXPECT_FLOAT_EQ(game->viewHeight, c.viewHeight);
        EXPECT_EQ(game->messageFont.pixelSize, c.fontSize);
    }
    // A minimised window keeps the last view rather than dividing by zero.
    game->windowWidth = game->windowHeight = 0;
    game->onResizeBeforeFirstFrame();
    EXPECT_FLOAT_EQ(game->viewHeight, 15.0f);
}

// The interface's 1280 x 720 units cover the 16:9 view. At 16:9 sizes the projection is bit for bit
// the plain 0..1280 x 0..720 one, so those pictures stay the same to the pixel; in other shapes the
// interface's corners land on the view's corners, letterbox bars outside.
TEST(ViewRules, InterfaceSpaceCoversTheSixteenByNineView) {
    World plain = {};
    plain.loadIdentityProjection();
    plain.orthographicProjection(0.0f, 1280.0f, 0.0f, 720.0f, -2.0f, 10.0f);
    struct Case {
        float width, height;
        float left, bottom, right, top; // the view in window pixels
    } const cases[] = {
        {1280, 720, 0, 0, 1280, 720},    {1920, 1080, 0, 0, 1920, 1080}, {640, 360, 0, 0, 640, 360},
        {3840, 2160, 0, 0, 3840, 2160},  {1024, 576, 0, 0, 1024, 576},   {1440, 900, 0, 45, 1440, 855},
        {1280, 1024, 0, 152, 1280, 872}, {2000, 720, 360, 0, 1640, 720}, {900, 1200, 0, 346.875f, 900, 853.125f},
    };
    auto game = std::make_unique<Cendrak>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        game->windowWidth = c.width;
        game->windowHeight = c.height;
        game->updateCamera(0.0f);
        const float* m = game->uiWorld.getProjMat();
        if (c.left == 0 && c.bottom == 0) {
            for (int i = 0; i < 16; i++)
                EXPECT_EQ(m[i], plain.getProjMat()[i]) << "element " << i;
        }
        // Interface x and y to window pixels through normalised device coordinates.
        auto pixelX = [&](float x) { return (m[0] * x + m[12] + 1.0f) * 0.5f * c.width; };
        auto pixelY = [&](float y) { return (m[5] * y + m[13] + 1.0f) * 0.5f * c.height; };
        EXPECT_NEAR(pixelX(0.0f), c.left, 0.01f);
        EXPECT_NEAR(pixelX(1280.0f), c.right, 0.01f);
        EXPECT_NEAR(pixelY(0.0f), c.bottom, 0.01f);
        EXPECT_NEAR(pixelY(720.0f), c.top, 0.01f);
    }
}

TEST(ViewRules, PreviewFacing) {
    struct Case {
        float dx, dy;
        unsigned image;    // 0 left, 1 right, 2 up, 3 down
        float turnDegrees; // of the up image, counter-clockwise
    } const cases[] = {
        {-10, 0, 0, 0}, {10, 1, 1, 0},  {0, -5, 3, 0},
        {1, -10, 3, 0}, {0, 10, 2, 0},  {-1, 20, 2, 0},
        {1, 1, 2, -45}, {-1, 1, 2, 45}, {-1, -0.5f, 2, 180 - 63.434948f}, // 0.894 is not beyond 0.9
        {0, 0, 2, 0},                                                     // no direction: a fixed facing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.dx << ", " << c.dy << ")");
        Quaternion rotation = {1, 2, 3, 4};
        EXPECT_EQ(Cendrak::previewImage(c.dx, c.dy, rotation), c.image);
        EXPECT_NEAR(rotation.x, 0.0f, 1e-6f);
        EXPECT_NEAR(rotation.y, 0.0f, 1e-6f);
        const float degrees = 2.0f * std::atan2(rotation.z, rotation.w) * 57.29578f;
        EXPECT_NEAR(degrees, c.turnDegrees, 0.01f);
    }
}

TEST(ViewRules, SmokeFadesOverItsLastSecond) {
    struct Case {
        float age, alpha;
    } const cases[] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {2.0f, 0.5f},
                       {2.4f, 0.1f}, {2.5f, 0.0f}, {3.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(Cendrak::smokePuffAlpha(c.age), c.alpha, 1e-5f) << c.age;
}

// The camera of the built-in map shows the view centre at (10, 5.40625).
TEST(ViewRules, EngineVolumeByDistanceToTheViewCentre) {
    auto game = std::make_unique<Cendrak>();
    game->cameraTarget = {-0.5f, -0.5f, 0.0f};
    struct Case {
        vec2f position;
        float volume;
    } const cases[] = {
        {{10.0f, 5.40625f}, 0.7f},              // at the centre: the loudest
        {{10.0f + 12.047149f, 5.40625f}, 0.2f}, // at the corner's distance: a fifth
        {{10.0f, 5.40625f + 3.0f}, 0.7f},       // near: capped
        {{110.0f, 5.40625f}, 0.05f},            // far: the floor
    };
    for (const Case& c : cases)
        EXPECT_NEAR(game->planeVolume(c.position), c.volume, 1e-5f) << c.position.x << ", " << c.position.y;
}

TEST(ViewRules, WaterBomberImageAndPosition) {
    EXPECT_EQ(Cendrak::canadairImage({0, 1}), 2u);
    EXPECT_EQ(Cendrak::canadairImage({-1, 0}), 0u);
    EXPECT_EQ(Cendrak::canadairImage({1, 0}), 1u);
    EXPECT_EQ(Cendrak::canadairImage({0, -1}), 3u);

    auto game = std::make_unique<Cendrak>();
    Canadair canadair = {};
    canadair.cell = {4, 7};
    canadair.direction = {0, -1};
    canadair.stepCounter = 14; // half-way to the next cell
    game->stepRemainder = 0.0f;
    EXPECT_FLOAT_EQ(game->canadairPosition(canadair).y, 6.5f);
    EXPECT_FLOAT_EQ(game->canadairPosition(canadair).x, 4.0f);
}

TEST(ViewRules, BurningFramesAndPhase) {
    struct Case {
        int kind, frame;
        unsigned texture;
    } const cases[] = {{0, 0, 0}, {0, 2, 2}, {1, 0, 3}, {1, 2, 5}, {2, 1, 1}, {7, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Cendrak::burningFrame(c.kind, c.frame), c.texture) << c.kind << ", " << c.frame;

    Cendrak::burningBonhommeIndex = 2.95f;
    EXPECT_EQ(Cendrak::advanceBurningPhase(1.0f / 70.0f), 0) << "3.12 wraps to 0";
    EXPECT_EQ(Cendrak::burningBonhommeIndex, 0.0f);
    EXPECT_EQ(Cendrak::advanceBurningPhase(0.1f), 1);
    EXPECT_EQ(Cendrak::advanceBurningPhase(0.0f), 1) << "no time, no change";
}

TEST(ViewRules, GaugeWidth) {
    struct Case {
        unsigned water, refill;
        float width;
    } const cases[] = {{4, 0, 200}, {4, 100, 220}, {0, 125, 25}, {0, 0, 0}, {3, 249, 199.8f}};
    for (const Case& c : cases) {
        Canadair canadair = {};
        canadair.water = c.water;
        canadair.refillCounter = c.refill;
        EXPECT_NEAR(Cendrak::gaugeWidth(canadair), c.width, 1e-3f) << c.water << " + " << c.refill;
    }
}
