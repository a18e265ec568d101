#pragma once
// What the program's windows make for its renderer to draw into. The renderer library says which
// before main runs (its Renderer.cpp sets programWindowSurface), so that the shared window is compiled
// once and every window of a program, its tests' included, suits the renderer it links.
enum class WindowSurface {
    OpenGLContext, // an OpenGL 3.0 context, falling back to 2.1
    // A window Vulkan presents to, for the Direct3D 12 layer's swap chain: mouse y measured from the
    // client bottom itself, the pointer confined to the exact client rectangle, no trace line on a press.
    VulkanSurface,
};

extern WindowSurface programWindowSurface; // OpenGLContext unless a renderer says otherwise
