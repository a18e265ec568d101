#pragma once
// The objects behind our Direct3D 12 and DXGI interfaces (internal to engine/d3d12_on_vulkan). Each
// family's methods live in the .cpp named after it; this header is what they share.
#include "engine/d3d12_on_vulkan/ComObject.h"
#include "engine/d3d12_on_vulkan/Events.h"
#include "engine/d3d12_on_vulkan/VulkanDevice.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace d3d12vk {

class BlobImpl final : public ComObject<ID3D10Blob> {
public:
    std::vector<uint8_t> bytes;
    explicit BlobImpl(std::vector<uint8_t> data) : bytes(std::move(data)) {}
    static BlobImpl* fromText(const std::string& text) { // null-terminated, as compiler messages are
        std::vector<uint8_t> data(text.begin(), text.end());
        data.push_back(0);
        return new BlobImpl(std::move(data));
    }
    void* STDMETHODCALLTYPE GetBufferPointer() override { return bytes.data(); }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return bytes.size(); }
};

class DeviceImpl;
class ResourceImpl;

class ResourceImpl final : public DeviceChild<ID3D12Resource> {
public:
    D3D12_RESOURCE_DESC desc = {};
    D3D12_HEAP_TYPE heapType = D3D12_HEAP_TYPE_DEFAULT;
    D3D12_HEAP_FLAGS heapFlags = D3D12_HEAP_FLAG_NONE;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED; // images
    VkImageAspectFlags aspect = 0;
    uint64_t initNumber = 0;   // the device's start-up buffer that set the image's first layout
    uint8_t* mapped = nullptr; // upload and readback buffers
    bool coherent = true;
    // Images the CPU reads in place (a software device's back buffers): the first row of the image
    // in mapped memory and the bytes from one row to the next; null when the image is the device's own.
    const uint8_t* hostPixels = nullptr;
    VkDeviceSize hostRowPitch = 0;
    D3D12_GPU_VIRTUAL_ADDRESS address = 0; // buffers

    ~ResourceImpl() override;
    HRESULT STDMETHODCALLTYPE Map(UINT subresource, const D3D12_RANGE* readRange, void** data) override;
    void STDMETHODCALLTYPE Unmap(UINT subresource, const D3D12_RANGE* writtenRange) override;
    D3D12_RESOURCE_DESC STDMETHODCALLTYPE GetDesc() override { return desc; }
    D3D12_GPU_VIRTUAL_ADDRESS STDMETHODCALLTYPE GetGPUVirtualAddress() override { return address; }
    HRESULT STDMETHODCALLTYPE WriteToSubresource(UINT, const D3D12_BOX*, const void*, UINT, UINT) override {
        return unsupported("ID3D12Resource::WriteToSubresource");
    }
    HRESULT STDMETHODCALLTYPE ReadFromSubresource(void*, UINT, UINT, UINT, const D3D12_BOX*) override {
        return unsupported("ID3D12Resource::ReadFromSubresource");
    }
    HRESULT STDMETHODCALLTYPE GetHeapProperties(D3D12_HEAP_PROPERTIES* properties, D3D12_HEAP_FLAGS* flags) override;
    VkImageSubresourceRange range(UINT subresource) const; // ALL_SUBRESOURCES for every one
};

// Vulkan objects a descriptor refers to, shared between the heap record and the command lists that
// pushed it, so that overwriting or freeing a descriptor never pulls them from under recorded work.
struct ViewObject {
    Ref<DeviceImpl> device;
    Ref<ResourceImpl> resource;
    VkImageView view = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    ~ViewObject();
};

// One descriptor of a heap; a descriptor handle is the address of one of these.
struct Descriptor {
    enum Kind : uint32_t { Empty, ConstantBuffer, Texture, Sampler, RenderTarget, DepthStencil };
    Kind kind = Empty;
    std::shared_ptr<ViewObject> object;
    VkBuffer buffer = VK_NULL_HANDLE; // constant buffers: buffer, offset and size in bytes
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    VkFormat format = VK_FORMAT_UNDEFINED; // render targets and depth-stencil views
    VkExtent2D extent = {0, 0};
};

class DescriptorHeapImpl final : public DeviceChild<ID3D12DescriptorHeap> {
public:
    D3D12_DESCRIPTOR_HEAP_DESC desc = {};
    std::vector<Descriptor> records;

    ~DescriptorHeapImpl() override;
    D3D12_DESCRIPTOR_HEAP_DESC STDMETHODCALLTYPE GetDesc() override { return desc; }
    D3D12_CPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetCPUDescriptorHandleForHeapStart() override {
        return {reinterpret_cast<SIZE_T>(records.data())};
    }
    D3D12_GPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetGPUDescriptorHandleForHeapStart() override {
        if (!(desc.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE))
            return {0};
        return {reinterpret_cast<UINT64>(records.data())};
    }
};

