// libxcb and libxcb-shm are loaded when the first presenter opens, as SDL loads X11: the layer links
// neither, so a program on a system without them starts, and presents through the Vulkan swap chain.
// Their headers give the types and the functions' signatures only.
#include "engine/d3d12_on_vulkan/SharedMemoryPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace d3d12vk;

namespace {

// The functions the presenter calls, each named as in libxcb without its xcb_ prefix.
struct Xcb {
#define D3D12VK_XCB_FUNCTION(name) decltype(&xcb_##name) name = nullptr;
// clang-format off
#define D3D12VK_XCB_FUNCTIONS(F)                                                                                       \
    F(connect) F(connection_has_error) F(disconnect) F(get_setup) F(generate_id) F(get_extension_data)                 \
    F(request_check) F(get_window_attributes) F(get_window_attributes_reply) F(get_geometry) F(get_geometry_reply)     \
    F(create_gc) F(free_gc) F(setup_pixmap_formats_iterator) F(format_next) F(setup_roots_iterator) F(screen_next)     \
    F(screen_allowed_depths_iterator) F(depth_next) F(depth_visuals_iterator) F(visualtype_next)
// clang-format on
#define D3D12VK_XCB_SHM_FUNCTIONS(F) F(shm_attach_checked) F(shm_detach) F(shm_put_image_checked)
    D3D12VK_XCB_FUNCTIONS(D3D12VK_XCB_FUNCTION)
    D3D12VK_XCB_SHM_FUNCTIONS(D3D12VK_XCB_FUNCTION)
#undef D3D12VK_XCB_FUNCTION
    xcb_extension_t* shm_id = nullptr; // the MIT-SHM extension's key, a variable of libxcb-shm
};

template <class Function> bool bindSymbol(void* library, const char* name, Function& function) {
    void* symbol = dlsym(library, name);
    function = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}

// Null when either library or one of its functions is missing; said once on stderr.
const Xcb* loadXcb() {
    auto fail = []() -> const Xcb* {
        const char* why = dlerror();
        std::fprintf(stderr, "d3d12: libxcb-shm cannot be loaded (%s); frames go through the Vulkan swap chain\n",
                     why ? why : "a function is missing");
        return nullptr;
    };
    void* core = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    void* shm = core ? dlopen("libxcb-shm.so.0", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!shm)
        return fail();
    static Xcb xcb; // the libraries stay loaded for the process, like SDL's
    bool complete = true;
#define D3D12VK_XCB_BIND(name) complete = bindSymbol(core, "xcb_" #name, xcb.name) && complete;
#define D3D12VK_XCB_SHM_BIND(name) complete = bindSymbol(shm, "xcb_" #name, xcb.name) && complete;
    D3D12VK_XCB_FUNCTIONS(D3D12VK_XCB_BIND)
    D3D12VK_XCB_SHM_FUNCTIONS(D3D12VK_XCB_SHM_BIND)
#undef D3D12VK_XCB_BIND
#undef D3D12VK_XCB_SHM_BIND
    complete = bindSymbol(shm, "xcb_shm_id", xcb.shm_id) && complete;
    return complete ? &xcb : fail();
}

const Xcb* xcbLibrary() {
    static const Xcb* const library = loadXcb();
    return library;
}

// Once a presenter is open, the libraries are there.
const Xcb& loadedXcb() { return *xcbLibrary(); }

// The reply of a request, freed with it.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> reply(T* value) { return Reply<T>(value, &std::free); }

// Whether the server takes 32-bit words of the form 0x??RRGGBB for this visual and depth.
bool wordsOfRgb(const Xcb& xcb, xcb_connection_t* connection, xcb_visualid_t visual, uint8_t depth) {
    const xcb_setup_t* setup = xcb.get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || std::endian::native != std::endian::little)
        return false;
    bool words = false;
    for (auto f = xcb.setup_pixmap_formats_iterator(setup); f.rem; xcb.format_next(&f))
        if (f.data->depth == depth)
            words = f.data->bits_per_pixel == 32;
    if (!words)
        return false;
    for (auto s = xcb.setup_roots_iterator(setup); s.rem; xcb.screen_next(&s))
        for (auto d = xcb.screen_allowed_depths_iterator(s.data); d.rem; xcb.depth_next(&d))
            for (auto v = xcb.depth_visuals_iterator(d.data); v.rem; xcb.visualtype_next(&v))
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
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !xcbLibrary())
        return nullptr;
    const Xcb& xcb = loadedXcb();
    std::unique_ptr<SharedMemoryPresenter> presenter(new SharedMemoryPresenter());
    xcb_connection_t* c = xcb.connect(DisplayString(info.info.x11.display), nullptr);
    presenter->connection = c;
    presenter->window = uint32_t(info.info.x11.window);
    if (xcb.connection_has_error(c))
        return nullptr;
    const xcb_query_extension_reply_t* shm = xcb.get_extension_data(c, xcb.shm_id);
    if (!shm || !shm->present)
        return nullptr;
    auto attributes =
        reply(xcb.get_window_attributes_reply(c, xcb.get_window_attributes(c, presenter->window), nullptr));
    auto geometry = reply(xcb.get_geometry_reply(c, xcb.get_geometry(c, presenter->window), nullptr));
    if (!attributes || !geometry || !wordsOfRgb(xcb, c, attributes->visual, geometry->depth))
        return nullptr;
    presenter->depth = geometry->depth;
    presenter->gc = xcb.generate_id(c);
    xcb.create_gc(c, presenter->gc, presenter->window, 0, nullptr);
    // A first segment for the window's size: a server that cannot attach it (a remote one) says so now.
    if (!presenter->reserve(size_t(geometry->width) * geometry->height * 4))
        return nullptr;
    return presenter;
}

SharedMemoryPresenter::~SharedMemoryPresenter() {
    if (!connection)
        return;
    const Xcb& xcb = loadedXcb();
    releaseSegment();
    if (gc)
        xcb.free_gc(connection, gc);
    xcb.disconnect(connection);
}

void SharedMemoryPresenter::releaseSegment() {
    const Xcb& xcb = loadedXcb();
    if (segment)
        xcb.shm_detach(connection, segment);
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
    const Xcb& xcb = loadedXcb();
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* address = shmat(id, nullptr, 0);
    uint32_t attached = xcb.generate_id(connection);
    xcb_generic_error_t* error =
        address == reinterpret_cast<void*>(-1)
            ? nullptr
            : xcb.request_check(connection, xcb.shm_attach_checked(connection, attached, uint32_t(id), 0));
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
            to[x] = bgra ? p | 0xff000000u : 0xff000000u | (p & 0xff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
        }
    }
    // The checked request returns once the server has handled it: the segment is free again.
    const Xcb& xcb = loadedXcb();
    xcb_generic_error_t* error = xcb.request_check(
        connection,
        xcb.shm_put_image_checked(connection, window, gc, uint16_t(width), uint16_t(height), 0, 0, uint16_t(width),
                                  uint16_t(height), 0, 0, depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0));
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}
