#pragma once
// The program's only window, over SDL2: creates the window and what its renderer draws into (an
// OpenGL 3.0 context, falling back to 2.1, or a window Vulkan presents to), turns size changes into
// the game's onResize, records mouse buttons, position and wheel notches into inputManager.incoming,
// toggles the frame loop's pause on Escape, full screen on F11 and Alt+Enter, and ends the loop on
// close. Keys the game polls are recorded in the platform key state. The window shows the desktop
// entry's icon (data/Cendrak/cendrak.png).
#include "engine/shell/ClientWindowEventHandler.h"
#include "engine/shell/WindowSurface.h"

#include <cstdint>

struct SDL_Window;
union SDL_Event;

struct ClientRect {
    int32_t left, top, right, bottom;
};

class GLWindow {
public:
    enum ScreenMode { Windowed = 0, Fullscreen = 2 };

    bool active = true; // frames run while true; Escape toggles it
    SDL_Window* windowHandle = nullptr;
    ClientWindowEventHandler* eventHandler = nullptr;
    bool running = false;
    ScreenMode screenMode = Windowed;
    void* glContext = nullptr; // SDL_GLContext
    ClientRect clientRect = {0, 0, 0, 0};
    uint16_t mouseX = 0;
    uint16_t mouseY = 0; // measured upwards from the client bottom
    bool mouseLocked = false;
    // Where the window was and how large, screen pixels, while it is full screen; restored after.
    int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;

    GLWindow();

    void attachClientWindowEventHandler(ClientWindowEventHandler* handler) { eventHandler = handler; }
    bool create(int width, int height, int bitsPerPixel, ScreenMode mode);
    void destroy();
    bool isRunning() const { return running; }
    void processEvents();
    // Blocks until an event comes or the timeout passes, then handles every pending event.
    void waitForEvents(int timeoutMilliseconds);
    void setupPixelFormat();
    void handleEvent(const SDL_Event& event);
    void setSize(int width, int height) { clientRect = {0, 0, width, height}; }
    void lockMouseInsideWindow(bool lock);
    void setLimitFramerate(unsigned int refreshRate);
    // F11 and Alt+Enter: a borderless window over the whole of its display, the display's mode left
    // as it is; again, back to the window's size and position from before.
    void toggleFullScreen();
    bool isFullScreen() const;

private:
    bool createContext();
    void resized(int width, int height);
    void recordMousePosition(int x, int y);
    void buttonDown(bool left, int x, int y);
    void buttonUp(bool left);
    void close();
    void setIcon();
};
