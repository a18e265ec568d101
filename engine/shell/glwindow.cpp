#include "engine/shell/glwindow.h"

#include "engine/assets/Image.h"
#include "engine/platform/Cursor.h"
#include "engine/platform/KeyState.h"
#include "engine/platform/MessageBox.h"
#include "engine/shell/InputManager.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <vector>

static const char* windowTitle = "Cendrak";
static const char* iconPath = "data/Cendrak/cendrak.png"; // a copy of the desktop entry's icon

// The Direct3D program's window (WindowSurface.h).
static bool direct3DWindow() { return programWindowSurface == WindowSurface::VulkanSurface; }

GLWindow::GLWindow() {}

bool GLWindow::create(int width, int height, int bitsPerPixel, ScreenMode mode) {
    clientRect = {0, 0, width, height};
    screenMode = mode;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    if (!direct3DWindow())
        setupPixelFormat();

    Uint32 flags =
        (direct3DWindow() ? SDL_WINDOW_VULKAN : SDL_WINDOW_OPENGL) | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (screenMode == Fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    windowHandle =
        SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!windowHandle && screenMode == Fullscreen) {
        showErrorMessageBox("Display mode failed", nullptr);
        screenMode = Windowed;
        flags &= ~SDL_WINDOW_FULLSCREEN;
        windowHandle =
            SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    }
    if (!windowHandle) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    if (screenMode == Fullscreen) {
        SDL_DisplayMode wanted = {};
        wanted.w = width;
        wanted.h = height;
        wanted.format = bitsPerPixel == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
        if (SDL_SetWindowDisplayMode(windowHandle, &wanted) != 0) {
            showErrorMessageBox("Display mode failed", nullptr);
            screenMode = Windowed;
            SDL_SetWindowFullscreen(windowHandle, 0);
        } else {
            showCursor(false);
        }
    }
    if (!createContext()) {
        SDL_DestroyWindow(windowHandle);
        windowHandle = nullptr;
        return false;
    }

    // The size the window was created with reaches the game while create is still running.
    int w = 0, h = 0;
    SDL_GetWindowSize(windowHandle, &w, &h);
    resized(w, h);
    setIcon();
    SDL_ShowWindow(windowHandle);
    inputManager.incoming.mouseLeft = false;
    inputManager.incoming.mouseRight = false;
    return true;
}

void GLWindow::setupPixelFormat() {
    // Double-buffered RGBA with 32 colour bits and a 16-bit depth buffer; no alpha or stencil asked.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

bool GLWindow::createContext() {
    if (direct3DWindow()) {
        running = true;
        return true;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    glContext = SDL_GL_CreateContext(windowHandle);
    if (!glContext) {
        std::fprintf(stderr, "OpenGL 3.0 is not supported, falling back to GL 2.1\n");
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        glContext = SDL_GL_CreateContext(windowHandle);
    }
    if (!glContext) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(windowHandle, glContext);
    running = true;
    return true;
}

void GLWindow::destroy() {
    if (screenMode == Fullscreen && windowHandle) {
        SDL_SetWindowFullscreen(windowHandle, 0);
        showCursor(true);
    }
    // The context lives until here rather than dying with the close event: the turn that saw the
    // close still draws, and GL calls need a current context on this platform.
    if (glContext) {
        SDL_GL_MakeCurrent(windowHandle, nullptr);
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
    }
}

void GLWindow::processEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handleEvent(event);
}

void GLWindow::waitForEvents(int timeoutMilliseconds) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMilliseconds))
        handleEvent(event);
    processEvents();
}

void GLWindow::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: close(); break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != SDL_GetWindowID(windowHandle))
            break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: resized(event.window.data1, event.window.data2); break;
        case SDL_WINDOWEVENT_MINIMIZED: resized(0, 0); break;
        case SDL_WINDOWEVENT_RESTORED: {
            int w = 0, h = 0;
            SDL_GetWindowSize(windowHandle, &w, &h);
            resized(w, h);
            break;
        }
        case SDL_WINDOWEVENT_CLOSE: close(); break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        Key key = keyFromSdlKeycode(event.key.keysym.sym);
        setKeyDown(key, event.type == SDL_KEYDOWN);
        // Key repeats toggle too, as held Escape does on the original platform.
        if (key == Key::Escape && event.type == SDL_KEYDOWN)
            active = !active;
        // Full screen once per press: a held key would flip it at the repeat rate.
        const SDL_Keycode code = event.key.keysym.sym;
        const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
        if (event.type == SDL_KEYDOWN && !event.key.repeat &&
            (code == SDLK_F11 || (enter && (event.key.keysym.mod & KMOD_ALT))))
            toggleFullScreen();
        break;
    }
    case SDL_MOUSEMOTION:
        recordMousePosition(event.motion.x, event.motion.y);
        if (mouseLocked && (SDL_GetWindowFlags(windowHandle) & SDL_WINDOW_INPUT_FOCUS)) {
            SDL_Rect confine = {clientRect.left, clientRect.top - 4, clientRect.right - clientRect.left,
                                clientRect.bottom - clientRect.top + 4};
            SDL_SetWindowMouseRect(windowHandle, &confine);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT)
            buttonDown(event.button.button == SDL_BUTTON_LEFT, event.button.x, event.button.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT)
            buttonUp(event.button.button == SDL_BUTTON_LEFT);
        break;
    case SDL_MOUSEWHEEL: {
        // One notch per event, whatever the size of the movement.
        int delta = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            delta = -delta;
        if (delta > 0)
            inputManager.incoming.wheelUpCount++;
        else if (delta < 0)
            inputManager.incoming.wheelDownCount++;
        break;
    }
    }
}

