#pragma once
// The window of the drawing benchmark programs: our GLWindow at the game's 1280 x 720 with the
// program's renderer initialised on it, as the program has them before the game starts. Needs an X
// server (xvfb-run); LIBGL_ALWAYS_SOFTWARE=1 picks Mesa's llvmpipe for OpenGL, and the Direct3D
// layer runs on Mesa's lavapipe. Lives until the process ends.
#ifdef CENDRAK_DX12
#include "engine/dx12/Renderer.h"
#else
#include "engine/gl/Renderer.h"
#endif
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
        std::fprintf(stderr, "the renderer could not start\n");
        return nullptr;
    }
#ifndef CENDRAK_DX12
    SDL_GL_SetSwapInterval(0); // never wait for a refresh; Xvfb has none anyway
#endif
    return window;
}
