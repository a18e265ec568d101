// The pointer shows the cursor of the tool in use: after start-up, after every turn of the wheel and
// after a new game, which goes back to the water bomber. The game sets it only when the tool changes,
// so each of these changes must reach the window.
#include "engine/platform/KeyState.h"
#include "tests/view/ViewFixture.h"

class ToolCursorTest : public ViewTest {
protected:
    void wheel(int up, int down) {
        inputManager.incoming.wheelUpCount = (int16_t)up;
        inputManager.incoming.wheelDownCount = (int16_t)down;
        step();
    }
};

TEST_F(ToolCursorTest, PointerFollowsTheTool) {
    for (SDL_Cursor* cursor : game->cursors)
        ASSERT_NE(cursor, nullptr) << "the built data set has every cursor";
    EXPECT_EQ(SDL_GetCursor(), game->cursors[0]) << "water bomber at start-up";
    struct Case {
        int up, down, tool;
    } const cases[] = {{1, 0, 1}, {0, 0, 1}, {1, 0, 2}, {0, 1, 1}, {0, 2, 2}, {3, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.up << " up, " << c.down << " down");
        wheel(c.up, c.down);
        ASSERT_EQ(game->tool, c.tool);
        EXPECT_EQ(SDL_GetCursor(), game->cursors[c.tool]);
    }
    setKeyDown(Key::Space, true);
    step();
    setKeyDown(Key::Space, false);
    step();
    EXPECT_EQ(game->tool, 0);
    EXPECT_EQ(SDL_GetCursor(), game->cursors[0]) << "a new game takes the water bomber again";
}