void GLWindow::resized(int width, int height) {
    clientRect = {0, 0, width, height};
    if (eventHandler)
        eventHandler->onResize(width, height);
}

void GLWindow::recordMousePosition(int x, int y) {
    // Unsigned 16-bit, y measured upwards from one pixel below the client area (from its bottom edge
    // in the Direct3D program).
    mouseX = (uint16_t)x;
    mouseY = (uint16_t)(clientRect.bottom + (direct3DWindow() ? 0 : 1) - y);
    inputManager.incoming.mousePosition = vec2f{(float)mouseX, (float)mouseY};
}

void GLWindow::buttonDown(bool left, int x, int y) {
    SDL_CaptureMouse(SDL_TRUE);
    (left ? inputManager.incoming.mouseLeft : inputManager.incoming.mouseRight) = true;
    recordMousePosition(x, y);
    if (!direct3DWindow())
        std::printf("%d %d\n", mouseX, mouseY);
    // While a button is held the pointer may reach one pixel beyond the right and bottom edges
    // (exactly the client rectangle in the Direct3D program).
    int beyond = direct3DWindow() ? 0 : 1;
    SDL_Rect confine = {clientRect.left, clientRect.top, clientRect.right - clientRect.left + beyond,
                        clientRect.bottom - clientRect.top + beyond};
    SDL_SetWindowMouseRect(windowHandle, &confine);
}

void GLWindow::buttonUp(bool left) {
    (left ? inputManager.incoming.mouseLeft : inputManager.incoming.mouseRight) = false;
    if (!mouseLocked)
        SDL_SetWindowMouseRect(windowHandle, nullptr);
    SDL_CaptureMouse(SDL_FALSE);
}

void GLWindow::close() { running = false; }

void GLWindow::lockMouseInsideWindow(bool lock) {
    mouseLocked = lock;
    if (!lock && windowHandle)
        SDL_SetWindowMouseRect(windowHandle, nullptr);
}

void GLWindow::setLimitFramerate(unsigned int refreshRate) {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.refresh_rate == (int)refreshRate)
        return;
    mode.refresh_rate = (int)refreshRate;
    if (windowHandle)
        SDL_SetWindowDisplayMode(windowHandle, &mode);
}

// Borderless full screen over the desktop (SDL_WINDOW_FULLSCREEN_DESKTOP), never a mode change: the
// size notification that follows letterboxes the picture as for any window of that shape, and the
// Direct3D program's swap chain follows it as on any resize.
void GLWindow::toggleFullScreen() {
    if (!windowHandle)
        return;
    if (!isFullScreen()) {
        SDL_GetWindowPosition(windowHandle, &windowedX, &windowedY);
        SDL_GetWindowSize(windowHandle, &windowedWidth, &windowedHeight);
        if (SDL_SetWindowFullscreen(windowHandle, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return;
    }
    SDL_SetWindowFullscreen(windowHandle, 0);
    if (windowedWidth > 0 && windowedHeight > 0) {
        SDL_SetWindowSize(windowHandle, windowedWidth, windowedHeight);
        SDL_SetWindowPosition(windowHandle, windowedX, windowedY);
    }
}

bool GLWindow::isFullScreen() const {
    return windowHandle &&
           (SDL_GetWindowFlags(windowHandle) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// Task bars and window switchers show this picture. A missing or unreadable file is reported like
// any other data file and leaves the system's icon; only 8-bit RGB or RGBA pictures are taken.
void GLWindow::setIcon() {
    unsigned short width = 0, height = 0;
    unsigned int channels = 0;
    unsigned char* pixels = Image::loadPNG(iconPath, &width, &height, channels);
    if (!pixels)
        return;
    if ((channels == 3 || channels == 4) && width > 0 && height > 0 && Image::getPNGBitDepth(iconPath) == 8) {
        // The decoder's first row is the picture's bottom one; SDL's is its top one.
        const size_t rowBytes = (size_t)width * channels;
        std::vector<unsigned char> topDown(rowBytes * height);
        for (size_t row = 0; row < height; row++)
            std::copy_n(pixels + row * rowBytes, rowBytes, topDown.data() + (height - 1 - row) * rowBytes);
        SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(topDown.data(), width, height, (int)channels * 8, (int)rowBytes,
                                               channels == 4 ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
        if (icon) {
            SDL_SetWindowIcon(windowHandle, icon); // SDL keeps its own copy
            SDL_FreeSurface(icon);
        }
    }
    delete[] pixels;
}
