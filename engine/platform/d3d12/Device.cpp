// The device: creation on an adapter, descriptor sizes, and the lookups that turn the handles and
// GPU addresses of the Direct3D interface back into our records and Vulkan buffers.
#include "engine/platform/d3d12/Objects.h"

using namespace d3d12vk;

HRESULT D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid, void** device) {
    Instance* vulkan = instance();
    if (!vulkan)
        return E_FAIL;
    if (minimumFeatureLevel != D3D_FEATURE_LEVEL_11_0 && minimumFeatureLevel != D3D_FEATURE_LEVEL_12_0)
        return E_INVALIDARG;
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
    if (!implements<ID3D12Device>(riid))
        return E_NOINTERFACE;
    std::unique_ptr<VulkanDevice> vk = VulkanDevice::create(physical);
    if (!vk)
        return E_FAIL;
    auto* object = new DeviceImpl();
    object->vk = std::move(vk);
    return handOver(object, riid, device);
}

DeviceImpl::~DeviceImpl() = default; // every child holds a reference, so nothing is left here

UINT DeviceImpl::GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE) { return sizeof(Descriptor); }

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

Descriptor* DeviceImpl::descriptorAt(uintptr_t handle, D3D12_DESCRIPTOR_HEAP_TYPE type, bool shaderVisible) {
    auto it = heaps.upper_bound(handle);
    if (it != heaps.begin()) {
        --it;
        DescriptorHeapImpl* heap = it->second;
        uintptr_t offset = handle - it->first;
        if (offset < heap->records.size() * sizeof(Descriptor) && offset % sizeof(Descriptor) == 0 &&
            heap->desc.Type == type &&
            (!shaderVisible || (heap->desc.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE)))
            return reinterpret_cast<Descriptor*>(handle);
    }
    logError("descriptor handle %#zx is not in a %sheap of type %d", size_t(handle),
             shaderVisible ? "shader-visible " : "", int(type));
    return nullptr;
}
