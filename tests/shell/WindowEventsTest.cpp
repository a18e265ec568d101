// The window delivers size changes, minimising and restoring to the game attached to it, through
// SDL's own handling of what the X server and the window manager report: a real window, a real
// game, the window changed with SDL's calls, events pumped by the window until they arrive.
//
// Minimising needs a window manager: SDL_MinimizeWindow only asks for it, and SDL reports the window
// minimised once a window manager has iconified it (the _NET_WM_STATE property). The shared virtual
// X server has none, and one started there would move every other test's windows, so this test
// starts an X server of its own with Openbox on it, and leaves the shared one alone.
#include "engine/gl/Renderer.h"
#include "engine/shell/glwindow.h"
#include "engine/sound/SoundEngine.h"
#include "game/Cendrak.h"
#include "tests/support/PrivateXServer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

class WindowEventsTest : public ::testing::Test {
protected:
    PrivateXServer x;
    GLWindow window;
    std::unique_ptr<Cendrak> game;

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // The X libraries SDL loads for a managed window keep two small blocks that LeakSanitizer
        // can only see once SDL has unloaded them again, with no names left to suppress them by:
        // what this thread allocates between here and the end of TearDown is not counted as leaked.
        __lsan_disable();
#endif
        const std::string failure = x.start(1920, 1080);
        ASSERT_TRUE(failure.empty()) << failure;

        soundEngine = nullptr; // no sound in this test
        // Attached before creation, as the program does, so the first size reaches the game too.
        game = std::make_unique<Cendrak>();
        window.attachClientWindowEventHandler(game.get());
        ASSERT_TRUE(window.create(1280, 720, 32, GLWindow::Windowed)) << SDL_GetError();
        Renderer::renderer.window = &window;
        Renderer::renderer.init();
        Renderer::renderer.frameCallbacks.clear();
        EXPECT_TRUE(gameSizeIs(1280, 720)) << "the size while the window is created reaches the game";
        ASSERT_TRUE(game->init());
        // As the program's start-up does: init cleared the renderer's viewport, the game sets it again.
        game->onResize(1280, 720);
        // Managed once the window manager has framed the window (a title bar above it).
        ASSERT_TRUE(pumpUntil([this] {
            int top = 0;
            return SDL_GetWindowBordersSize(window.windowHandle, &top, nullptr, nullptr, nullptr) == 0 && top > 0;
        })) << "the window manager never took the window";
    }

    void TearDown() override {
        game.reset(); // its textures go while their context is current
        if (window.windowHandle) {
            window.destroy();
            SDL_DestroyWindow(window.windowHandle);
        }
        Renderer::renderer.window = nullptr;
        x.stop();
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }

    // Handles the window's events until done() holds; false when it still does not after ten
    // seconds, far beyond what an X server and a window manager on one machine take.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            window.waitForEvents(20);
        }
        return true;
    }

    bool gameSizeIs(float width, float height) const {
        return game->windowWidth == width && game->windowHeight == height;
    }

    // The game's view as the next frame computes it, from what the window last told it.
    void expectView(float width, float height, const char* after) {
        Renderer::renderer.beginFrame();
        EXPECT_FLOAT_EQ(game->viewWidth, width) << after;
        EXPECT_FLOAT_EQ(game->viewHeight, height) << after;
    }
};

TEST_F(WindowEventsTest, ResizeMinimiseAndRestoreReachTheGame) {
    // Created at 1280 x 720: the whole window is the 16:9 view.
    expectView(1280, 720, "creation");

    // Narrower than 16:9: the view takes the width, bars above and below.
    SDL_SetWindowSize(window.windowHandle, 800, 600);
    ASSERT_TRUE(pumpUntil([this] { return gameSizeIs(800, 600); }))
        << "resize: the game has " << game->windowWidth << " x " << game->windowHeight;
    expectView(800, 450, "resize to 800 x 600");

    // Wider than 16:9: the view takes the height, bars left and right.
    SDL_SetWindowSize(window.windowHandle, 1600, 600);
    ASSERT_TRUE(pumpUntil([this] { return gameSizeIs(1600, 600); }))
        << "resize: the game has " << game->windowWidth << " x " << game->windowHeight;
    expectView(600 * 16 / 9.0f, 600, "resize to 1600 x 600");

    // Minimised: the game is told 0 x 0 and keeps its last view. Openbox takes the focus away last
    // when it iconifies a window; a restore asked for before that is lost (one run in about fifteen),
    // so the test waits for it, as a user's click on the task bar would come after it.
    SDL_MinimizeWindow(window.windowHandle);
    ASSERT_TRUE(pumpUntil([this] {
        return gameSizeIs(0, 0) && !(SDL_GetWindowFlags(window.windowHandle) & SDL_WINDOW_INPUT_FOCUS);
    })) << "minimise: the game has "
        << game->windowWidth << " x " << game->windowHeight;
    EXPECT_TRUE(SDL_GetWindowFlags(window.windowHandle) & SDL_WINDOW_MINIMIZED);
    expectView(600 * 16 / 9.0f, 600, "minimise");

    // Restored: the size it had before.
    SDL_RestoreWindow(window.windowHandle);
    ASSERT_TRUE(pumpUntil([this] { return gameSizeIs(1600, 600); }))
        << "restore: the game has " << game->windowWidth << " x " << game->windowHeight;
    EXPECT_FALSE(SDL_GetWindowFlags(window.windowHandle) & SDL_WINDOW_MINIMIZED);
    expectView(600 * 16 / 9.0f, 600, "restore");
}

} // namespace