// Bindings of set 0 for each register class: bN, tN and sN land at these plus N.
constexpr uint32_t constantBufferBindingBase = 0;
constexpr uint32_t textureBindingBase = 16;
constexpr uint32_t samplerBindingBase = 32;
constexpr uint32_t registersPerClass = 16;

class RootSignatureImpl final : public DeviceChild<ID3D12RootSignature> {
public:
    struct Range {
        Descriptor::Kind kind;
        VkDescriptorType type;
        uint32_t binding; // of the first descriptor; the next ones follow
        uint32_t count;
        uint32_t offsetInTable; // descriptors from the table's start
    };
    struct Parameter {
        std::vector<Range> ranges;
    };
    std::vector<Parameter> parameters;
    std::vector<VkDescriptorSetLayoutBinding> bindings; // of its set layout, stages as the visibility says
    // Static samplers: their Vulkan samplers and bindings, in the same order.
    std::vector<VkSampler> staticSamplers;
    std::vector<VkDescriptorSetLayoutBinding> staticSamplerBindings;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    ~RootSignatureImpl() override;
};

class PipelineStateImpl final : public DeviceChild<ID3D12PipelineState> {
public:
    Ref<RootSignatureImpl> rootSignature;
    VkPipeline pipeline = VK_NULL_HANDLE;
    // The root signature's set with each binding given only to the stages whose code reads it: a
    // software driver redoes a stage's state whenever a descriptor of that stage changes.
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    uint32_t slotCount = 0; // vertex buffer slots the pipeline reads: 0 .. slotCount - 1
    uint32_t fixedStride[16] = {};
    ~PipelineStateImpl() override;
    HRESULT STDMETHODCALLTYPE GetCachedBlob(ID3DBlob** blob) override {
        if (blob)
            *blob = nullptr;
        return unsupported("ID3D12PipelineState::GetCachedBlob");
    }
};

class FenceImpl final : public DeviceChild<ID3D12Fence> {
public:
    VkSemaphore semaphore = VK_NULL_HANDLE;
    uint64_t highestSignal = 0;    // timeline values may only grow
    uint64_t lastSignalSerial = 0; // the last queue submission that signals it or waits for it
    ~FenceImpl() override;
    UINT64 STDMETHODCALLTYPE GetCompletedValue() override;
    HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) override; // null: blocks
    HRESULT STDMETHODCALLTYPE Signal(UINT64 value) override;
    // Until the value is reached, the time-out passes or the device is lost.
    void wait(uint64_t value, uint64_t timeoutNanoseconds);
};

// Queries of one type in a Vulkan pool of the same size. Direct3D 12 has no reset: a list resets a
// query where it begins it. `ended` tells, per query, whether a list closed without fault has ended
// it, so that a resolve never waits for a query that will never be available.
class QueryHeapImpl final : public DeviceChild<ID3D12QueryHeap> {
public:
    D3D12_QUERY_HEAP_DESC desc = {};
    VkQueryPool pool = VK_NULL_HANDLE;
    std::vector<bool> ended;
    ~QueryHeapImpl() override;
    // Bytes of one query's resolved result.
    UINT resultBytes() const;
};

class CommandAllocatorImpl final : public DeviceChild<ID3D12CommandAllocator> {
public:
    VkCommandPool pool = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> buffers;
    size_t used = 0;
    uint64_t lastSerial = 0; // the last submission of a list recorded from this allocator
    // What recorded work refers to, kept until the next Reset.
    std::vector<Ref<ObjectBase>> kept;
    std::vector<std::shared_ptr<ViewObject>> keptViews;
    ~CommandAllocatorImpl() override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    VkCommandBuffer nextBuffer();
};

class CommandQueueImpl final : public DeviceChild<ID3D12CommandQueue> {
public:
    D3D12_COMMAND_QUEUE_DESC desc = {};
    // Timeline values the queue's next submission waits for first (Wait).
    std::vector<std::pair<Ref<FenceImpl>, uint64_t>> pendingWaits;

