#pragma once
// Placeholder renderer until the OpenGL renderer lands: the operations the frame loop calls.
class GLWindow;

class Renderer {
public:
    GLWindow* window = nullptr;
    bool viewportSet = false;

    static Renderer renderer;

    void viewPort(int x, int y, int width, int height);
    bool init();
    void beginFrame() {}
    void endFrame() {}
    void swapBuffers();
};
