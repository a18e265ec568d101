// The device: creation on an adapter, descriptor sizes, and the lookups that turn the handles and
// GPU addresses of the Direct3D interface back into our records and Vulkan buffers.
#include "engine/d3d12_on_vulkan/Objects.h"

#include <algorithm>
#include <cstring>

using namespace d3d12vk;

namespace {

// The feature levels a device of the layer answers to, lowest first.
constexpr D3D_FEATURE_LEVEL featureLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_12_0};
// Has to stay equal to the last entry of featureLevels. D3D12CreateDevice compares against it with
// >, which works because the enum's values rise with the level.
constexpr D3D_FEATURE_LEVEL highestFeatureLevel = D3D_FEATURE_LEVEL_12_0;

// Tells a real feature level from a meaningless number, so that D3D12CreateDevice can answer
// E_INVALIDARG for the number but E_FAIL for a level that exists and is too high, such as 12_1.
// Hence the levels beyond the table.
bool knownFeatureLevel(D3D_FEATURE_LEVEL level) {
    for (D3D_FEATURE_LEVEL known : featureLevels)
        if (level == known)
            return true;
    return level == D3D_FEATURE_LEVEL_9_1 || level == D3D_FEATURE_LEVEL_9_2 || level == D3D_FEATURE_LEVEL_9_3 ||
           level == D3D_FEATURE_LEVEL_10_0 || level == D3D_FEATURE_LEVEL_10_1 || level == D3D_FEATURE_LEVEL_12_1 ||
           level == D3D_FEATURE_LEVEL_12_2;
}

class DebugImpl final : public ComObject<ID3D12Debug> {
public:
    // The method returns void, so the log is the one place where a request that came too late
    // shows up.
    void STDMETHODCALLTYPE EnableDebugLayer() override {
        if (!requestValidation())
            logError("EnableDebugLayer after the first device: the Vulkan validation layer stays off");
    }
};

} // namespace

LUID d3d12vk::adapterLuid(VkPhysicalDevice physical) {
    auto id = vkInit<VkPhysicalDeviceIDProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES);
    auto properties = vkInit<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
    // The ID structure is filled in through this chain, so it must be linked before the query.
    properties.pNext = &id;
    vkGetPhysicalDeviceProperties2(physical, &properties);
    LUID luid = {0, 0};
    if (id.deviceLUIDValid) {
        std::memcpy(&luid.LowPart, id.deviceLUID, 4);
        std::memcpy(&luid.HighPart, id.deviceLUID + 4, 4);
    }
    if (luid.LowPart == 0 && luid.HighPart == 0) {
        // Devices without one (a CPU device) are told apart by their place in the instance's list.
        const std::vector<VkPhysicalDevice>& all = instance()->adapters;
        // The added one keeps the first device from getting the all-zero LUID that stands for
        // having none: the devices at places 0 and 1 get LowPart 1 and 2.
        luid.LowPart = ULONG(std::find(all.begin(), all.end(), physical) - all.begin()) + 1;
    }
    return luid;
}

// The arguments are checked in order of cost: level, adapter and interface come before the Vulkan
// device is made. The adapter is settled before the null test of device, because a call that
// merely asks whether a device could be made needs to know which adapter it asks about. Such a
// call succeeds with S_FALSE, not S_OK.
extern "C" HRESULT WINAPI D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid,
                                            void** device) {
    Instance* vulkan = instance();
    if (!vulkan)
        return E_FAIL;
    if (!knownFeatureLevel(minimumFeatureLevel))
        return E_INVALIDARG;
    if (minimumFeatureLevel > highestFeatureLevel)
        return E_FAIL;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    if (adapter) {
        physical = physicalDeviceOf(adapter);
        if (!physical)
            return E_INVALIDARG;
    } else if (!vulkan->adapters.empty()) {
        physical = vulkan->adapters.front(); // the default adapter is the first one listed
    } else {
        logError("no Vulkan 1.2 device");
        return E_FAIL;
    }
    if (!device) // a test whether a device could be made
        return VulkanDevice::unsuitable(physical) ? E_FAIL : S_FALSE;
    *device = nullptr;
    if (!implements<ID3D12Device>(riid))
        return E_NOINTERFACE;
    std::unique_ptr<VulkanDevice> vk = VulkanDevice::create(physical);
    if (!vk)
        return E_FAIL;
    auto* object = new DeviceImpl();
    object->vk = std::move(vk);
    object->adapterLuid = adapterLuid(physical);
    return handOver(object, riid, device);
}

extern "C" HRESULT WINAPI D3D12GetDebugInterface(REFIID riid, void** debug) {
    if (!debug)
        return E_POINTER;
    *debug = nullptr;
    return handOver(new DebugImpl(), riid, debug);
}

// Clears *out before anything can fail, so a caller that ignores the result sees null and not an
// old pointer.
HRESULT d3d12vk::queryDevice(DeviceImpl* device, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return device ? device->QueryInterface(riid, out) : E_FAIL;
}

DeviceImpl::~DeviceImpl() = default; // every child holds a reference, so nothing is left here

// One stride serves all heap types, since they all hold Descriptor records. descriptorAt accepts a
// handle only at a multiple of it.
UINT DeviceImpl::GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE) { return sizeof(Descriptor); }

