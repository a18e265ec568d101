// The DXGI factory, adapters and the swap chain. The swap chain's back buffers are two textures of
// our own; Present copies the current one (scaled to the window, as DXGI_SCALING_STRETCH does) into
// an image of a Vulkan swap chain on the window's surface and presents that. This keeps Direct3D's
// buffer indices (0, 1, 0, ...) whatever number and order of images the driver hands out, and lets
// ResizeBuffers and the window's size change independently.
// On a software (CPU) device in an X11 window, Present hands the frame to the X server through shared
// memory instead (SharedMemoryPresenter.h): the back buffers lie in linear rows of host memory and are
// read in place, or read back first where the device cannot make them so or the sizes differ;
// CENDRAK_VULKAN_SWAPCHAIN=1 in the environment keeps the Vulkan swap chain there too.
#include "engine/platform/d3d12/Objects.h"
#include "engine/platform/d3d12/SharedMemoryPresenter.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

using namespace d3d12vk;

namespace {

class AdapterImpl final : public ComObject<IDXGIAdapter1> {
public:
    VkPhysicalDevice physical = VK_NULL_HANDLE;

    HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) override {
        if (!desc)
            return E_INVALIDARG;
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(physical, &properties);
        VkPhysicalDeviceMemoryProperties memory;
        vkGetPhysicalDeviceMemoryProperties(physical, &memory);
        *desc = DXGI_ADAPTER_DESC1();
        std::swprintf(desc->Description, 128, L"%s", properties.deviceName);
        desc->VendorId = properties.vendorID;
        desc->DeviceId = properties.deviceID;
        for (uint32_t i = 0; i < memory.memoryHeapCount; ++i)
            if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
                desc->DedicatedVideoMemory += SIZE_T(memory.memoryHeaps[i].size);
        desc->Flags =
            properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ? DXGI_ADAPTER_FLAG_SOFTWARE : DXGI_ADAPTER_FLAG_NONE;
        return S_OK;
    }
};

class SwapChainImpl final : public ComObject<IDXGISwapChain3> {
public:
    Ref<DeviceImpl> device;
    Ref<CommandQueueImpl> queue;
    SDL_Window* window = nullptr;
    DXGI_SWAP_CHAIN_DESC1 desc = {};
    std::vector<ResourceImpl*> backBuffers; // owned references
    UINT current = 0;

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
    ResourceImpl* readback = nullptr; // owned: the frame at the window's size, read back for the server
    ResourceImpl* stretched = nullptr; // owned: the back buffer scaled to the window, when their sizes differ

    ~SwapChainImpl() override;
    HRESULT Present(UINT syncInterval, UINT flags) override;
    HRESULT GetBuffer(UINT buffer, REFIID riid, void** surface) override;
    HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags) override;
    HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* out) override {
        if (!out)
            return E_INVALIDARG;
        *out = desc;
        return S_OK;
    }
    UINT GetCurrentBackBufferIndex() override { return current; }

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

class FactoryImpl final : public ComObject<IDXGIFactory4> {
public:
    HRESULT EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override {
        if (!adapter)
            return E_INVALIDARG;
        *adapter = nullptr;
        Instance* vulkan = instance();
        if (!vulkan || index >= vulkan->adapters.size())
            return DXGI_ERROR_NOT_FOUND;
        auto* a = new AdapterImpl();
        a->physical = vulkan->adapters[index];
        *adapter = a;
        return S_OK;
    }
    HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                   const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc, IDXGIOutput* output,
                                   IDXGISwapChain1** swapChain) override;
};

bool validFormat(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM;
}

} // namespace

VkPhysicalDevice d3d12vk::physicalDeviceOf(IUnknown* adapter) {
    auto* a = dynamic_cast<AdapterImpl*>(adapter);
    return a ? a->physical : VK_NULL_HANDLE;
}

HRESULT CreateDXGIFactory1(REFIID riid, void** factory) {
    if (!factory)
        return E_INVALIDARG;
    *factory = nullptr;
    if (!instance())
        return E_FAIL;
    return handOver(new FactoryImpl(), riid, factory);
}