    void STDMETHODCALLTYPE UpdateTileMappings(ID3D12Resource*, UINT, const D3D12_TILED_RESOURCE_COORDINATE*,
                                              const D3D12_TILE_REGION_SIZE*, ID3D12Heap*, UINT,
                                              const D3D12_TILE_RANGE_FLAGS*, const UINT*, const UINT*,
                                              D3D12_TILE_MAPPING_FLAGS) override {
        unsupported("ID3D12CommandQueue::UpdateTileMappings");
    }
    void STDMETHODCALLTYPE CopyTileMappings(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, ID3D12Resource*,
                                            const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*,
                                            D3D12_TILE_MAPPING_FLAGS) override {
        unsupported("ID3D12CommandQueue::CopyTileMappings");
    }
    void STDMETHODCALLTYPE ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) override;
    // Markers and events are for debugging tools, which this layer has none of: they change nothing.
    void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE EndEvent() override {}
    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* fence, UINT64 value) override;
    HRESULT STDMETHODCALLTYPE Wait(ID3D12Fence* fence, UINT64 value) override;
    HRESULT STDMETHODCALLTYPE GetTimestampFrequency(UINT64*) override {
        return unsupported("ID3D12CommandQueue::GetTimestampFrequency");
    }
    HRESULT STDMETHODCALLTYPE GetClockCalibration(UINT64*, UINT64*) override {
        return unsupported("ID3D12CommandQueue::GetClockCalibration");
    }
    D3D12_COMMAND_QUEUE_DESC STDMETHODCALLTYPE GetDesc() override { return desc; }

    // Submits to the device's Vulkan queue after the pending waits; returns the submission's serial.
    uint64_t submit(const VkCommandBuffer* commands, uint32_t count, const VulkanDevice::Signal* signals,
                    uint32_t signalCount);
};

class DeviceImpl final : public D3D12Object<ID3D12Device> {
public:
    std::unique_ptr<VulkanDevice> vk;
    LUID adapterLuid = {0, 0};
    // Made-up GPU addresses of buffers, each buffer at a 64 KiB boundary: start -> buffer.
    std::map<D3D12_GPU_VIRTUAL_ADDRESS, ResourceImpl*> buffersByAddress;
    D3D12_GPU_VIRTUAL_ADDRESS nextAddress = 0x10000;
    // Live descriptor heaps: start of the records -> heap, to check handles at the boundary.
    std::map<uintptr_t, DescriptorHeapImpl*> heaps;

