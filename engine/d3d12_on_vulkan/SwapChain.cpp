// The DXGI factory, adapters and the swap chain. The swap chain's back buffers are textures of our
// own; Present copies the current one (scaled to the window, as DXGI_SCALING_STRETCH does) into an
// image of a Vulkan swap chain on the window's surface and presents that. This keeps Direct3D's
// buffer indices (0, 1, 0, ...) whatever number and order of images the driver hands out, and lets
// ResizeBuffers and the window's size change independently. Present's copy runs on the device's one
// Vulkan queue ahead of any work submitted after it, so the next frame may be drawn as soon as
// Present returns: no frame ever waits in a queue of the chain's.
// On a software (CPU) device in an X11 window, Present hands the frame to the X server through shared
// memory instead (SharedMemoryPresenter.h): the back buffers lie in linear rows of host memory and are
// read in place, or read back first where the device cannot make them so or the sizes differ;
// CENDRAK_VULKAN_SWAPCHAIN=1 in the environment keeps the Vulkan swap chain there too.
#include "engine/d3d12_on_vulkan/Objects.h"
#include "engine/d3d12_on_vulkan/SharedMemoryPresenter.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace d3d12vk;

namespace {

constexpr UINT maxBufferCount = 16; // DXGI_MAX_SWAP_CHAIN_BUFFERS

// Flags whose presence ResizeBuffers may not change.
constexpr UINT fixedSwapChainFlags =
    DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT | DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;

bool validFormat(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM;
}

bool flipModel(DXGI_SWAP_EFFECT effect) {
    return effect == DXGI_SWAP_EFFECT_FLIP_DISCARD || effect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
}

bool sameLuid(const LUID& a, const LUID& b) { return a.LowPart == b.LowPart && a.HighPart == b.HighPart; }

class AdapterImpl final : public DxgiObject<IDXGIAdapter1> {
public:
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    LUID luid = {};

    // No outputs: a program that lists them finds none, as on an adapter that drives no display.
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT, IDXGIOutput** output) override {
        if (!output)
            return DXGI_ERROR_INVALID_CALL;
        *output = nullptr;
        return DXGI_ERROR_NOT_FOUND;
    }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) override {
        if (!desc)
            return E_INVALIDARG;
        describe(*desc);
        return S_OK;
    }
    // What Windows answers for Direct3D 11 and later interfaces, and so for every one a Direct3D 12
    // program could ask about.
    HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID, LARGE_INTEGER*) override { return DXGI_ERROR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override {
        if (!desc)
            return E_INVALIDARG;
        describe(*desc);
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(physical, &properties);
        desc->Flags =
            properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ? DXGI_ADAPTER_FLAG_SOFTWARE : DXGI_ADAPTER_FLAG_NONE;
        return S_OK;
    }

    // The fields DXGI_ADAPTER_DESC and DXGI_ADAPTER_DESC1 share.
    template <class Desc> void describe(Desc& desc) const {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(physical, &properties);
        VkPhysicalDeviceMemoryProperties memory;
        vkGetPhysicalDeviceMemoryProperties(physical, &memory);
        desc = Desc();
        // Device names are ASCII; each byte becomes one wide character.
        for (size_t i = 0; i + 1 < std::size(desc.Description) && properties.deviceName[i]; ++i)
            desc.Description[i] = WCHAR(static_cast<unsigned char>(properties.deviceName[i]));
        desc.VendorId = properties.vendorID;
        desc.DeviceId = properties.deviceID;
        for (uint32_t i = 0; i < memory.memoryHeapCount; ++i) {
            const VkMemoryHeap& heap = memory.memoryHeaps[i];
            (heap.flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT ? desc.DedicatedVideoMemory : desc.SharedSystemMemory) +=
                SIZE_T(heap.size);
        }
        desc.AdapterLuid = luid;
    }
};

class SwapChainImpl final : public DxgiObject<IDXGISwapChain3> {
public:
    Ref<DeviceImpl> device;
    Ref<CommandQueueImpl> queue;
    SDL_Window* window = nullptr;
    DXGI_SWAP_CHAIN_DESC1 desc = {};
    DXGI_SWAP_CHAIN_FULLSCREEN_DESC fullscreen = {}; // as given; the chain is always windowed
    std::vector<ResourceImpl*> backBuffers;          // owned references
    UINT current = 0;
    UINT presentCount = 0;
    DXGI_RGBA background = {0, 0, 0, 1};
    UINT maximumFrameLatency = 1;

    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkFormat surfaceFormat = VK_FORMAT_UNDEFINED;
    VkExtent2D extent = {0, 0};
    VkPresentModeKHR presentMode = VK_PRESENT_MODE_FIFO_KHR;
    std::vector<VkImage> images;
    std::vector<VkSemaphore> renderDone; // one per swap-chain image
    bool outOfDate = false;

    // Present's copies in flight: each slot is reused once its submission has finished.
    static constexpr int slotCount = 3;
    struct Slot {
        VkCommandBuffer commands = VK_NULL_HANDLE;
        VkSemaphore acquired = VK_NULL_HANDLE;
        uint64_t serial = 0;
    };
    Slot slots[slotCount];
    int nextSlot = 0;
    VkCommandPool pool = VK_NULL_HANDLE;

    std::unique_ptr<SharedMemoryPresenter> sharedMemory; // null: the Vulkan swap chain presents
    ResourceImpl* readback = nullptr;  // owned: the frame at the window's size, read back for the server
    ResourceImpl* stretched = nullptr; // owned: the back buffer scaled to the window, when their sizes differ

    ~SwapChainImpl() override;

    // IDXGIDeviceSubObject: the queue the chain presents on, which is what a Direct3D 12 chain is made with.
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override {
        return static_cast<ID3D12CommandQueue*>(queue.get())->QueryInterface(riid, out);
    }

