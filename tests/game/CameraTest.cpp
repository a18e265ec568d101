/*
 * Checks how the game fits its view to the window and converts between pixels and cells. Each test
 * sets a window size with resize(), then runs frame(), which polls the mouse in prepare() and
 * refits the view. The expected sizes follow from a view 21 tiles wide at 16:9, so 21 x 9 / 16 =
 * 11.8125 tiles high.
 */
#include "tests/game/InputHarness.h"

#include <cmath>

// The spare space of a window that isn't 16:9 is split evenly. At 2560 x 1080 the window shows
// 11.8125 x 2560 / 1080 = 28 tiles across, 7 more than the view, so the offset is 3.5.
TEST_F(PlayerTest, ViewFitsSixteenByNineIntoAnyWindow) {
    struct Case {
        int width, height;
        float visibleWidth, visibleHeight, offsetX, offsetY, viewWidth, viewHeight;
    } const cases[] = {
        {1280, 720, 21.0f, 11.8125f, 0.0f, 0.0f, 1280.0f, 720.0f},
        {2560, 1080, 28.0f, 11.8125f, 3.5f, 0.0f, 1920.0f, 1080.0f},
        {1280, 1024, 21.0f, 16.8f, 0.0f, 2.49375f, 1280.0f, 720.0f},
        {1920, 800, 11.8125f * 2.4f, 11.8125f, (11.8125f * 2.4f - 21.0f) * 0.5f, 0.0f, 800.0f * 16.0f / 9.0f, 800.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        resize(c.width, c.height);
        frame();
        EXPECT_NEAR(game->visibleWidth, c.visibleWidth, 1e-4f);
        EXPECT_NEAR(game->visibleHeight, c.visibleHeight, 1e-4f);
        EXPECT_NEAR(game->viewOffset.x, c.offsetX, 1e-4f);
        EXPECT_NEAR(game->viewOffset.y, c.offsetY, 1e-4f);
        EXPECT_NEAR(game->viewWidth, c.viewWidth, 1e-2f);
        EXPECT_NEAR(game->viewHeight, c.viewHeight, 1e-2f);
        // The window's lower-left corner shows the map point camera target - offset: its clip
        // coordinates are (-1, -1).
        const float* mv = game->mapWorld.getMVMat();
        const float* pr = game->mapWorld.getProjMat();
        const float px = -0.5f - c.offsetX, py = -0.5f - c.offsetY;
        // The matrices are column-major, with the translation in elements 12 and 13.
        const float vx = mv[0] * px + mv[4] * py + mv[12], vy = mv[1] * px + mv[5] * py + mv[13];
        EXPECT_NEAR(pr[0] * vx + pr[12], -1.0f, 1e-4f);
        EXPECT_NEAR(pr[5] * vy + pr[13], -1.0f, 1e-4f);
    }
}

TEST_F(PlayerTest, CameraStaysPinnedOnTheBuiltInMap) {
    struct Case {
        Key key;
        vec2i mouse;
    } const cases[] = {
        {Key::Right, {640, 300}}, {Key::Left, {640, 300}},  {Key::Up, {640, 300}},
        {Key::Down, {640, 300}},  {Key::Count, {0, 300}},   {Key::Count, {1279, 300}},
        {Key::Count, {640, 0}},   {Key::Count, {640, 719}}, {Key::Right, {1279, 719}},
    };
    for (const Case& c : cases) {
        // Key::Count stands for no key, so those cases test the mouse at a window edge alone.
        if (c.key != Key::Count)
            key(c.key, true);
        pointAtPixel(c.mouse);
        frames(30);
        releaseAllKeys();
        EXPECT_FLOAT_EQ(game->cameraTarget.x, -0.5f);
        EXPECT_FLOAT_EQ(game->cameraTarget.y, -0.5f);
        EXPECT_FLOAT_EQ(game->cameraEye.x, -0.5f);
        EXPECT_FLOAT_EQ(game->cameraEye.z, 22.0f);
    }
}

TEST_F(PlayerTest, PixelsAndCellsConvertBothWays) {
    frame();
    struct Case {
        vec2i pixel, cell;
    } const cases[] = {
        {{0, 0}, {0, 0}},      {{60, 60}, {0, 0}},      {{61, 61}, {1, 1}},
        {{883, 152}, {14, 2}}, {{-60, -60}, {0, 0}}, // up to a tile outside the map still truncates to 0
        {{-61, 100}, {-1, 1}}, {{1279, 650}, {20, 10}},
    };
    // A tile is 1280 / 21 = 60.95 pixels wide, so pixel 60 is still in cell 0 and 61 is in cell 1.
    // Nothing is clamped to the map: pixel row 650 gives row 10, one above the top row.
    for (const Case& c : cases) {
        const vec2i cell = game->pixelPositionToTile(c.pixel);
        EXPECT_EQ(cell.x, c.cell.x) << c.pixel.x << ", " << c.pixel.y;
        EXPECT_EQ(cell.y, c.cell.y) << c.pixel.x << ", " << c.pixel.y;
    }
    const vec2i pad = game->tileCenterToPixelPosition({14, 2});
    EXPECT_EQ(pad.x, 883);
    EXPECT_EQ(pad.y, 152);

    resize(2560, 1080);
    frame();
    EXPECT_EQ(game->pixelPositionToTile({0, 0}).x, -3) << "3.5 tiles of letterbox to the left";
}

TEST_F(PlayerTest, VisibleRangeIsTheWholeMap) {
    frame();
    const Cendrak::VisibleRange r = game->computeVisibleRange();
    EXPECT_EQ(r.columnStart, 0);
    EXPECT_EQ(r.columnEnd, 21);
    EXPECT_EQ(r.rowStart, 0);
    // The view is 11.8125 tiles high, but the range stops at the map's 10 rows.
    EXPECT_EQ(r.rowEnd, 10);
}

TEST_F(PlayerTest, MinimisedWindowKeepsTheLastViewAndIgnoresTheMouse) {
    frame();
    resize(0, 0);
    pointAt({4, 4});
    frames(3);
    EXPECT_FLOAT_EQ(game->visibleWidth, 21.0f);
    EXPECT_FLOAT_EQ(game->visibleHeight, 11.8125f);
    EXPECT_TRUE(std::isfinite(game->viewOffset.x) && std::isfinite(game->viewOffset.y));
    for (int i = 0; i < 16; i++)
        EXPECT_TRUE(std::isfinite(game->mapWorld.getProjMat()[i]) && std::isfinite(game->mapWorld.getMVMat()[i]));
    EXPECT_EQ(game->hoveredCellIndex, -1);
    leftButton(true);
    EXPECT_EQ(game->pressedCellIndex, -1);
    leftButton(false);

    // The mouse isn't moved again, so the pixel set while minimised must have been worked out from
    // the kept view.
    resize(1280, 720);
    frame();
    EXPECT_EQ(game->hoveredCellIndex, (int)at(4, 4));
}
