#pragma once
// The one window a test program draws in: made by the first call, at that call's size, and kept for
// the whole program as the game keeps its own (a GL context made and dropped per test would cost
// more than the tests). Null when no window can be made, e.g. without an X server.
#include "engine/shell/glwindow.h"

inline GLWindow* programWindow(int width, int height) {
    static GLWindow* window = [&]() -> GLWindow* {
        GLWindow* made = new GLWindow();
        if (made->create(width, height, 32, GLWindow::Windowed))
            return made;
        delete made;
        return nullptr;
    }();
    return window;
}