    ~DeviceImpl() override;
    UINT STDMETHODCALLTYPE GetNodeCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid,
                                                 void** queue) override;
    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid,
                                                     void** allocator) override;
    HRESULT STDMETHODCALLTYPE CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                          void** state) override;
    HRESULT STDMETHODCALLTYPE CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC*, REFIID,
                                                         void** state) override {
        return refuse("ID3D12Device::CreateComputePipelineState", state);
    }
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                ID3D12CommandAllocator* allocator, ID3D12PipelineState* initialState,
                                                REFIID riid, void** list) override;
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) override;
    HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid,
                                                   void** heap) override;
    UINT STDMETHODCALLTYPE GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) override;
    HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT nodeMask, const void* blob, SIZE_T blobLength, REFIID riid,
                                                  void** rootSignature) override;
    void STDMETHODCALLTYPE CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void STDMETHODCALLTYPE CreateShaderResourceView(ID3D12Resource* resource,
                                                    const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D12Resource*, ID3D12Resource*,
                                                     const D3D12_UNORDERED_ACCESS_VIEW_DESC*,
                                                     D3D12_CPU_DESCRIPTOR_HANDLE) override {
        unsupported("ID3D12Device::CreateUnorderedAccessView");
    }
    void STDMETHODCALLTYPE CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void STDMETHODCALLTYPE CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void STDMETHODCALLTYPE CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void STDMETHODCALLTYPE CopyDescriptors(UINT numDestRanges, const D3D12_CPU_DESCRIPTOR_HANDLE* destStarts,
                                           const UINT* destSizes, UINT numSrcRanges,
                                           const D3D12_CPU_DESCRIPTOR_HANDLE* srcStarts, const UINT* srcSizes,
                                           D3D12_DESCRIPTOR_HEAP_TYPE type) override;
    void STDMETHODCALLTYPE CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE destStart,
                                                 D3D12_CPU_DESCRIPTOR_HANDLE srcStart,
                                                 D3D12_DESCRIPTOR_HEAP_TYPE type) override;
    D3D12_RESOURCE_ALLOCATION_INFO STDMETHODCALLTYPE
    GetResourceAllocationInfo(UINT visibleMask, UINT count, const D3D12_RESOURCE_DESC* descs) override;
    D3D12_HEAP_PROPERTIES STDMETHODCALLTYPE GetCustomHeapProperties(UINT nodeMask, D3D12_HEAP_TYPE type) override;
    HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS heapFlags,
                                                      const D3D12_RESOURCE_DESC* desc,
                                                      D3D12_RESOURCE_STATES initialState,
                                                      const D3D12_CLEAR_VALUE* optimizedClearValue, REFIID riid,
                                                      void** resource) override;
    HRESULT STDMETHODCALLTYPE CreateHeap(const D3D12_HEAP_DESC*, REFIID, void** heap) override {
        return refuse("ID3D12Device::CreateHeap", heap);
    }
    HRESULT STDMETHODCALLTYPE CreatePlacedResource(ID3D12Heap*, UINT64, const D3D12_RESOURCE_DESC*,
                                                   D3D12_RESOURCE_STATES, const D3D12_CLEAR_VALUE*, REFIID,
                                                   void** resource) override {
        return refuse("ID3D12Device::CreatePlacedResource", resource);
    }
    HRESULT STDMETHODCALLTYPE CreateReservedResource(const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES,
                                                     const D3D12_CLEAR_VALUE*, REFIID, void** resource) override {
        return refuse("ID3D12Device::CreateReservedResource", resource);
    }
    HRESULT STDMETHODCALLTYPE CreateSharedHandle(ID3D12DeviceChild*, const SECURITY_ATTRIBUTES*, DWORD, LPCWSTR,
                                                 HANDLE* handle) override {
        return refuse("ID3D12Device::CreateSharedHandle", reinterpret_cast<void**>(handle));
    }
    HRESULT STDMETHODCALLTYPE OpenSharedHandle(HANDLE, REFIID, void** object) override {
        return refuse("ID3D12Device::OpenSharedHandle", object);
    }
    HRESULT STDMETHODCALLTYPE OpenSharedHandleByName(LPCWSTR, DWORD, HANDLE* handle) override {
        return refuse("ID3D12Device::OpenSharedHandleByName", reinterpret_cast<void**>(handle));
    }
    // Every object stays resident: there is nothing to page in or out.
    HRESULT STDMETHODCALLTYPE MakeResident(UINT, ID3D12Pageable* const*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Evict(UINT, ID3D12Pageable* const*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initialValue, D3D12_FENCE_FLAGS flags, REFIID riid,
                                          void** fence) override;
    // S_OK, or why the device was lost (DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_HUNG).
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override;
    void STDMETHODCALLTYPE GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT firstSubresource,
                                                 UINT numSubresources, UINT64 baseOffset,
                                                 D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* numRows,
                                                 UINT64* rowSizeInBytes, UINT64* totalBytes) override;
    // Occlusion and pipeline-statistics heaps; other types are not offered (E_NOTIMPL).
    HRESULT STDMETHODCALLTYPE CreateQueryHeap(const D3D12_QUERY_HEAP_DESC* desc, REFIID riid, void** heap) override;
    HRESULT STDMETHODCALLTYPE SetStablePowerState(BOOL) override {
        return unsupported("ID3D12Device::SetStablePowerState");
    }
    HRESULT STDMETHODCALLTYPE CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC*, ID3D12RootSignature*, REFIID,
                                                     void** signature) override {
        return refuse("ID3D12Device::CreateCommandSignature", signature);
    }
    void STDMETHODCALLTYPE GetResourceTiling(ID3D12Resource*, UINT* tileCount, D3D12_PACKED_MIP_INFO*,
                                             D3D12_TILE_SHAPE*, UINT* subresourceTilingCount, UINT,
                                             D3D12_SUBRESOURCE_TILING*) override;
    LUID STDMETHODCALLTYPE GetAdapterLuid() override { return adapterLuid; }

    // The buffer that holds this address, with the address's offset in it; null when none does.
    ResourceImpl* bufferAt(D3D12_GPU_VIRTUAL_ADDRESS address, VkDeviceSize* offset);
    // The descriptor record at a handle of one of this device's heaps, of a heap of this type;
    // null (and a message) for a handle that points anywhere else.
    Descriptor* descriptorAt(uintptr_t handle, D3D12_DESCRIPTOR_HEAP_TYPE type, bool shaderVisible);
    // Makes an image or buffer resource; used by CreateCommittedResource and the swap chain.
    // hostReadable asks for a single-level 2D image in linear rows of host-visible memory, where the
    // device supports one with the description's uses; the image is an ordinary one otherwise.
    HRESULT createResource(D3D12_HEAP_TYPE heapType, const D3D12_RESOURCE_DESC& desc,
                           D3D12_RESOURCE_STATES initialState, ResourceImpl** out, bool hostReadable = false);

private:
    // A creation the layer does not offer: the out pointer nulled, the method named once, E_NOTIMPL.
    static HRESULT refuse(const char* method, void** out) {
        if (out)
            *out = nullptr;
        return unsupported(method);
    }
};

// The physical device behind an IDXGIAdapter1 of ours; null for anything else.
VkPhysicalDevice physicalDeviceOf(IUnknown* adapter);
// The adapter's LUID, as DXGI_ADAPTER_DESC and ID3D12Device::GetAdapterLuid give it: Vulkan's device
// LUID where the driver has one, else a number of our own, never zero.
LUID adapterLuid(VkPhysicalDevice physical);

VkCompareOp compareOp(D3D12_COMPARISON_FUNC function);
// A Vulkan sampler for a sampler description (heap samplers and static ones); null on failure.
VkSampler createSampler(VkDevice device, const D3D12_SAMPLER_DESC& desc);

// The image layout that stands for a resource state.
VkImageLayout layoutForState(D3D12_RESOURCE_STATES state);

} // namespace d3d12vk
