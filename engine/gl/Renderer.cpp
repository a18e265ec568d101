#include "engine/gl/Renderer.h"

#include "engine/shell/glwindow.h"

#include <SDL.h>

Renderer Renderer::renderer;

void Renderer::viewPort(int, int, int, int) { viewportSet = true; }

bool Renderer::init() {
    viewportSet = false;
    SDL_GL_SetSwapInterval(1);
    return true;
}

void Renderer::swapBuffers() {
    if (window && window->windowHandle)
        SDL_GL_SwapWindow(window->windowHandle);
}
