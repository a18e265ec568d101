// Renders chosen moments of one game with the program's renderer and writes each frame as a binary
// PPM (RGB, top row first). Built once per renderer, so that the two pictures of the same moment can
// be compared. Usage: scene_shot_<renderer> <output folder>
//
// The game is started as the entry point does, in a 640 x 360 window; every cosmetic random choice is
// seeded the same way in both builds, and time advances in the same fixed frames.
#include "engine/render/Renderer.h"
#include "engine/shell/InputManager.h"
#include "engine/shell/glwindow.h"
#include "game/Cendrak.h"

#ifdef CENDRAK_DX12
#include "tests/support/D3D12Readback.h"
#else
#include "engine/gl/gli.h"
#include <GL/gl.h>
#endif

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static const int width = 640, height = 360;

// The frame just drawn, RGB, top row first.
static std::vector<unsigned char> drawnFrame() {
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    Renderer& renderer = Renderer::renderer;
#ifdef CENDRAK_DX12
    uint32_t shown = renderer.frameIndex;
    renderer.endFrame();
    renderer.swapBuffers();
    D3D12Pixels rgba = readD3D12Pixels(renderer.device.Get(), renderer.commandQueue.Get(),
                                       renderer.renderTargets[shown].Get(), D3D12_RESOURCE_STATE_PRESENT);
    for (size_t i = 0; i < size_t(width) * height && i * 4 + 3 <= rgba.bytes.size(); ++i)
        std::memcpy(&rgb[i * 3], &rgba.bytes[i * 4], 3);
#else
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    renderer.flushSprites(); // batched sprites are drawn only now
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    renderer.endFrame();
    renderer.swapBuffers();
    for (int y = 0; y < height; ++y) // GL rows are bottom-up
        for (int x = 0; x < width; ++x)
            std::memcpy(&rgb[(size_t(y) * width + x) * 3], &rgba[(size_t(height - 1 - y) * width + x) * 4], 3);
#endif
    return rgb;
}

static bool writePpm(const std::string& path, const std::vector<unsigned char>& rgb) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    return std::fclose(file) == 0 && written;
}

static void drawFrame(Cendrak& game, float seconds) {
    game.prepare(seconds);
    Renderer::renderer.beginFrame();
    game.render();
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    GLWindow window;
    Cendrak* game = new Cendrak();
    window.attachClientWindowEventHandler(game);
    if (!window.create(width, height, 32, GLWindow::Windowed)) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    Renderer& renderer = Renderer::renderer;
    renderer.window = &window;
    renderer.viewPort(0, 0, width, height);
    renderer.init();
    if (!game->init()) {
        std::fprintf(stderr, "the game did not start\n");
        return 1;
    }
    renderer.endFrame();
    game->onResize(width, height);

    // The same cosmetic choices in both programs: fire phases and every later rand().
    for (unsigned i = 0; i < game->mapWidth * game->mapHeight; ++i)
        game->fireAnimationPhases[i] = 0.0f;
    std::srand(7);
    inputManager.incoming = {};
    inputManager.incoming.mousePosition = {-100.0f, -100.0f}; // off the map

    // Moments: (seconds of play before the shot, name). A water bomber crosses the map from the left
    // after 3 s; the last moment waits for the end of the game.
    const float frameSeconds = 1.0f / 60.0f;
    struct Moment {
        float seconds;
        const char* name;
    };
    const Moment moments[] = {{1.0f, "start"}, {4.0f, "bomber"}, {15.0f, "crowd"}, {240.0f, "end"}};
    float played = 0.0f;
    bool bomberSent = false;
    int written = 0;
    for (const Moment& moment : moments) {
        while (played + frameSeconds < moment.seconds) {
            if (!bomberSent && played >= 3.0f) {
                Canadair& plane = game->canadairs[0];
                plane.direction = {1, 0};
                plane.flying = true;
                plane.cell = plane.startCell = {-1, 5};
                plane.stepCounter = 0;
                plane.water = 4;
                bomberSent = true;
            }
            game->prepare(frameSeconds);
            played += frameSeconds;
        }
        // Two drawn frames: the Direct3D renderer draws nothing but the clear in a frame that needs
        // more constant slots than it ever had.
        for (int i = 0; i < 2; ++i) {
            drawFrame(*game, frameSeconds);
            played += frameSeconds;
            std::vector<unsigned char> rgb = drawnFrame();
            if (i == 1 && writePpm(folder + "/" + moment.name + ".ppm", rgb))
                ++written;
        }
    }
    std::printf("%d pictures\n", written);
    window.destroy();
    std::_Exit(written == 4 ? 0 : 1); // the game object is never destroyed, as in the program
}
