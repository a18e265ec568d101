// F11 and Alt+Enter under a real window manager (openbox) in a private Xvfb: the window covers the
// whole screen without a mode change, and comes back to its size and position. Keys are typed with
// xdotool, so they reach the window through the X server as a player's would.
#include "engine/shell/glwindow.h"
#include "tests/support/PrivateXServer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int screenWidth = 1600, screenHeight = 900; // not 16:9, so the full-screen picture letterboxes

bool runs(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Geometry {
    int x, y, width, height;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << " x " << g.height << " at " << g.x << ", " << g.y;
}

class FullScreenTest : public ::testing::Test {
protected:
    PrivateXServer x;
    GLWindow window;

    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "xdotool"})
            if (!runs(std::string("command -v ") + tool))
                GTEST_SKIP() << tool << " is missing (scripts/deps installs it)";
        const std::string failure = x.start(screenWidth, screenHeight);
        ASSERT_TRUE(failure.empty()) << failure;
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_TRUE(window.create(1280, 720, 32, GLWindow::Windowed)) << SDL_GetError();
        // Managed once openbox has put its frame around the window.
        ASSERT_TRUE(waitFor([&] {
            int top = 0;
            return SDL_GetWindowBordersSize(window.windowHandle, &top, nullptr, nullptr, nullptr) == 0 && top > 0;
        })) << "openbox does not manage the window";
    }

    void TearDown() override {
        if (window.windowHandle) {
            window.destroy();
            SDL_DestroyWindow(window.windowHandle);
        }
        x.stop();
    }

    // Pumps the window's events until the condition holds, for up to ten seconds.
    template <class Condition> bool waitFor(Condition condition) {
        for (int i = 0; i < 200; i++) {
            window.processEvents();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    Geometry geometry() {
        Geometry g = {};
        SDL_GetWindowPosition(window.windowHandle, &g.x, &g.y);
        SDL_GetWindowSize(window.windowHandle, &g.width, &g.height);
        return g;
    }

    void type(const char* keys) { ASSERT_TRUE(runs(std::string("xdotool key --clearmodifiers ") + keys)); }
};

TEST_F(FullScreenTest, KeysToggleABorderlessScreenAndBack) {
    SDL_DisplayMode desktop = {};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &desktop), 0);
    ASSERT_TRUE(waitFor([&] { return SDL_GetWindowFlags(window.windowHandle) & SDL_WINDOW_INPUT_FOCUS; }))
        << "the window never had the keyboard";
    const Geometry windowed = geometry();
    ASSERT_EQ(windowed.width, 1280);
    ASSERT_EQ(windowed.height, 720);
    const Geometry screen = {0, 0, screenWidth, screenHeight};

    for (const char* keys : {"F11", "alt+Return"}) {
        SCOPED_TRACE(keys);
        type(keys);
        // The window has that geometry and has told the game (its client rectangle follows the size).
        const auto heardAs = [&](const Geometry& g) {
            return geometry() == g && window.clientRect.right == g.width && window.clientRect.bottom == g.height;
        };
        EXPECT_TRUE(waitFor([&] { return heardAs(screen); })) << geometry();
        EXPECT_TRUE(window.isFullScreen());
        SDL_DisplayMode mode = {};
        ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
        EXPECT_EQ(mode.w, desktop.w) << "the display's mode is never changed";
        EXPECT_EQ(mode.h, desktop.h);

        type(keys);
        EXPECT_TRUE(waitFor([&] { return heardAs(windowed); })) << geometry() << ", was " << windowed;
        EXPECT_FALSE(window.isFullScreen());
    }
}

} // namespace
