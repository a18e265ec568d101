// Keys as the game reads them once per frame: a tap between two frames is seen once, a held key
// for as long as it is held.
#include "engine/platform/KeyState.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// The key state sits behind free functions, outside the fixture object, so it would outlive a
// test. Releasing everything before and after each test keeps a key left held here from reaching
// the next test in the same process.
class KeyStateTest : public ::testing::Test {
protected:
    void SetUp() override { releaseAllKeys(); }
    void TearDown() override { releaseAllKeys(); }
    // What the frame loop does after the game has read the keys.
    void endFrame() { clearKeyTaps(); }
};

TEST_F(KeyStateTest, ATapBetweenTwoFramesReadsAsDownForOneFrame) {
    setKeyDown(Key::Space, true);
    // No read happens before this release, so the key is already up when it is first read: only a
    // remembered press can make the next check true.
    setKeyDown(Key::Space, false);
    EXPECT_TRUE(isKeyDown(Key::Space));
    EXPECT_TRUE(isKeyDown(Key::Space)) << "reading does not consume the tap";
    endFrame();
    EXPECT_FALSE(isKeyDown(Key::Space));
    EXPECT_FALSE(isKeyDown(Key::Escape)) << "a tap latches its own key only";
}

TEST_F(KeyStateTest, AHeldKeyStaysDownAcrossFramesUntilReleased) {
    setKeyDown(Key::Left, true);
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_TRUE(isKeyDown(Key::Left)) << frame;
        // Ending the frame drops remembered presses, so from the second pass on the key reads as
        // down only because it is still held.
        endFrame();
    }
    setKeyDown(Key::Left, false);
    endFrame();
    EXPECT_FALSE(isKeyDown(Key::Left));
}

TEST_F(KeyStateTest, AReleaseAndPressWithinAFrameKeepsTheKeyDown) {
    setKeyDown(Key::M, true);
    endFrame();
    setKeyDown(Key::M, false);
    setKeyDown(Key::M, true);
    // After this the taps are gone, so the last check passes only if the second press restored the
    // held state.
    endFrame();
    EXPECT_TRUE(isKeyDown(Key::M));
}

TEST_F(KeyStateTest, ReleasingAllKeysForgetsHeldKeysAndTaps) {
    setKeyDown(Key::Up, true);
    setKeyDown(Key::F1, true);
    // Up stays held while F1 leaves only a tap, so one call has to clear both kinds of state.
    setKeyDown(Key::F1, false);
    releaseAllKeys();
    EXPECT_FALSE(isKeyDown(Key::Up));
    EXPECT_FALSE(isKeyDown(Key::F1));
}

TEST_F(KeyStateTest, KeysOutsideTheTableAreIgnored) {
    // Count is one past the last key, and also what keyFromSdlKeycode gives for an unmapped code,
    // so a press of it must not touch a real key's entry.
    setKeyDown(Key::Count, true);
    EXPECT_FALSE(isKeyDown(Key::Count));
    for (int k = 0; k < int(Key::Count); k++)
        EXPECT_FALSE(isKeyDown(Key(k))) << k;
}

struct KeycodeCase {
    SDL_Keycode code;
    Key key;
};

TEST(KeyFromSdlKeycode, MapsMainAndKeypadKeysAlike) {
    const KeycodeCase cases[] = {
        {SDLK_SPACE, Key::Space},
        {SDLK_ESCAPE, Key::Escape},
        {SDLK_F1, Key::F1},
        {SDLK_h, Key::H},
        {SDLK_m, Key::M},
        {SDLK_1, Key::Digit1},
        {SDLK_2, Key::Digit2},
        {SDLK_3, Key::Digit3},
        {SDLK_KP_1, Key::Digit1},
        {SDLK_KP_2, Key::Digit2},
        {SDLK_KP_3, Key::Digit3},
        {SDLK_MINUS, Key::Minus},
        {SDLK_KP_MINUS, Key::Minus},
        {SDLK_PLUS, Key::Plus},
        {SDLK_EQUALS, Key::Plus},
        {SDLK_KP_PLUS, Key::Plus},
        {SDLK_LEFT, Key::Left},
        {SDLK_a, Key::Count},
        {SDLK_4, Key::Count},
        {SDLK_KP_4, Key::Count},
        {SDLK_F11, Key::Count},
    };
    for (const KeycodeCase& c : cases)
        EXPECT_EQ(keyFromSdlKeycode(c.code), c.key) << SDL_GetKeyName(c.code);
}

} // namespace
