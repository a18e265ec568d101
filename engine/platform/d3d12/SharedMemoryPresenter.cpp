#include "engine/platform/d3d12/SharedMemoryPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

using namespace d3d12vk;

namespace {

// The reply of a request, freed with it.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> reply(T* value) { return Reply<T>(value, &std::free); }

// Whether the server takes 32-bit words of the form 0x??RRGGBB for this visual and depth.
bool wordsOfRgb(xcb_connection_t* connection, xcb_visualid_t visual, uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || std::endian::native != std::endian::little)
        return false;
    bool words = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            words = f.data->bits_per_pixel == 32;
    if (!words)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    // SDL picks a direct-colour visual where there is one (for gamma ramps): its pixels
                    // have the same layout, looked up through the window's colour map.
                    return (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                            v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                           v.data->red_mask == 0xff0000u && v.data->green_mask == 0xff00u && v.data->blue_mask == 0xffu;
    return false;
}

} // namespace

std::unique_ptr<SharedMemoryPresenter> SharedMemoryPresenter::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    std::unique_ptr<SharedMemoryPresenter> presenter(new SharedMemoryPresenter());
    xcb_connection_t* c = xcb_connect(DisplayString(info.info.x11.display), nullptr);
    presenter->connection = c;
    presenter->window = uint32_t(info.info.x11.window);
    if (xcb_connection_has_error(c))
        return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present)
        return nullptr;
    auto attributes = reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, presenter->window), nullptr));
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, presenter->window), nullptr));
    if (!attributes || !geometry || !wordsOfRgb(c, attributes->visual, geometry->depth))
        return nullptr;
    presenter->depth = geometry->depth;
    presenter->gc = xcb_generate_id(c);
    xcb_create_gc(c, presenter->gc, presenter->window, 0, nullptr);
    // A first segment for the window's size: a server that cannot attach it (a remote one) says so now.
    if (!presenter->reserve(size_t(geometry->width) * geometry->height * 4))
        return nullptr;
    return presenter;
}

SharedMemoryPresenter::~SharedMemoryPresenter() {
    if (!connection)
        return;
    releaseSegment();
    if (gc)
        xcb_free_gc(connection, gc);
    xcb_disconnect(connection);
}

void SharedMemoryPresenter::releaseSegment() {
    if (segment)
        xcb_shm_detach(connection, segment);
    if (memory)
        shmdt(memory);
    segment = 0;
    memory = nullptr;
    capacity = 0;
}

bool SharedMemoryPresenter::reserve(size_t bytes) {
    bytes = std::max<size_t>(bytes, 4);
    if (bytes <= capacity)
        return true;
    releaseSegment();
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* address = shmat(id, nullptr, 0);
    uint32_t attached = xcb_generate_id(connection);
    xcb_generic_error_t* error =
        address == reinterpret_cast<void*>(-1)
            ? nullptr
            : xcb_request_check(connection, xcb_shm_attach_checked(connection, attached, uint32_t(id), 0));
    // Marked for removal at once: the system frees it when both sides have detached, even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1))
        return false;
    if (error) {
        std::free(error);
        shmdt(address);
        return false;
    }
    segment = attached;
    memory = static_cast<uint8_t*>(address);
    capacity = bytes;
    return true;
}

bool SharedMemoryPresenter::show(const uint8_t* pixels, uint32_t width, uint32_t height, size_t rowBytes, bool bgra) {
    if (width == 0 || height == 0 || width > 0xffff || height > 0xffff || rowBytes < size_t(width) * 4)
        return false;
    if (!reserve(size_t(width) * height * 4))
        return false;
    // Words 0xAARRGGBB; the alpha byte is written opaque, for a window of depth 32.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* from = pixels + size_t(y) * rowBytes;
        uint32_t* to = reinterpret_cast<uint32_t*>(memory) + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p;
            std::memcpy(&p, from + 4 * size_t(x), 4);
            to[x] = bgra ? p | 0xff000000u
                         : 0xff000000u | (p & 0xff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
        }
    }
    // The checked request returns once the server has handled it: the segment is free again.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_shm_put_image_checked(connection, window, gc, uint16_t(width), uint16_t(height), 0, 0,
                                              uint16_t(width), uint16_t(height), 0, 0, depth,
                                              XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0));
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}
