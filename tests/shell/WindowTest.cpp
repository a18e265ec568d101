// The window in a real X display (Xvfb): events as SDL delivers them reach the input state.
#include "engine/platform/KeyState.h"
#include "engine/shell/InputManager.h"
#include "engine/shell/glwindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Pushes hand-made SDL events into the queue of a real 1280 x 720 window and checks what the
// window's handling of them leaves in its own fields and in the global inputManager. The small
// builders fill in an event, send queues it and has the window process it at once, so each
// expectation can follow directly. Input state outlives a single test, which is why SetUp resets
// it before the window exists.
class WindowTest : public ::testing::Test {
protected:
    GLWindow window;

    void SetUp() override {
        inputManager = InputManager();
        releaseAllKeys();
        ASSERT_TRUE(window.create(1280, 720, 32, GLWindow::Windowed)) << SDL_GetError();
        // Drains what creating the window queued, so a test starts from a settled state and its
        // first send handles little but its own event.
        window.processEvents();
    }
    void TearDown() override {
        // The handle is read again on the next line, so destroy has to leave it in place.
        window.destroy();
        SDL_DestroyWindow(window.windowHandle);
    }

    // SDL copies the event into its queue, so passing the address of the parameter is enough. A
    // result of 1 means queued; 0 means an event filter dropped it. A failed ASSERT here leaves
    // only this helper, and the test goes on.
    void send(SDL_Event event) {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        window.processEvents();
    }
    SDL_Event windowEvent(Uint8 what) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window.windowHandle);
        e.window.event = what;
        return e;
    }
    SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
        SDL_Event e = {};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window.windowHandle);
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event wheel(int y) {
        SDL_Event e = {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        return e;
    }
    // Only the key code is set; the scancode stays 0, so these tests reach handling that goes by
    // key code.
    SDL_Event key(Uint32 type, SDL_Keycode code, bool repeat = false) {
        SDL_Event e = {};
        e.type = type;
        e.key.keysym.sym = code;
        e.key.repeat = repeat;
        return e;
    }
};

TEST_F(WindowTest, CreationMakesAContextAndRuns) {
    EXPECT_TRUE(window.isRunning());
    EXPECT_TRUE(window.active);
    EXPECT_NE(window.glContext, nullptr);
    EXPECT_EQ(window.clientRect.right, 1280);
    EXPECT_EQ(window.clientRect.bottom, 720);
}

TEST_F(WindowTest, MouseYIsMeasuredUpwardsFromBelowTheClientArea) {
    struct Case {
        int x, y;
        // Expected y is 721 - y for a height of 720: the top row 0 gives 721, the bottom row 719
        // gives 2, and 360 gives 361.
        float expectedX, expectedY;
    } cases[] = {{0, 0, 0, 721}, {0, 719, 0, 2}, {1279, 360, 1279, 361}};
    for (const Case& c : cases) {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = c.x;
        e.motion.y = c.y;
        send(e);
        EXPECT_EQ(inputManager.incoming.mousePosition.x, c.expectedX);
        EXPECT_EQ(inputManager.incoming.mousePosition.y, c.expectedY);
    }
}

TEST_F(WindowTest, ButtonsAreHeldBetweenPressAndRelease) {
    send(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    EXPECT_TRUE(inputManager.incoming.mouseLeft);
    EXPECT_EQ(inputManager.incoming.mousePosition.x, 10);
    // 721 - 20: a press carries its position by the same rule as a motion.
    EXPECT_EQ(inputManager.incoming.mousePosition.y, 701);
    send(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20));
    EXPECT_TRUE(inputManager.incoming.mouseRight);
    send(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20));
    EXPECT_FALSE(inputManager.incoming.mouseLeft);
    EXPECT_TRUE(inputManager.incoming.mouseRight);
    send(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 20));
    EXPECT_FALSE(inputManager.incoming.mouseRight);
}

TEST_F(WindowTest, OneWheelCountPerEventWhateverItsSize) {
    send(wheel(1));
    send(wheel(2));
    send(wheel(-1));
    send(wheel(0));
    // The sizes 1 and 2 add one count each, not three together; the 0 adds to neither side.
    EXPECT_EQ(inputManager.incoming.wheelUpCount, 2);
    EXPECT_EQ(inputManager.incoming.wheelDownCount, 1);
}

TEST_F(WindowTest, EscapeTogglesActiveIncludingRepeats) {
    send(key(SDL_KEYDOWN, SDLK_ESCAPE));
    EXPECT_FALSE(window.active);
    send(key(SDL_KEYDOWN, SDLK_ESCAPE, true));
    EXPECT_TRUE(window.active);
    send(key(SDL_KEYUP, SDLK_ESCAPE));
    EXPECT_TRUE(window.active);
}

// Pushed events do not change SDL's own keyboard state, so what pollAll sees comes from the
// window's handling of them.
TEST_F(WindowTest, PolledKeysFollowPressAndRelease) {
    send(key(SDL_KEYDOWN, SDLK_SPACE));
    send(key(SDL_KEYDOWN, SDLK_LEFT));
    inputManager.pollAll();
    EXPECT_TRUE(inputManager.buttonA());
    EXPECT_EQ(inputManager.dPad()[0], -1);
    clearKeyTaps(); // as the frame loop does once the frame has read the keys
    send(key(SDL_KEYUP, SDLK_SPACE));
    inputManager.pollAll();
    EXPECT_FALSE(inputManager.buttonA());
}

// The events are only announced: the SDL window itself is never minimised and keeps its 1280 x
// 720.
TEST_F(WindowTest, MinimiseGivesAZeroClientAreaAndRestoreTheRealOne) {
    send(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_EQ(window.clientRect.right, 0);
    EXPECT_EQ(window.clientRect.bottom, 0);
    send(windowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_EQ(window.clientRect.right, 1280);
    EXPECT_EQ(window.clientRect.bottom, 720);
}

TEST_F(WindowTest, CloseStopsRunning) {
    send(windowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_FALSE(window.isRunning());
}

} // namespace
