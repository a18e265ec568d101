// Program entry and frame loop, shared by both programs; they differ in the frame rate cap, how the
// loop waits, and whether the game object's memory is cleared before it is constructed.
#include "engine/platform/MessageBox.h"
#include "engine/shell/FrameLimiter.h"
#include "engine/shell/glwindow.h"
#include "engine/sound/SoundEngine.h"
#include "game/Cendrak.h"
#ifdef CENDRAK_DX12
#include "engine/dx12/Renderer.h"
#else
#include "engine/gl/Renderer.h"
#endif

#include <SDL.h>
#include <cstring>
#include <new>

#ifdef CENDRAK_DX12
static const int framesPerSecond = 90;
static const unsigned int waitSleepMilliseconds = 3;
static const bool clearGameMemory = true;
#else
static const int framesPerSecond = 70;
static const unsigned int waitSleepMilliseconds = 0; // yield: accurate frame starts, one busy core
static const bool clearGameMemory = false;
#endif

static Cendrak* constructGame() {
    void* memory = ::operator new(sizeof(Cendrak));
    if (clearGameMemory)
        std::memset(memory, 0, sizeof(Cendrak));
    return new (memory) Cendrak();
}

int main(int, char**) {
    GLWindow window;
    Cendrak* game = constructGame(); // lives until the process ends
    window.attachClientWindowEventHandler(game);

    if (!window.create(1280, 720, 32, GLWindow::Windowed)) {
        showErrorMessageBox("Unable to create the OpenGL Window", "An error occurred");
        window.destroy();
        return 1;
    }
    Renderer::renderer.window = &window;
    Renderer::renderer.viewPort(0, 0, 1280, 720);
    Renderer::renderer.init();

    {
        SoundEngine sound;
        soundEngine = &sound;
        soundEngine->init(1, 0, 0, 0, 2); // without an output device the game runs silent

        if (!game->init()) {
            showErrorMessageBox("Could not initialize the application", "An error occurred");
            window.destroy();
            return 1;
        }
        Renderer::renderer.endFrame();
        game->onResize(1280, 720);

        FrameLimiter limiter;
        limiter.start(framesPerSecond, waitSleepMilliseconds);
        while (window.isRunning()) {
            window.processEvents();
            limiter.readCounter();
            if (window.active) {
                game->prepare(limiter.waitForFrame());
                Renderer::renderer.beginFrame();
                game->render();
                Renderer::renderer.endFrame();
                Renderer::renderer.swapBuffers();
            }
            limiter.endTurn(); // also while paused, so the first frame after a pause is short
        }
        soundEngine->deinit();
        window.destroy();
    }
    SDL_Quit();
    return 0;
}
