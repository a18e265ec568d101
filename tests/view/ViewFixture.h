#pragma once
// The game drawn in a real window (Mesa llvmpipe under Xvfb): one window for the whole test program,
// sized per test, a game object started on it with the built data set, frames driven with chosen
// frame times, and the back buffer read back after each render. Without a display every test fails
// with a message saying so.
//
// Tests that need exact colours repaint some of the game's textures with solid ones (solid()), so
// that what they check does not depend on the art.
#include "engine/gl/Renderer.h"
#include "engine/gl/gli.h"
#include "engine/shell/InputManager.h"
#include "engine/shell/glwindow.h"
#include "tests/support/ProgramWindow.h"
#include "game/Cendrak.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
    bool isBlack() const { return r == 0 && g == 0 && b == 0; }
    bool near(Rgb o, int tolerance) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class ViewTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { window = programWindow(1280, 720); }

protected:
    std::unique_ptr<Cendrak> game;
    int width = 0, height = 0;
    std::vector<unsigned char> frame; // RGBA, bottom row first

    void SetUp() override {
        ASSERT_NE(window, nullptr) << "no OpenGL window; run under xvfb-run";
        Renderer::renderer.window = window;
        Renderer::renderer.init();
        // The game leaves depth writes off; a new program starts with them on.
        Renderer::renderer.enableDepthMask(true);
        Renderer::renderer.frameCallbacks.clear();
        inputManager.incoming = {};
        inputManager.current = {};
        pointAtPixel({-100, -100}); // off the map: no cell highlighted
        game = std::make_unique<Cendrak>();
        resize(1280, 720);
        ASSERT_TRUE(game->init());
        game->onResize(width, height);
    }

    void TearDown() override {
        game.reset();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }

    // Resizes the real window and tells the game, as the window's size notification does.
    void resize(int w, int h) {
        width = w;
        height = h;
        SDL_SetWindowSize(window->windowHandle, w, h);
        SDL_PumpEvents();
        if (game)
            game->onResize(w, h);
    }

    void pointAtPixel(vec2i pixel) { inputManager.incoming.mousePosition = {(float)pixel.x, (float)pixel.y}; }

    // One frame as the program runs it, then the picture read back before the swap.
    void step(float seconds = 1.0f / 70.0f) {
        game->prepare(seconds);
        drawOnly();
    }

    // The frame start and the drawing without any simulation, so a test's state stays as it set it.
    void drawOnly() {
        Renderer::renderer.beginFrame();
        game->render();
        readBack();
    }

    void readBack() {
        frame.assign((size_t)width * height * 4, 0);
        Renderer::renderer.flushSprites(); // batched sprites are drawn only now
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        Renderer::renderer.swapBuffers();
    }

    // x from the left, y from the bottom, window pixels.
    Rgb pixel(int x, int y) const {
        const unsigned char* p = &frame[((size_t)y * width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    // The window pixel at map point (x, y), with the fixed camera of the built-in map.
    vec2i pixelAt(float x, float y) const {
        const float scale = game->viewWidth / 21.0f;
        return {(int)((x - (game->cameraTarget.x - game->viewOffset.x)) * scale),
                (int)((y - (game->cameraTarget.y - game->viewOffset.y)) * scale)};
    }
    Rgb mapPixel(float x, float y) const {
        const vec2i p = pixelAt(x, y);
        return pixel(p.x, p.y);
    }

    // Replaces a texture's picture with one solid colour.
    static void solid(Texture& texture, int r, int g, int b, int a = 255) {
        unsigned char pixels[16];
        for (int i = 0; i < 4; i++) {
            pixels[4 * i] = (unsigned char)r;
            pixels[4 * i + 1] = (unsigned char)g;
            pixels[4 * i + 2] = (unsigned char)b;
            pixels[4 * i + 3] = (unsigned char)a;
        }
        texture.width = texture.height = 2;
        texture.internalFormat = texture.format = GL_RGBA;
        texture.sendToGPU(pixels, Texture::Color, Texture::ClampToEdge);
    }

    // Nothing burns, heats or is cooled: every cell at the cold start value.
    void coolMap() {
        for (unsigned i = 0; i < game->mapWidth * game->mapHeight; i++)
            game->temperatures[i] = Cendrak::coldTemperature;
    }

    unsigned at(int x, int y) const { return game->cellIndex({x, y}); }

    static bool fontAvailable() {
        FILE* file = std::fopen(FontInfo::facePath, "rb");
        if (file)
            std::fclose(file);
        return file != nullptr;
    }

    static inline GLWindow* window = nullptr;
};
