#pragma once
// The window of the OpenGL benchmark programs: our GLWindow at the game's 1280 x 720 with the
// renderer initialised on it, as the program has them before the game starts. Needs an X server
// (xvfb-run); LIBGL_ALWAYS_SOFTWARE=1 picks Mesa's llvmpipe. Lives until the process ends.
#include "engine/gl/Renderer.h"
#include "engine/shell/glwindow.h"

#include <SDL.h>
#include <cstdio>

inline GLWindow* openBenchWindow(int width = 1280, int height = 720) {
    GLWindow* window = new GLWindow();
    if (!window->create(width, height, 32, GLWindow::Windowed)) {
        std::fprintf(stderr, "no OpenGL window; run under xvfb-run\n");
        return nullptr;
    }
    Renderer& renderer = Renderer::renderer;
    renderer.window = window;
    renderer.viewPort(0, 0, width, height);
    if (!renderer.init()) {
        std::fprintf(stderr, "OpenGL entry points are missing\n");
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0); // never wait for a refresh; Xvfb has none anyway
    return window;
}
