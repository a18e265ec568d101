#pragma once
// Frames of a software (CPU) Vulkan device shown in an X11 window through a shared-memory segment
// (MIT-SHM). Mesa's Vulkan swap chain on a software device sends every frame through the X socket
// when the server has no DRI3 (Xvfb, Xvnc, xrdp, most virtual machines): at 1280x720 that is 3.6 MB
// and about 15 ms per frame. Here the server copies the frame out of memory we share with it, as
// Mesa's OpenGL software driver does.
//
// The presenter has an X connection of its own, so that SDL's connection stays SDL's alone and the
// server's errors on ours (a window that is gone) come back to us rather than to Xlib's handler.
#include <cstddef>
#include <cstdint>
#include <memory>

struct SDL_Window;
struct xcb_connection_t;

namespace d3d12vk {

class SharedMemoryPresenter {
public:
    // Null when the window is not an X11 one, libxcb.so.1 or libxcb-shm.so.0 cannot be loaded, the
    // server lacks MIT-SHM or cannot attach our memory (a remote display), or the window's pixels are
    // not 8-bit true colour in 32-bit words.
    static std::unique_ptr<SharedMemoryPresenter> open(SDL_Window* window);
    ~SharedMemoryPresenter();

    // Shows width x height pixels of 8-bit RGBA (or BGRA) rows, rowBytes apart, at the window's
    // top-left corner; returns once the server has copied them, so the pixels may change right
    // after. False when the server refused them (the window is gone).
    bool show(const uint8_t* pixels, uint32_t width, uint32_t height, size_t rowBytes, bool bgra);

    SharedMemoryPresenter(const SharedMemoryPresenter&) = delete;
    SharedMemoryPresenter& operator=(const SharedMemoryPresenter&) = delete;

private:
    SharedMemoryPresenter() = default;
    bool reserve(size_t bytes); // a segment of at least this size, attached by the server
    void releaseSegment();

    xcb_connection_t* connection = nullptr;
    uint32_t window = 0;
    uint32_t gc = 0;
    uint8_t depth = 0;
    uint32_t segment = 0; // the server's id of the attached segment, 0 when none
    uint8_t* memory = nullptr;
    size_t capacity = 0;
};

} // namespace d3d12vk
