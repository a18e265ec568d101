#pragma once
// Drives the game the way the program does: the window writes mouse state into inputManager's
// incoming state (client pixels, y upwards) and keys into the key state; each frame the game's
// prepare polls them, the loop forgets the taps latched so far, then the renderer's frame start refits
// the 16:9 view.
#include "engine/platform/KeyState.h"
#include "engine/shell/InputManager.h"
#include "tests/game/GameFixture.h"

class PlayerTest : public GameTest {
protected:
    static constexpr float frameSeconds = 1.0f / 70.0f;

    void SetUp() override {
        releaseAllKeys();
        inputManager.incoming = {};
        inputManager.current = {};
        GameTest::SetUp();
        resize(1280, 720);
        pointAt({10, 4});
    }
    void TearDown() override {
        releaseAllKeys();
        inputManager.incoming = {};
    }

    void resize(int width, int height) {
        game->onResize(width, height);
        game->onResizeBeforeFirstFrame();
    }

    void frame(float seconds = frameSeconds) {
        game->prepare(seconds);
        clearKeyTaps();
        game->onResizeBeforeFirstFrame();
    }
    void frames(int count) {
        for (int i = 0; i < count; i++)
            frame();
    }

    // The pixel at the centre of a cell, nudged by (dx, dy) pixels.
    vec2i pixelOf(vec2i cell, int dx = 0, int dy = 0) const {
        const vec2i p = game->tileCenterToPixelPosition(cell);
        return {p.x + dx, p.y + dy};
    }
    void pointAtPixel(vec2i pixel) { inputManager.incoming.mousePosition = {(float)pixel.x, (float)pixel.y}; }
    void pointAt(vec2i cell, int dx = 0, int dy = 0) { pointAtPixel(pixelOf(cell, dx, dy)); }

    void leftButton(bool down) {
        inputManager.incoming.mouseLeft = down;
        frame();
    }
    // Press on a cell, drag through the given pixel offsets or cells, release at the last one.
    void drag(vec2i from, vec2i to, int dx = 0, int dy = 0) {
        pointAt(from);
        leftButton(true);
        pointAt(to, dx, dy);
        frame();
        leftButton(false);
    }
    void click(vec2i cell) { drag(cell, cell); }

    void wheel(int up, int down) {
        inputManager.incoming.wheelUpCount = (int16_t)up;
        inputManager.incoming.wheelDownCount = (int16_t)down;
        frame();
    }
    void chooseTool(int tool) {
        while (game->tool != tool)
            wheel(1, 0);
    }
    void key(Key k, bool down) { setKeyDown(k, down); }
};