// Finds the buffer with the highest start not above the address, then checks that the address lies
// inside it. With a buffer of 256 bytes at 0x1000, address 0x1080 gives offset 128, while 0x1100
// is one past the end and gives null. *offset is written on success alone.
ResourceImpl* DeviceImpl::bufferAt(D3D12_GPU_VIRTUAL_ADDRESS address, VkDeviceSize* offset) {
    auto it = buffersByAddress.upper_bound(address);
    if (it == buffersByAddress.begin())
        return nullptr;
    --it;
    ResourceImpl* resource = it->second;
    if (address - it->first >= resource->desc.Width)
        return nullptr;
    *offset = address - it->first;
    return resource;
}

// Searches like bufferAt, by the last heap starting at or below the handle. The handle is itself
// the record's address, so once it passes the checks it is simply cast.
Descriptor* DeviceImpl::descriptorAt(uintptr_t handle, D3D12_DESCRIPTOR_HEAP_TYPE type, bool shaderVisible) {
    auto it = heaps.upper_bound(handle);
    if (it != heaps.begin()) {
        --it;
        DescriptorHeapImpl* heap = it->second;
        uintptr_t offset = handle - it->first;
        // Refuses a handle one past the last record, one that points into the middle of a record,
        // and one into a heap of another type; the log message is the same for them all.
        if (offset < heap->records.size() * sizeof(Descriptor) && offset % sizeof(Descriptor) == 0 &&
            heap->desc.Type == type &&
            (!shaderVisible || (heap->desc.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE)))
            return reinterpret_cast<Descriptor*>(handle);
    }
    logError("descriptor handle %#zx is not in a %sheap of type %d", size_t(handle),
             shaderVisible ? "shader-visible " : "", int(type));
    return nullptr;
}

// Checks both ends of each pair, so a range that runs past its heap stops there, with the
// descriptors before that point already copied.
void DeviceImpl::CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE destStart,
                                       D3D12_CPU_DESCRIPTOR_HANDLE srcStart, D3D12_DESCRIPTOR_HEAP_TYPE type) {
    for (UINT i = 0; i < count; ++i) {
        Descriptor* dst = descriptorAt(destStart.ptr + i * sizeof(Descriptor), type, false);
        Descriptor* src = descriptorAt(srcStart.ptr + i * sizeof(Descriptor), type, false);
        if (!dst || !src)
            return;
        *dst = *src; // the view objects are shared, as two descriptors of the same view are
    }
}

void DeviceImpl::CopyDescriptors(UINT numDestRanges, const D3D12_CPU_DESCRIPTOR_HANDLE* destStarts,
                                 const UINT* destSizes, UINT numSrcRanges, const D3D12_CPU_DESCRIPTOR_HANDLE* srcStarts,
                                 const UINT* srcSizes, D3D12_DESCRIPTOR_HEAP_TYPE type) {
    // Both lists are walked descriptor by descriptor; a null size array means ranges of one.
    UINT dstRange = 0, dstIndex = 0, srcRange = 0, srcIndex = 0;
    // Either index reaching its range's size moves that list on, which also skips ranges of size
    // zero. With destination sizes {3} and source sizes {1, 2}, the destinations 0, 1 and 2 take
    // source range 0 item 0, then range 1 items 0 and 1. The walk ends when either list runs out.
    while (dstRange < numDestRanges && srcRange < numSrcRanges) {
        UINT dstSize = destSizes ? destSizes[dstRange] : 1;
        UINT srcSize = srcSizes ? srcSizes[srcRange] : 1;
        if (dstIndex >= dstSize) {
            ++dstRange, dstIndex = 0;
            continue;
        }
        if (srcIndex >= srcSize) {
            ++srcRange, srcIndex = 0;
            continue;
        }
        CopyDescriptorsSimple(1, {destStarts[dstRange].ptr + dstIndex * sizeof(Descriptor)},
                              {srcStarts[srcRange].ptr + srcIndex * sizeof(Descriptor)}, type);
        ++dstIndex, ++srcIndex;
    }
}

D3D12_HEAP_PROPERTIES DeviceImpl::GetCustomHeapProperties(UINT, D3D12_HEAP_TYPE type) {
    // The three standard heap types differ in the CPU page property alone; all report pool L0 and
    // node mask 1. Any other type, CUSTOM included, gets an all-zero answer.
    D3D12_HEAP_PROPERTIES properties = {D3D12_HEAP_TYPE_CUSTOM, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_L0,
                                        1, 1};
    switch (type) {
    case D3D12_HEAP_TYPE_DEFAULT: properties.CPUPageProperty = D3D12_CPU_PAGE_PROPERTY_NOT_AVAILABLE; break;
    case D3D12_HEAP_TYPE_UPLOAD: properties.CPUPageProperty = D3D12_CPU_PAGE_PROPERTY_WRITE_COMBINE; break;
    case D3D12_HEAP_TYPE_READBACK: properties.CPUPageProperty = D3D12_CPU_PAGE_PROPERTY_WRITE_BACK; break;
    default: properties = {}; break;
    }
    return properties;
}

void DeviceImpl::GetResourceTiling(ID3D12Resource*, UINT* tileCount, D3D12_PACKED_MIP_INFO*, D3D12_TILE_SHAPE*,
                                   UINT* subresourceTilingCount, UINT, D3D12_SUBRESOURCE_TILING*) {
    // No tiled resources: a resource of the layer has no tiles.
    if (tileCount)
        *tileCount = 0;
    if (subresourceTilingCount)
        *subresourceTilingCount = 0;
    unsupported("ID3D12Device::GetResourceTiling");
}