    // IDXGISwapChain
    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override;
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID riid, void** surface) override;
    HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL fullscreenState, IDXGIOutput*) override {
        if (!fullscreenState)
            return S_OK; // already windowed; programs say so before they release the chain
        return unsupported("IDXGISwapChain::SetFullscreenState");
    }
    HRESULT STDMETHODCALLTYPE GetFullscreenState(BOOL* fullscreenState, IDXGIOutput** target) override {
        if (fullscreenState)
            *fullscreenState = FALSE;
        if (target)
            *target = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SWAP_CHAIN_DESC* out) override;
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override;
    HRESULT STDMETHODCALLTYPE ResizeTarget(const DXGI_MODE_DESC*) override {
        return unsupported("IDXGISwapChain::ResizeTarget");
    }
    HRESULT STDMETHODCALLTYPE GetContainingOutput(IDXGIOutput** output) override {
        if (output)
            *output = nullptr;
        return unsupported("IDXGISwapChain::GetContainingOutput");
    }
    HRESULT STDMETHODCALLTYPE GetFrameStatistics(DXGI_FRAME_STATISTICS*) override {
        return unsupported("IDXGISwapChain::GetFrameStatistics");
    }
    HRESULT STDMETHODCALLTYPE GetLastPresentCount(UINT* count) override {
        if (!count)
            return E_INVALIDARG;
        *count = presentCount;
        return S_OK;
    }

    // IDXGISwapChain1
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* out) override {
        if (!out)
            return E_INVALIDARG;
        *out = desc;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFullscreenDesc(DXGI_SWAP_CHAIN_FULLSCREEN_DESC* out) override {
        if (!out)
            return E_INVALIDARG;
        *out = fullscreen;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHwnd(SDL_Window** out) override {
        if (!out)
            return DXGI_ERROR_INVALID_CALL;
        *out = window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCoreWindow(REFIID, void** out) override {
        if (out)
            *out = nullptr;
        return DXGI_ERROR_INVALID_CALL; // the chain is a window's, not a CoreWindow's
    }
    HRESULT STDMETHODCALLTYPE Present1(UINT syncInterval, UINT flags,
                                       const DXGI_PRESENT_PARAMETERS* parameters) override {
        // Both keep or move parts of the previous frame, which this chain does not hold on to.
        if (parameters && (parameters->DirtyRectsCount != 0 || parameters->pScrollRect))
            return unsupported("IDXGISwapChain1::Present1 with dirty or scrolled rectangles");
        return Present(syncInterval, flags);
    }
    BOOL STDMETHODCALLTYPE IsTemporaryMonoSupported() override { return FALSE; }
    HRESULT STDMETHODCALLTYPE GetRestrictToOutput(IDXGIOutput** output) override {
        if (!output)
            return E_INVALIDARG;
        *output = nullptr; // made with no output to keep to
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetBackgroundColor(const DXGI_RGBA* color) override {
        if (!color)
            return E_INVALIDARG;
        background = *color; // never seen: the buffers are stretched over the whole window
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBackgroundColor(DXGI_RGBA* color) override {
        if (!color)
            return E_INVALIDARG;
        *color = background;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetRotation(DXGI_MODE_ROTATION rotation) override {
        if (rotation == DXGI_MODE_ROTATION_IDENTITY || rotation == DXGI_MODE_ROTATION_UNSPECIFIED)
            return S_OK;
        return unsupported("IDXGISwapChain1::SetRotation");
    }
    HRESULT STDMETHODCALLTYPE GetRotation(DXGI_MODE_ROTATION* rotation) override {
        if (!rotation)
            return E_INVALIDARG;
        *rotation = DXGI_MODE_ROTATION_IDENTITY;
        return S_OK;
    }

    // IDXGISwapChain2
    HRESULT STDMETHODCALLTYPE SetSourceSize(UINT, UINT) override {
        return unsupported("IDXGISwapChain2::SetSourceSize");
    }
    HRESULT STDMETHODCALLTYPE GetSourceSize(UINT* width, UINT* height) override {
        if (!width || !height)
            return E_INVALIDARG;
        *width = desc.Width; // the whole buffer, as SetSourceSize was never taken
        *height = desc.Height;
        return S_OK;
    }
    // No frame waits in a queue (see the top of this file): the latency is kept for
    // GetMaximumFrameLatency only, and the waitable object is always set.
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT latency) override {
        if (!(desc.Flags & DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT) || latency == 0 ||
            latency > maxBufferCount)
            return DXGI_ERROR_INVALID_CALL;
        maximumFrameLatency = latency;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMaximumFrameLatency(UINT* latency) override {
        if (!latency)
            return E_INVALIDARG;
        *latency = maximumFrameLatency;
        return S_OK;
    }
    HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() override {
        if (!(desc.Flags & DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT))
            return nullptr;
        return CreateEvent(nullptr, TRUE, TRUE, nullptr); // the caller closes it
    }
    // Composition swap chains only.
    HRESULT STDMETHODCALLTYPE SetMatrixTransform(const DXGI_MATRIX_3X2_F*) override { return DXGI_ERROR_INVALID_CALL; }
    HRESULT STDMETHODCALLTYPE GetMatrixTransform(DXGI_MATRIX_3X2_F*) override { return DXGI_ERROR_INVALID_CALL; }

    // IDXGISwapChain3
    UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override { return current; }
    // The back buffers' UNORM values go to the screen as they are: sRGB-encoded colour, which is what
    // this colour space means, and the only one the chain shows.
    HRESULT STDMETHODCALLTYPE CheckColorSpaceSupport(DXGI_COLOR_SPACE_TYPE space, UINT* support) override {
        if (!support)
            return E_INVALIDARG;
        *support =
            space == DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709 ? DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorSpace1(DXGI_COLOR_SPACE_TYPE space) override {
        return space == DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709 ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE ResizeBuffers1(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags,
                                             const UINT* nodeMasks, IUnknown* const* presentQueues) override;

    HRESULT create(CommandQueueImpl* presentQueue, SDL_Window* target);
    bool occluded() const;
    HRESULT createBackBuffers();
    void releaseBackBuffers();
    bool prepareSwapchain(VkPresentModeKHR wanted);
    void destroySwapchain();
    Slot& nextFreeSlot();
    VkCommandBuffer beginCommands(Slot& slot);
    HRESULT presentThroughSharedMemory(ResourceImpl* source);
    HRESULT showInPlace(ResourceImpl* source, bool bgra);
    // Hands the frame to the X server; on a refusal, later frames go through the Vulkan swap chain.
    void show(const uint8_t* pixels, UINT width, UINT height, size_t rowBytes, bool bgra);
    bool prepareReadback(ResourceImpl* source, UINT width, UINT height);
};

class FactoryImpl final : public DxgiObject<IDXGIFactory4> {
public:
    UINT creationFlags = 0;
    SDL_Window* associatedWindow = nullptr;

    // IDXGIFactory
    HRESULT STDMETHODCALLTYPE EnumAdapters(UINT index, IDXGIAdapter** adapter) override {
        return enumAdapter(index, __uuidof(IDXGIAdapter), reinterpret_cast<void**>(adapter));
    }
    // SDL, not DXGI, watches the window's keys: the association is only kept for GetWindowAssociation.
    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(SDL_Window* window, UINT flags) override {
        if (flags & ~UINT(DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_PRINT_SCREEN))
            return DXGI_ERROR_INVALID_CALL;
        associatedWindow = window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetWindowAssociation(SDL_Window** window) override {
        if (!window)
            return DXGI_ERROR_INVALID_CALL;
        *window = associatedWindow;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                              IDXGISwapChain** swapChain) override;
    HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter(HMODULE, IDXGIAdapter** adapter) override {
        if (adapter)
            *adapter = nullptr;
        return unsupported("IDXGIFactory::CreateSoftwareAdapter");
    }

    // IDXGIFactory1
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override {
        return enumAdapter(index, __uuidof(IDXGIAdapter1), reinterpret_cast<void**>(adapter));
    }
    BOOL STDMETHODCALLTYPE IsCurrent() override { return TRUE; } // the adapters never change while running

    // IDXGIFactory2
    BOOL STDMETHODCALLTYPE IsWindowedStereoEnabled() override { return FALSE; }
    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, SDL_Window* window,
                                                     const DXGI_SWAP_CHAIN_DESC1* desc,
                                                     const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                                     IDXGIOutput* output, IDXGISwapChain1** swapChain) override;
    HRESULT STDMETHODCALLTYPE CreateSwapChainForCoreWindow(IUnknown*, IUnknown*, const DXGI_SWAP_CHAIN_DESC1*,
                                                           IDXGIOutput*, IDXGISwapChain1** swapChain) override {
        if (swapChain)
            *swapChain = nullptr;
        return unsupported("IDXGIFactory2::CreateSwapChainForCoreWindow");
    }
    HRESULT STDMETHODCALLTYPE GetSharedResourceAdapterLuid(HANDLE, LUID*) override {
        return unsupported("IDXGIFactory2::GetSharedResourceAdapterLuid");
    }
    HRESULT STDMETHODCALLTYPE RegisterStereoStatusWindow(SDL_Window*, UINT, DWORD* cookie) override {
        return refuseRegistration("IDXGIFactory2::RegisterStereoStatusWindow", cookie);
    }
    HRESULT STDMETHODCALLTYPE RegisterStereoStatusEvent(HANDLE, DWORD* cookie) override {
        return refuseRegistration("IDXGIFactory2::RegisterStereoStatusEvent", cookie);
    }
    void STDMETHODCALLTYPE UnregisterStereoStatus(DWORD) override {
        unsupported("IDXGIFactory2::UnregisterStereoStatus");
    }
    HRESULT STDMETHODCALLTYPE RegisterOcclusionStatusWindow(SDL_Window*, UINT, DWORD* cookie) override {
        return refuseRegistration("IDXGIFactory2::RegisterOcclusionStatusWindow", cookie);
    }
    HRESULT STDMETHODCALLTYPE RegisterOcclusionStatusEvent(HANDLE, DWORD* cookie) override {
        return refuseRegistration("IDXGIFactory2::RegisterOcclusionStatusEvent", cookie);
    }
    void STDMETHODCALLTYPE UnregisterOcclusionStatus(DWORD) override {
        unsupported("IDXGIFactory2::UnregisterOcclusionStatus");
    }
    HRESULT STDMETHODCALLTYPE CreateSwapChainForComposition(IUnknown*, const DXGI_SWAP_CHAIN_DESC1*, IDXGIOutput*,
                                                            IDXGISwapChain1** swapChain) override {
        if (swapChain)
            *swapChain = nullptr;
        return unsupported("IDXGIFactory2::CreateSwapChainForComposition");
    }

    // IDXGIFactory3
    UINT STDMETHODCALLTYPE GetCreationFlags() override { return creationFlags; }

    // IDXGIFactory4
    HRESULT STDMETHODCALLTYPE EnumAdapterByLuid(LUID luid, REFIID riid, void** adapter) override;
    // Windows' software rasterizer; here the first CPU Vulkan device (lavapipe), where there is one.
    HRESULT STDMETHODCALLTYPE EnumWarpAdapter(REFIID riid, void** adapter) override;

    HRESULT enumAdapter(UINT index, REFIID riid, void** out);
    AdapterImpl* makeAdapter(size_t index);
    // The windowed flip-model chain both creation methods make.
    HRESULT createSwapChain(IUnknown* device, SDL_Window* window, const DXGI_SWAP_CHAIN_DESC1* desc,
                            const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc, IDXGIOutput* output,
                            IDXGISwapChain1** out);

private:
    static HRESULT refuseRegistration(const char* method, DWORD* cookie) {
        if (cookie)
            *cookie = 0;
        return unsupported(method);
    }
};

} // namespace

VkPhysicalDevice d3d12vk::physicalDeviceOf(IUnknown* adapter) {
    auto* a = dynamic_cast<AdapterImpl*>(adapter);
    return a ? a->physical : VK_NULL_HANDLE;
}

HRESULT CreateDXGIFactory1(REFIID riid, void** factory) { return CreateDXGIFactory2(0, riid, factory); }

HRESULT CreateDXGIFactory2(UINT flags, REFIID riid, void** factory) {
    if (!factory)
        return E_INVALIDARG;
    *factory = nullptr;
    if (flags & ~UINT(DXGI_CREATE_FACTORY_DEBUG))
        return E_INVALIDARG;
    if (!instance())
        return E_FAIL;
    auto* object = new FactoryImpl();
    object->creationFlags = flags;
    return handOver(object, riid, factory);
}

AdapterImpl* FactoryImpl::makeAdapter(size_t index) {
    auto* adapter = new AdapterImpl();
    adapter->physical = instance()->adapters[index];
    adapter->luid = adapterLuid(adapter->physical); // what a device made on it answers
    adapter->parentObject = Ref<ObjectBase>(this);
    adapter->parent = static_cast<IUnknown*>(this);
    return adapter;
}

HRESULT FactoryImpl::enumAdapter(UINT index, REFIID riid, void** out) {
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    if (index >= instance()->adapters.size())
        return DXGI_ERROR_NOT_FOUND;
    return handOver(makeAdapter(index), riid, out);
}

HRESULT FactoryImpl::EnumAdapterByLuid(LUID luid, REFIID riid, void** out) {
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    const std::vector<VkPhysicalDevice>& adapters = instance()->adapters;
    for (size_t i = 0; i < adapters.size(); ++i)
        if (sameLuid(adapterLuid(adapters[i]), luid))
            return handOver(makeAdapter(i), riid, out);
    return DXGI_ERROR_NOT_FOUND;
}

HRESULT FactoryImpl::EnumWarpAdapter(REFIID riid, void** out) {
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    const std::vector<VkPhysicalDevice>& adapters = instance()->adapters;
    for (size_t i = 0; i < adapters.size(); ++i) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(adapters[i], &properties);
        if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU)
            return handOver(makeAdapter(i), riid, out);
    }
    return unsupported("IDXGIFactory4::EnumWarpAdapter without a CPU Vulkan device");
}

HRESULT FactoryImpl::CreateSwapChainForHwnd(IUnknown* device, SDL_Window* window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                            const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc, IDXGIOutput* output,
                                            IDXGISwapChain1** out) {
    return createSwapChain(device, window, desc, fullscreenDesc, output, out);
}

// The older description names the same chain; its mode (refresh rate, scan lines, scaling) goes into
// the newer one's full-screen description.
HRESULT FactoryImpl::CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** out) {
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    if (!desc || !flipModel(desc->SwapEffect)) {
        logError("CreateSwapChain: a flip-model description (DXGI_SWAP_EFFECT_FLIP_*) is needed");
        return DXGI_ERROR_INVALID_CALL;
    }
    const DXGI_MODE_DESC& mode = desc->BufferDesc;
    DXGI_SWAP_CHAIN_DESC1 desc1 = {};
    desc1.Width = mode.Width;
    desc1.Height = mode.Height;
    desc1.Format = mode.Format;
    desc1.SampleDesc = desc->SampleDesc;
    desc1.BufferUsage = desc->BufferUsage;
    desc1.BufferCount = desc->BufferCount;
    desc1.Scaling = DXGI_SCALING_STRETCH;
    desc1.SwapEffect = desc->SwapEffect;
    desc1.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    desc1.Flags = desc->Flags;
    const DXGI_SWAP_CHAIN_FULLSCREEN_DESC fullscreenDesc = {mode.RefreshRate, mode.ScanlineOrdering, mode.Scaling,
                                                            desc->Windowed};
    IDXGISwapChain1* chain = nullptr;
    HRESULT hr = createSwapChain(device, desc->OutputWindow, &desc1, &fullscreenDesc, nullptr, &chain);
    *out = chain;
    return hr;
}

HRESULT FactoryImpl::createSwapChain(IUnknown* device, SDL_Window* window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                     const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc, IDXGIOutput* output,
                                     IDXGISwapChain1** out) {
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    auto* queue = dynamic_cast<CommandQueueImpl*>(device);
    if (!queue || queue->desc.Type != D3D12_COMMAND_LIST_TYPE_DIRECT || !window || !desc || output ||
        !validFormat(desc->Format) || desc->Stereo || desc->SampleDesc.Count != 1 || desc->BufferCount < 2 ||
        desc->BufferCount > maxBufferCount || !flipModel(desc->SwapEffect)) {
        logError("a swap chain needs a direct command queue, an SDL window and a flip-model description");
        return DXGI_ERROR_INVALID_CALL;
    }
    if (!queue->device->vk->hasSwapchain) {
        logError("the device cannot present (no VK_KHR_swapchain)");
        return DXGI_ERROR_INVALID_CALL;
    }
    auto* chain = new SwapChainImpl();
    chain->desc = *desc;
    if (fullscreenDesc)
        chain->fullscreen = *fullscreenDesc;
    else
        chain->fullscreen.Windowed = TRUE;
    if (!chain->fullscreen.Windowed) // asked for full screen: the chain opens windowed, as after Alt+Enter
        unsupported("full-screen swap chains at creation (made windowed)");
    chain->fullscreen.Windowed = TRUE;
    chain->parentObject = Ref<ObjectBase>(this);
    chain->parent = static_cast<IUnknown*>(this);
    HRESULT hr = chain->create(queue, window);
    if (FAILED(hr)) {
        chain->Release();
        return hr;
    }
    *out = chain;
    return S_OK;
}

HRESULT SwapChainImpl::create(CommandQueueImpl* presentQueue, SDL_Window* target) {
    device = presentQueue->device;
    queue = presentQueue;
    window = target;
    if (!SDL_Vulkan_CreateSurface(window, instance()->instance, &surface)) {
        logError("SDL_Vulkan_CreateSurface: %s (the window needs SDL_WINDOW_VULKAN)", SDL_GetError());
        return DXGI_ERROR_INVALID_CALL;
    }
    VulkanDevice& vk = *device->vk;
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(vk.physical, vk.queueFamily, surface, &supported);
    if (!supported) {
        logError("the device's queue cannot present to this window");
        return DXGI_ERROR_INVALID_CALL;
    }
    VkCommandPoolCreateInfo poolInfo = vkInit<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = vk.queueFamily;
    vkCreateCommandPool(vk.device, &poolInfo, nullptr, &pool);
    VkSemaphoreCreateInfo semaphoreInfo = vkInit<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    for (Slot& slot : slots) {
        VkCommandBufferAllocateInfo allocate =
            vkInit<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
        allocate.commandPool = pool;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        vkAllocateCommandBuffers(vk.device, &allocate, &slot.commands);
        vkCreateSemaphore(vk.device, &semaphoreInfo, nullptr, &slot.acquired);
    }
    const char* keepSwapchain = std::getenv("CENDRAK_VULKAN_SWAPCHAIN");
    if (vk.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU &&
        !(keepSwapchain && std::strcmp(keepSwapchain, "1") == 0))
        sharedMemory = SharedMemoryPresenter::open(window);
    return createBackBuffers();
}

bool SwapChainImpl::occluded() const {
    int width = 0, height = 0;
    SDL_Vulkan_GetDrawableSize(window, &width, &height);
    return width <= 0 || height <= 0 || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED);
}

HRESULT SwapChainImpl::createBackBuffers() {
    int drawableWidth = 0, drawableHeight = 0;
    SDL_Vulkan_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    // A size of 0 takes the window's; a minimised window still gets 1 by 1 buffers.
    if (desc.Width == 0)
        desc.Width = UINT(std::max(1, drawableWidth));
    if (desc.Height == 0)
        desc.Height = UINT(std::max(1, drawableHeight));
    D3D12_RESOURCE_DESC texture = {};
    texture.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    texture.Width = desc.Width;
    texture.Height = desc.Height;
    texture.DepthOrArraySize = 1;
    texture.MipLevels = 1;
    texture.Format = desc.Format;
    texture.SampleDesc = {1, 0};
    texture.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    for (UINT i = 0; i < desc.BufferCount; ++i) {
        ResourceImpl* buffer = nullptr;
        // Shown through shared memory, a buffer is read where it lies rather than copied out first.
        HRESULT hr = device->createResource(D3D12_HEAP_TYPE_DEFAULT, texture, D3D12_RESOURCE_STATE_PRESENT, &buffer,
                                            sharedMemory != nullptr);
        if (FAILED(hr))
            return hr;
        backBuffers.push_back(buffer);
    }
    current = 0;
    return S_OK;
}

void SwapChainImpl::releaseBackBuffers() {
    for (ResourceImpl* buffer : backBuffers)
        buffer->Release();
    backBuffers.clear();
}

void SwapChainImpl::destroySwapchain() {
    VkDevice d = device->vk->device;
    for (VkSemaphore s : renderDone)
        vkDestroySemaphore(d, s, nullptr);
    renderDone.clear();
    images.clear();
    if (swapchain)
        vkDestroySwapchainKHR(d, swapchain, nullptr);
    swapchain = VK_NULL_HANDLE;
}

SwapChainImpl::~SwapChainImpl() {
    VulkanDevice& vk = *device->vk;
    vk.waitIdle();
    destroySwapchain();
    for (Slot& slot : slots)
        if (slot.acquired)
            vkDestroySemaphore(vk.device, slot.acquired, nullptr);
    if (pool)
        vkDestroyCommandPool(vk.device, pool, nullptr);
    if (surface)
        vkDestroySurfaceKHR(instance()->instance, surface, nullptr);
    releaseBackBuffers();
    for (ResourceImpl* owned : {readback, stretched})
        if (owned)
            owned->Release();
}

// Makes or remakes the Vulkan swap chain when the window's size or the present mode changed.
// False when there is nothing to present to (a minimised window).
bool SwapChainImpl::prepareSwapchain(VkPresentModeKHR wanted) {
    VulkanDevice& vk = *device->vk;
    VkSurfaceCapabilitiesKHR caps;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk.physical, surface, &caps) != VK_SUCCESS)
        return false;
    VkExtent2D size = caps.currentExtent;
    if (size.width == UINT32_MAX) // the surface takes the size of the swap chain
        size = {std::clamp(desc.Width, caps.minImageExtent.width, caps.maxImageExtent.width),
                std::clamp(desc.Height, caps.minImageExtent.height, caps.maxImageExtent.height)};
    if (size.width == 0 || size.height == 0)
        return false;
    if (swapchain && !outOfDate && size.width == extent.width && size.height == extent.height && wanted == presentMode)
        return true;

    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(vk.physical, surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(vk.physical, surface, &count, formats.data());
    if (formats.empty() || !(caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT))
        return false;
    // The back buffers hold UNORM values that go to the screen as they are: a UNORM surface of either
    // channel order keeps them so (the copy swaps channels where needed).
    VkSurfaceFormatKHR chosen = formats[0];
    for (const VkSurfaceFormatKHR& f : formats)
        if (f.format == VK_FORMAT_B8G8R8A8_UNORM || f.format == VK_FORMAT_R8G8B8A8_UNORM) {
            chosen = f;
            break;
        }

    vk.waitIdle();
    VkSwapchainKHR old = swapchain;
    for (VkSemaphore s : renderDone)
        vkDestroySemaphore(vk.device, s, nullptr);
    renderDone.clear();

    VkSwapchainCreateInfoKHR info = vkInit<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
    info.surface = surface;
    info.minImageCount = std::max(caps.minImageCount, 2u);
    if (caps.maxImageCount != 0)
        info.minImageCount = std::min(info.minImageCount, caps.maxImageCount);
    info.imageFormat = chosen.format;
    info.imageColorSpace = chosen.colorSpace;
    info.imageExtent = size;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR; // the back buffers' alpha is not the window's
    if (!(caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR))
        info.compositeAlpha = VkCompositeAlphaFlagBitsKHR(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
    info.presentMode = wanted;
    info.clipped = VK_TRUE;
    info.oldSwapchain = old;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    VkResult result = vkCreateSwapchainKHR(vk.device, &info, nullptr, &created);
    if (old)
        vkDestroySwapchainKHR(vk.device, old, nullptr);
    swapchain = VK_NULL_HANDLE;
    images.clear();
    if (result != VK_SUCCESS) {
        logError("vkCreateSwapchainKHR failed (%d)", int(result));
        return false;
    }
    swapchain = created;
    surfaceFormat = chosen.format;
    extent = size;
    presentMode = wanted;
    outOfDate = false;
    vkGetSwapchainImagesKHR(vk.device, swapchain, &count, nullptr);
    images.resize(count);
    vkGetSwapchainImagesKHR(vk.device, swapchain, &count, images.data());
    VkSemaphoreCreateInfo semaphoreInfo = vkInit<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    renderDone.resize(count);
    for (VkSemaphore& s : renderDone)
        vkCreateSemaphore(vk.device, &semaphoreInfo, nullptr, &s);
    return true;
}

static VkPresentModeKHR presentModeFor(VulkanDevice& vk, VkSurfaceKHR surface, UINT syncInterval) {
    if (syncInterval > 0)
        return VK_PRESENT_MODE_FIFO_KHR; // waits for the vertical blank; every driver has it
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(vk.physical, surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(vk.physical, surface, &count, modes.data());
    for (VkPresentModeKHR m : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR})
        if (std::find(modes.begin(), modes.end(), m) != modes.end())
            return m;
    return VK_PRESENT_MODE_FIFO_KHR;
}

HRESULT SwapChainImpl::Present(UINT syncInterval, UINT flags) {
    if (syncInterval > 4)
        return DXGI_ERROR_INVALID_CALL;
    if ((flags & DXGI_PRESENT_ALLOW_TEARING) &&
        (syncInterval != 0 || !(desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING)))
        return DXGI_ERROR_INVALID_CALL;
    VulkanDevice& vk = *device->vk;
    if (flags & DXGI_PRESENT_TEST) // whether a frame would be seen; nothing is shown
        return vk.lost() ? DXGI_ERROR_DEVICE_REMOVED : occluded() ? DXGI_STATUS_OCCLUDED : S_OK;
    ResourceImpl* source = backBuffers[current];
    current = (current + 1) % UINT(backBuffers.size()); // the next buffer, whether or not the window shows it
    ++presentCount;
    if (vk.reached(DeviceLossPoint::Present))
        vk.lose(vk.armedReason.load());
    if (vk.lost())
        return DXGI_ERROR_DEVICE_REMOVED;
    if (sharedMemory)
        return presentThroughSharedMemory(source);
    if (!prepareSwapchain(presentModeFor(vk, surface, syncInterval)))
        return DXGI_STATUS_OCCLUDED;

    Slot& slot = nextFreeSlot();
    if (vk.lost())
        return DXGI_ERROR_DEVICE_REMOVED;
    uint32_t imageIndex = 0;
    VkResult acquired =
        vkAcquireNextImageKHR(vk.device, swapchain, UINT64_MAX, slot.acquired, VK_NULL_HANDLE, &imageIndex);
    if (acquired == VK_ERROR_OUT_OF_DATE_KHR) {
        outOfDate = true;
        return S_OK; // this frame is dropped; the next Present makes a new chain
    }
    if (acquired == VK_ERROR_DEVICE_LOST)
        vk.lose(DXGI_ERROR_DEVICE_REMOVED);
    if (acquired != VK_SUCCESS && acquired != VK_SUBOPTIMAL_KHR)
        return DXGI_ERROR_DEVICE_REMOVED;

    VkCommandBuffer commands = beginCommands(slot);
    // The back buffer waits in the present state (the general layout here) and returns to it.
    VkImageMemoryBarrier barriers[2] = {vkInit<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER),
                                        vkInit<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER)};
    for (VkImageMemoryBarrier& b : barriers) {
        b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    }
    barriers[0].srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barriers[0].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    barriers[0].oldLayout = VK_IMAGE_LAYOUT_GENERAL;
    barriers[0].newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    barriers[0].image = source->image;
    barriers[1].dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barriers[1].oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barriers[1].newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    barriers[1].image = images[imageIndex];
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                         nullptr, 2, barriers);
    VkImageBlit blit = {};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[1] = {int32_t(source->desc.Width), int32_t(source->desc.Height), 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.dstOffsets[1] = {int32_t(extent.width), int32_t(extent.height), 1};
    bool sameSize = source->desc.Width == extent.width && source->desc.Height == extent.height;
    vkCmdBlitImage(commands, source->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, images[imageIndex],
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, sameSize ? VK_FILTER_NEAREST : VK_FILTER_LINEAR);
    barriers[0].srcAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    barriers[0].dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barriers[0].oldLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    barriers[0].newLayout = VK_IMAGE_LAYOUT_GENERAL;
    barriers[1].srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barriers[1].dstAccessMask = 0;
    barriers[1].oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    barriers[1].newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                         nullptr, 2, barriers);
    vkEndCommandBuffer(commands);

    VulkanDevice::Wait wait = {slot.acquired, 0, VK_PIPELINE_STAGE_TRANSFER_BIT};
    VulkanDevice::Signal signal = {renderDone[imageIndex], 0};
    slot.serial = vk.submit(&commands, 1, &wait, 1, &signal, 1);
    if (vk.lost())
        return DXGI_ERROR_DEVICE_REMOVED; // nothing will signal renderDone: presenting would wait forever

    VkPresentInfoKHR info = vkInit<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &renderDone[imageIndex];
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain;
    info.pImageIndices = &imageIndex;
    VkResult presented = vkQueuePresentKHR(vk.queue, &info);
    if (presented == VK_ERROR_OUT_OF_DATE_KHR || presented == VK_SUBOPTIMAL_KHR)
        outOfDate = true;
    else if (presented != VK_SUCCESS) {
        if (presented == VK_ERROR_DEVICE_LOST)
            vk.lose(DXGI_ERROR_DEVICE_REMOVED);
        return DXGI_ERROR_DEVICE_REMOVED;
    }
    return S_OK;
}

