// The Direct3D program's window: a Vulkan surface rather than an OpenGL context, mouse y measured from
// the client bottom itself, and no trace line on a button press.
#include "engine/shell/InputManager.h"
#include "engine/shell/glwindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(Dx12Window, VulkanSurfaceAndMouseFromTheClientBottom) {
    GLWindow window;
    ASSERT_TRUE(window.create(320, 180, 32, GLWindow::Windowed));
    EXPECT_TRUE(window.isRunning());
    EXPECT_EQ(window.glContext, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(window.windowHandle) & SDL_WINDOW_VULKAN);

    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 30;
    motion.motion.y = 100;
    window.handleEvent(motion);
    EXPECT_EQ(window.mouseY, 80) << "client bottom 180 - y 100";
    EXPECT_EQ(inputManager.incoming.mousePosition.y, 80.0f);

    SDL_Event press = {};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 10;
    press.button.y = 180;
    ::testing::internal::CaptureStdout();
    window.handleEvent(press);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "no trace line";
    EXPECT_TRUE(inputManager.incoming.mouseLeft);
    EXPECT_EQ(window.mouseY, 0);
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    window.handleEvent(release);
    EXPECT_FALSE(inputManager.incoming.mouseLeft);
    window.destroy();
    SDL_DestroyWindow(window.windowHandle);
}

} // namespace
