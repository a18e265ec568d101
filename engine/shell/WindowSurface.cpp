#include "engine/shell/WindowSurface.h"

// Constant-initialised, so a renderer's start-up assignment always comes after it.
WindowSurface programWindowSurface = WindowSurface::OpenGLContext;