SwapChainImpl::Slot& SwapChainImpl::nextFreeSlot() {
    Slot& slot = slots[nextSlot];
    nextSlot = (nextSlot + 1) % slotCount;
    device->vk->waitSerial(slot.serial);
    return slot;
}

// The slot's command buffer, begun again and ordered after everything submitted before it.
VkCommandBuffer SwapChainImpl::beginCommands(Slot& slot) {
    vkResetCommandBuffer(slot.commands, 0);
    VkCommandBufferBeginInfo begin = vkInit<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(slot.commands, &begin);
    VulkanDevice::fullBarrier(slot.commands);
    return slot.commands;
}

// The read-back buffer for a window of width x height, and the image that stretches the back buffer
// to it when the two sizes differ.
bool SwapChainImpl::prepareReadback(ResourceImpl* source, UINT width, UINT height) {
    const bool stretch = source->desc.Width != width || source->desc.Height != height;
    if (stretch && (!stretched || stretched->desc.Width != width || stretched->desc.Height != height ||
                    stretched->desc.Format != source->desc.Format)) {
        if (stretched)
            stretched->Release();
        stretched = nullptr;
        D3D12_RESOURCE_DESC texture = source->desc;
        texture.Width = width;
        texture.Height = height;
        texture.Flags = D3D12_RESOURCE_FLAG_NONE;
        if (FAILED(
                device->createResource(D3D12_HEAP_TYPE_DEFAULT, texture, D3D12_RESOURCE_STATE_COPY_DEST, &stretched)))
            return false;
    }
    const UINT64 bytes = UINT64(width) * height * 4;
    if (!readback || readback->desc.Width < bytes) {
        if (readback)
            readback->Release();
        readback = nullptr;
        D3D12_RESOURCE_DESC buffer = {};
        buffer.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
        buffer.Width = bytes;
        buffer.Height = 1;
        buffer.DepthOrArraySize = 1;
        buffer.MipLevels = 1;
        buffer.SampleDesc = {1, 0};
        buffer.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
        if (FAILED(device->createResource(D3D12_HEAP_TYPE_READBACK, buffer, D3D12_RESOURCE_STATE_COPY_DEST, &readback)))
            return false;
    }
    return true;
}

