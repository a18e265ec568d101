// Choosing a tool without the wheel: keys 1, 2, 3 and a click on a tool in the band above the map.
#include "tests/game/InputHarness.h"

namespace {

class ToolChoiceTest : public PlayerTest {
protected:
    void tap(Key k) {
        key(k, true);
        frame();
        key(k, false);
        frame();
    }
    // A press and release at an interface point of the 1280 x 720 window (pixels and units agree).
    void clickAt(int x, int y) {
        pointAtPixel({x, y});
        leftButton(true);
        leftButton(false);
    }
};

} // namespace

TEST_F(ToolChoiceTest, DigitKeysChooseTheTool) {
    struct Case {
        Key key;
        int tool;
    } const cases[] = {{Key::Digit3, 2}, {Key::Digit1, 0}, {Key::Digit2, 1}, {Key::Digit2, 1}, {Key::Digit3, 2}};
    for (const Case& c : cases) {
        tap(c.key);
        EXPECT_EQ(game->tool, c.tool) << "key for tool " << c.tool;
        EXPECT_EQ(game->cursorTool, c.tool) << "the cursor follows in the same frame";
    }
}

TEST_F(ToolChoiceTest, AHeldDigitChoosesOnceSoTheWheelStillWorks) {
    key(Key::Digit2, true);
    frame();
    wheel(1, 0);
    frames(5);
    EXPECT_EQ(game->tool, 2) << "held 2 does not take the tool back";
}

TEST_F(ToolChoiceTest, AClickOnAToolInTheBandChoosesItAndTouchesNothingElse) {
    struct Case {
        int x, y;
        int tool; // expected after the click, from tool 0
    } const cases[] = {
        {720, 665, 2},  // the axe's square, centre
        {665, 695, 1},  // the spray's, near a corner
        {560, 665, 0},  // the bomber's
        {640, 615, 0},  // below the squares, above the map
        {1000, 665, 0}, // right of the squares
    };
    for (const Case& c : cases) {
        chooseTool(0);
        const unsigned flying = game->canadairs[0].flying + game->canadairs[1].flying;
        clickAt(c.x, c.y);
        EXPECT_EQ(game->tool, c.tool) << c.x << ", " << c.y;
        EXPECT_EQ(game->canadairs[0].flying + game->canadairs[1].flying, flying) << "no bomber sent";
        EXPECT_EQ(game->pressedCellIndex, -1);
    }
}

TEST_F(ToolChoiceTest, TheBandFollowsTheViewInAWideWindow) {
    resize(1920, 720); // 16:9 view 1280 wide, 320-pixel bars each side
    frame();
    clickAt(320 + 720, 665);
    EXPECT_EQ(game->tool, 2);
    clickAt(720, 665); // where the axe would be without the bar: the bomber's square is at 880
    EXPECT_EQ(game->tool, 2);
}
