/*
 * Checks how held keys, key taps and mouse input turn into the state a game reads. Keys go through
 * key state shared by the whole process, while mouse buttons, position and wheel counts are
 * written straight into `incoming`. Either way `pollAll` has to run before the getters show the
 * change, so each test sets input, polls, then reads.
 */
#include "engine/platform/KeyState.h"
#include "engine/shell/InputManager.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

class InputManagerTest : public ::testing::Test {
protected:
    InputManager input;
    // The key state outlives the fixture's `input`, so it is cleared on both sides of a test; a
    // key left down would press buttons in the next one.
    void SetUp() override { releaseAllKeys(); }
    void TearDown() override { releaseAllKeys(); }
    // Only adds keys: those already down stay down, so a caller wanting exactly this set releases
    // all first.
    void hold(std::initializer_list<Key> keys) {
        for (Key key : keys)
            setKeyDown(key, true);
    }
};

struct StickCase {
    const char* name;
    std::initializer_list<Key> held;
    float x, y;
};

TEST_F(InputManagerTest, ArrowKeysDriveBothSticksAndThePad) {
    const StickCase cases[] = {
        {"none", {}, 0, 0},
        {"left", {Key::Left}, -1, 0},
        {"right", {Key::Right}, 1, 0},
        {"left wins over right", {Key::Left, Key::Right}, -1, 0},
        {"up", {Key::Up}, 0, 1},
        {"down", {Key::Down}, 0, -1},
        {"up wins over down", {Key::Up, Key::Down}, 0, 1},
        {"diagonal", {Key::Right, Key::Down}, 1, -1},
    };
    for (const StickCase& c : cases) {
        releaseAllKeys();
        hold(c.held);
        input.pollAll();
        for (const float* v : {input.dPad(), input.leftStick(), input.rightStick()}) {
            EXPECT_EQ(v[0], c.x) << c.name;
            EXPECT_EQ(v[1], c.y) << c.name;
        }
    }
}

TEST_F(InputManagerTest, KeysMapOntoButtonsAndXYStayFalse) {
    hold({Key::Space, Key::LeftControl, Key::F1, Key::F2, Key::F3, Key::F4});
    input.pollAll();
    EXPECT_TRUE(input.buttonA());
    EXPECT_TRUE(input.buttonB());
    EXPECT_TRUE(input.buttonL1());
    EXPECT_TRUE(input.buttonR1());
    EXPECT_TRUE(input.buttonL3());
    EXPECT_TRUE(input.buttonR3());
    EXPECT_FALSE(input.buttonX());
    EXPECT_FALSE(input.buttonY());

    releaseAllKeys();
    input.pollAll();
    EXPECT_FALSE(input.buttonA());
    EXPECT_FALSE(input.buttonR3());
}

TEST_F(InputManagerTest, AKeyTappedBetweenPollsPressesItsButtonForOnePoll) {
    setKeyDown(Key::Space, true);
    setKeyDown(Key::Space, false);
    input.pollAll();
    EXPECT_TRUE(input.buttonA());
    // The key was already up at the first poll, so the press came from the recorded tap, which is
    // dropped here before polling again.
    clearKeyTaps();
    input.pollAll();
    EXPECT_FALSE(input.buttonA());
}

TEST_F(InputManagerTest, WheelNotchesArePoppedOnceAndUnpoppedOnesAreDropped) {
    input.incoming.wheelUpCount = 2;
    input.incoming.wheelDownCount = 1;
    input.pollAll();
    EXPECT_EQ(input.incoming.wheelUpCount, 0);
    EXPECT_TRUE(input.popMouseWheelUp());
    EXPECT_TRUE(input.popMouseWheelUp());
    EXPECT_FALSE(input.popMouseWheelUp());

    // The down notch was not popped before the next poll: replaced, not added to.
    input.incoming.wheelDownCount = 1;
    // One down notch is left from the first poll and one is new: adding them would give 2, and the
    // second pop below would succeed.
    input.pollAll();
    EXPECT_TRUE(input.popMouseWheelDown());
    EXPECT_FALSE(input.popMouseWheelDown());
}

TEST_F(InputManagerTest, CurrentChangesOnlyAtPoll) {
    input.incoming.mouseLeft = true;
    input.incoming.mousePosition = {100, 200};
    EXPECT_FALSE(input.mouseLeft());
    input.pollAll();
    EXPECT_TRUE(input.mouseLeft());
    EXPECT_EQ(input.mousePosition()[0], 100);
    EXPECT_EQ(input.mousePosition()[1], 200);

    // A click that starts and ends between two polls is never seen as held.
    input.incoming.mouseRight = true;
    input.incoming.mouseRight = false;
    input.pollAll();
    EXPECT_FALSE(input.mouseRight());
}

} // namespace