// Copies the back buffer (stretched to the window where the sizes differ) into the read-back buffer,
// waits for it and gives it to the X server. The wait costs a software device nothing: its frame is
// drawn by the time the copy runs, and the game waits for the frame right after Present anyway.
HRESULT SwapChainImpl::presentThroughSharedMemory(ResourceImpl* source) {
    VulkanDevice& vk = *device->vk;
    int width = 0, height = 0;
    SDL_Vulkan_GetDrawableSize(window, &width, &height);
    if (width <= 0 || height <= 0)
        return DXGI_STATUS_OCCLUDED;
    const bool bgra = source->desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM;
    const bool stretch = source->desc.Width != UINT64(width) || source->desc.Height != UINT(height);
    if (source->hostPixels && !stretch)
        return showInPlace(source, bgra);
    if (!prepareReadback(source, UINT(width), UINT(height)))
        return E_OUTOFMEMORY;
    Slot& slot = nextFreeSlot();
    if (vk.lost())
        return DXGI_ERROR_DEVICE_REMOVED;
    VkCommandBuffer commands = beginCommands(slot);
    auto transition = [&](VkImage image, VkImageLayout from, VkImageLayout to) {
        VkImageMemoryBarrier b = vkInit<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        b.oldLayout = from;
        b.newLayout = to;
        b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.image = image;
        b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &b);
    };
    // The back buffer waits in the present state (the general layout here) and returns to it.
    transition(source->image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkImage shown = source->image;
    if (stretch) {
        transition(stretched->image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        VkImageBlit blit = {};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        blit.srcOffsets[1] = {int32_t(source->desc.Width), int32_t(source->desc.Height), 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        blit.dstOffsets[1] = {width, height, 1};
        vkCmdBlitImage(commands, source->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, stretched->image,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
        transition(stretched->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        shown = stretched->image;
    }
    VkBufferImageCopy region = {};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {uint32_t(width), uint32_t(height), 1};
    vkCmdCopyImageToBuffer(commands, shown, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback->buffer, 1, &region);
    transition(source->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL);
    VkMemoryBarrier toHost = vkInit<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &toHost, 0,
                         nullptr, 0, nullptr);
    vkEndCommandBuffer(commands);
    slot.serial = vk.submit(&commands, 1, nullptr, 0, nullptr, 0);
    vk.waitSerial(slot.serial);
    if (vk.lost())
        return DXGI_ERROR_DEVICE_REMOVED;
    void* pixels = nullptr;
    readback->Map(0, nullptr, &pixels);
    show(static_cast<const uint8_t*>(pixels), UINT(width), UINT(height), size_t(width) * 4, bgra);
    return S_OK;
}

// A back buffer of the window's size in host memory: once the work before Present is done (which the
// game waits for right after anyway), its rows go to the X server as they lie.
HRESULT SwapChainImpl::showInPlace(ResourceImpl* source, bool bgra) {
    VulkanDevice& vk = *device->vk;
    vk.waitSerial(vk.submittedSerial);
    if (vk.lost())
        return DXGI_ERROR_DEVICE_REMOVED;
    if (!source->coherent) {
        VkMappedMemoryRange range = vkInit<VkMappedMemoryRange>(VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
        range.memory = source->memory;
        range.size = VK_WHOLE_SIZE;
        vkInvalidateMappedMemoryRanges(vk.device, 1, &range);
    }
    show(source->hostPixels, UINT(source->desc.Width), source->desc.Height, size_t(source->hostRowPitch), bgra);
    return S_OK;
}

void SwapChainImpl::show(const uint8_t* pixels, UINT width, UINT height, size_t rowBytes, bool bgra) {
    if (!sharedMemory->show(pixels, width, height, rowBytes, bgra)) {
        logError("the X server refused a frame in shared memory; presenting through the Vulkan swap chain");
        sharedMemory.reset();
    }
}

HRESULT SwapChainImpl::GetBuffer(UINT buffer, REFIID riid, void** out) {
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    if (buffer >= backBuffers.size())
        return DXGI_ERROR_INVALID_CALL;
    return backBuffers[buffer]->QueryInterface(riid, out);
}

HRESULT SwapChainImpl::GetDesc(DXGI_SWAP_CHAIN_DESC* out) {
    if (!out)
        return E_INVALIDARG;
    out->BufferDesc = {desc.Width,        desc.Height, fullscreen.RefreshRate, desc.Format, fullscreen.ScanlineOrdering,
                       fullscreen.Scaling};
    out->SampleDesc = desc.SampleDesc;
    out->BufferUsage = desc.BufferUsage;
    out->BufferCount = desc.BufferCount;
    out->OutputWindow = window;
    out->Windowed = TRUE;
    out->SwapEffect = desc.SwapEffect;
    out->Flags = desc.Flags;
    return S_OK;
}

HRESULT SwapChainImpl::ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags) {
    if (bufferCount > maxBufferCount || bufferCount == 1 || (format != DXGI_FORMAT_UNKNOWN && !validFormat(format)) ||
        (flags & fixedSwapChainFlags) != (desc.Flags & fixedSwapChainFlags))
        return DXGI_ERROR_INVALID_CALL;
    for (ResourceImpl* buffer : backBuffers)
        if (buffer->references.load() != 1) {
            logError("ResizeBuffers: a back buffer is still referenced outside the swap chain");
            return DXGI_ERROR_INVALID_CALL;
        }
    device->vk->waitIdle(); // Present's copies may still read the old buffers
    releaseBackBuffers();
    if (bufferCount != 0)
        desc.BufferCount = bufferCount;
    if (format != DXGI_FORMAT_UNKNOWN)
        desc.Format = format;
    desc.Width = width;
    desc.Height = height;
    desc.Flags = flags;
    // The buffers are made even on a lost device, so that a caller that does not look at the result
    // still holds valid ones.
    HRESULT hr = createBackBuffers();
    return SUCCEEDED(hr) && device->vk->lost() ? DXGI_ERROR_DEVICE_REMOVED : hr;
}

// The device has one node, and every queue of it submits to the same Vulkan queue: buffers on node 0
// presented from one queue are what ResizeBuffers makes. A queue for each buffer is not offered.
HRESULT SwapChainImpl::ResizeBuffers1(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags,
                                      const UINT* nodeMasks, IUnknown* const* presentQueues) {
    if (!nodeMasks && !presentQueues)
        return ResizeBuffers(bufferCount, width, height, format, flags);
    if (!nodeMasks || !presentQueues)
        return DXGI_ERROR_INVALID_CALL; // each buffer's queue goes with its node
    const UINT count = bufferCount ? bufferCount : desc.BufferCount;
    auto* first = dynamic_cast<CommandQueueImpl*>(presentQueues[0]);
    for (UINT i = 0; i < count; ++i)
        if (nodeMasks[i] > 1 || !dynamic_cast<CommandQueueImpl*>(presentQueues[i]))
            return DXGI_ERROR_INVALID_CALL;
    for (UINT i = 1; i < count; ++i)
        if (dynamic_cast<CommandQueueImpl*>(presentQueues[i]) != first)
            return unsupported("IDXGISwapChain3::ResizeBuffers1 with more than one present queue");
    if (first->device.get() != device.get() || first->desc.Type != D3D12_COMMAND_LIST_TYPE_DIRECT)
        return DXGI_ERROR_INVALID_CALL;
    HRESULT hr = ResizeBuffers(bufferCount, width, height, format, flags);
    if (SUCCEEDED(hr) || hr == DXGI_ERROR_DEVICE_REMOVED) // the buffers were made again
        queue = first;
    return hr;
}