HRESULT FactoryImpl::CreateSwapChainForHwnd(IUnknown* deviceIn, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                            const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput* output,
                                            IDXGISwapChain1** out) {
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    auto* queue = dynamic_cast<CommandQueueImpl*>(deviceIn);
    if (!queue || !window || !desc || output || !validFormat(desc->Format) || desc->Stereo ||
        desc->SampleDesc.Count != 1 || desc->BufferCount < 2 || desc->BufferCount > 16 ||
        (desc->SwapEffect != DXGI_SWAP_EFFECT_FLIP_DISCARD && desc->SwapEffect != DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL)) {
        logError("CreateSwapChainForHwnd: a command queue, an SDL window and a flip-model description are needed");
        return DXGI_ERROR_INVALID_CALL;
    }
    if (!queue->device->vk->hasSwapchain) {
        logError("the device cannot present (no VK_KHR_swapchain)");
        return DXGI_ERROR_INVALID_CALL;
    }
    auto* chain = new SwapChainImpl();
    Ref<SwapChainImpl> owner(chain); // ends it on every early return
    chain->Release();
    chain->device = queue->device;
    chain->queue = queue;
    chain->window = window;
    chain->desc = *desc;
    if (!SDL_Vulkan_CreateSurface(window, instance()->instance, &chain->surface)) {
        logError("SDL_Vulkan_CreateSurface: %s (the window needs SDL_WINDOW_VULKAN)", SDL_GetError());
        return DXGI_ERROR_INVALID_CALL;
    }
    VulkanDevice& vk = *chain->device->vk;
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(vk.physical, vk.queueFamily, chain->surface, &supported);
    if (!supported) {
        logError("the device's queue cannot present to this window");
        return DXGI_ERROR_INVALID_CALL;
    }
    VkCommandPoolCreateInfo poolInfo = vkInit<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = vk.queueFamily;
    vkCreateCommandPool(vk.device, &poolInfo, nullptr, &chain->pool);
    VkSemaphoreCreateInfo semaphoreInfo = vkInit<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    for (SwapChainImpl::Slot& slot : chain->slots) {
        VkCommandBufferAllocateInfo allocate =
            vkInit<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
        allocate.commandPool = chain->pool;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        vkAllocateCommandBuffers(vk.device, &allocate, &slot.commands);
        vkCreateSemaphore(vk.device, &semaphoreInfo, nullptr, &slot.acquired);
    }
    const char* keepSwapchain = std::getenv("CENDRAK_VULKAN_SWAPCHAIN");
    if (vk.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU && !(keepSwapchain && std::strcmp(keepSwapchain, "1") == 0))
        chain->sharedMemory = SharedMemoryPresenter::open(window);
    HRESULT hr = chain->createBackBuffers();
    if (FAILED(hr))
        return hr;
    chain->AddRef(); // for the caller
    *out = chain;
    return S_OK;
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

HRESULT SwapChainImpl::Present(UINT syncInterval, UINT) {
    if (syncInterval > 4)
        return DXGI_ERROR_INVALID_CALL;
    VulkanDevice& vk = *device->vk;
    ResourceImpl* source = backBuffers[current];
    current = (current + 1) % UINT(backBuffers.size()); // the next buffer, whether or not the window shows it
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
        if (FAILED(device->createResource(D3D12_HEAP_TYPE_DEFAULT, texture, D3D12_RESOURCE_STATE_COPY_DEST, &stretched)))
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
    if (!out || buffer >= backBuffers.size())
        return DXGI_ERROR_INVALID_CALL;
    return backBuffers[buffer]->QueryInterface(riid, out);
}

HRESULT SwapChainImpl::ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT) {
    if (bufferCount > 16 || bufferCount == 1 || (format != DXGI_FORMAT_UNKNOWN && !validFormat(format)))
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
    // The buffers are made even on a lost device, so that a caller that does not look at the result
    // still holds valid ones.
    HRESULT hr = createBackBuffers();
    return SUCCEEDED(hr) && device->vk->lost() ? DXGI_ERROR_DEVICE_REMOVED : hr;
}
