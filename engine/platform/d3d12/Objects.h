#pragma once
// The objects behind our Direct3D 12 and DXGI interfaces (internal to engine/platform/d3d12). Each
// family's methods live in the .cpp named after it; this header is what they share.
#include "engine/platform/d3d12/Direct3D12.h"
#include "engine/platform/d3d12/Dxgi.h"
#include "engine/platform/d3d12/VulkanDevice.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace d3d12vk {

// Reference counting and QueryInterface for an object that implements interface I and its bases.
template <class I> bool implements(REFIID riid) {
    if (riid == I::iid)
        return true;
    if constexpr (std::is_same_v<I, IUnknown>)
        return false;
    else
        return implements<typename I::Base>(riid);
}

// Our objects count two kinds of references: the interface's (AddRef/Release, what callers hold)
// and our own (Ref, what views, recorded command lists and children hold to stay safe). Only the
// first kind is visible, as on the platform, where descriptors and command lists hold none; the
// object ends when both reach zero.
class ObjectBase {
public:
    std::atomic<ULONG> references{1};
    std::atomic<ULONG> internalReferences{0};
    virtual ~ObjectBase() = default;
    ULONG addReference() { return ++references; }
    ULONG releaseReference() {
        ULONG left = --references;
        if (left == 0 && internalReferences.load() == 0)
            delete this;
        return left;
    }
    void retain() { ++internalReferences; }
    void unretain() {
        if (--internalReferences == 0 && references.load() == 0)
            delete this;
    }
};

template <class I> class ComObject : public I, public ObjectBase {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (!implements<I>(riid)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<I*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return addReference(); }
    ULONG Release() override { return releaseReference(); }
};

// An internal reference to one of our objects.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(T* object) : p(object) {
        if (p)
            base()->retain();
    }
    Ref(const Ref& other) : Ref(other.p) {}
    Ref& operator=(const Ref& other) {
        Ref copy(other);
        std::swap(p, copy.p);
        return *this;
    }
    ~Ref() {
        if (p)
            base()->unretain();
    }
    T* get() const { return p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }

private:
    ObjectBase* base() const { return static_cast<ObjectBase*>(p); }
    T* p = nullptr;
};

// Hands a newly made object (one reference) to the caller through riid; S_FALSE with a null out.
template <class T> HRESULT handOver(T* object, REFIID riid, void** out) {
    if (!out) {
        object->Release();
        return S_FALSE;
    }
    HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
}

class BlobImpl final : public ComObject<ID3DBlob> {
public:
    std::vector<uint8_t> bytes;
    explicit BlobImpl(std::vector<uint8_t> data) : bytes(std::move(data)) {}
    static BlobImpl* fromText(const std::string& text) { // null-terminated, as compiler messages are
        std::vector<uint8_t> data(text.begin(), text.end());
        data.push_back(0);
        return new BlobImpl(std::move(data));
    }
    void* GetBufferPointer() override { return bytes.data(); }
    SIZE_T GetBufferSize() override { return bytes.size(); }
};

class DeviceImpl;
class ResourceImpl;

class ResourceImpl final : public ComObject<ID3D12Resource> {
public:
    Ref<DeviceImpl> device;
    D3D12_RESOURCE_DESC desc = {};
    D3D12_HEAP_TYPE heapType = D3D12_HEAP_TYPE_DEFAULT;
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
    HRESULT Map(UINT subresource, const D3D12_RANGE* readRange, void** data) override;
    void Unmap(UINT subresource, const D3D12_RANGE* writtenRange) override;
    D3D12_GPU_VIRTUAL_ADDRESS GetGPUVirtualAddress() override { return address; }
    D3D12_RESOURCE_DESC GetDesc() override { return desc; }
    HRESULT GetDevice(REFIID riid, void** out) override;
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

class DescriptorHeapImpl final : public ComObject<ID3D12DescriptorHeap> {
public:
    Ref<DeviceImpl> device;
    D3D12_DESCRIPTOR_HEAP_DESC desc = {};
    std::vector<Descriptor> records;

    ~DescriptorHeapImpl() override;
    D3D12_DESCRIPTOR_HEAP_DESC GetDesc() override { return desc; }
    D3D12_CPU_DESCRIPTOR_HANDLE GetCPUDescriptorHandleForHeapStart() override {
        return {reinterpret_cast<SIZE_T>(records.data())};
    }
    D3D12_GPU_DESCRIPTOR_HANDLE GetGPUDescriptorHandleForHeapStart() override {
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

class RootSignatureImpl final : public ComObject<ID3D12RootSignature> {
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
    Ref<DeviceImpl> device;
    std::vector<Parameter> parameters;
    std::vector<VkDescriptorSetLayoutBinding> bindings; // of its set layout, stages as the visibility says
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    ~RootSignatureImpl() override;
};

class PipelineStateImpl final : public ComObject<ID3D12PipelineState> {
public:
    Ref<DeviceImpl> device;
    Ref<RootSignatureImpl> rootSignature;
    VkPipeline pipeline = VK_NULL_HANDLE;
    // The root signature's set with each binding given only to the stages whose code reads it: a
    // software driver redoes a stage's state whenever a descriptor of that stage changes.
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    uint32_t slotCount = 0; // vertex buffer slots the pipeline reads: 0 .. slotCount - 1
    uint32_t fixedStride[16] = {};
    ~PipelineStateImpl() override;
};

class FenceImpl final : public ComObject<ID3D12Fence> {
public:
    Ref<DeviceImpl> device;
    VkSemaphore semaphore = VK_NULL_HANDLE;
    uint64_t highestSignal = 0;    // timeline values may only grow
    uint64_t lastSignalSerial = 0; // the queue submission that signals highestSignal
    ~FenceImpl() override;
    UINT64 GetCompletedValue() override;
    HRESULT SetEventOnCompletion(UINT64 value, HANDLE event) override;
    HRESULT Signal(UINT64 value) override;
    // Until the value is reached, the time-out passes or the device is lost.
    void wait(uint64_t value, uint64_t timeoutNanoseconds);
};

class CommandAllocatorImpl final : public ComObject<ID3D12CommandAllocator> {
public:
    Ref<DeviceImpl> device;
    VkCommandPool pool = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> buffers;
    size_t used = 0;
    uint64_t lastSerial = 0; // the last submission of a list recorded from this allocator
    // What recorded work refers to, kept until the next Reset.
    std::vector<Ref<ObjectBase>> kept;
    std::vector<std::shared_ptr<ViewObject>> keptViews;
    ~CommandAllocatorImpl() override;
    HRESULT Reset() override;
    VkCommandBuffer nextBuffer();
};

class CommandQueueImpl final : public ComObject<ID3D12CommandQueue> {
public:
    Ref<DeviceImpl> device;
    void ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) override;
    HRESULT Signal(ID3D12Fence* fence, UINT64 value) override;
};

class DeviceImpl final : public ComObject<ID3D12Device> {
public:
    std::unique_ptr<VulkanDevice> vk;
    // Made-up GPU addresses of buffers, each buffer at a 64 KiB boundary: start -> buffer.
    std::map<D3D12_GPU_VIRTUAL_ADDRESS, ResourceImpl*> buffersByAddress;
    D3D12_GPU_VIRTUAL_ADDRESS nextAddress = 0x10000;
    // Live descriptor heaps: start of the records -> heap, to check handles at the boundary.
    std::map<uintptr_t, DescriptorHeapImpl*> heaps;

    ~DeviceImpl() override;
    HRESULT CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** queue) override;
    HRESULT CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** allocator) override;
    HRESULT CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                              ID3D12PipelineState* initialState, REFIID riid, void** list) override;
    HRESULT CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid, void** heap) override;
    UINT GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) override;
    HRESULT CreateRootSignature(UINT nodeMask, const void* blob, SIZE_T blobLength, REFIID riid,
                                void** rootSignature) override;
    HRESULT CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                        void** state) override;
    HRESULT CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS heapFlags,
                                    const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES initialState,
                                    const D3D12_CLEAR_VALUE* optimizedClearValue, REFIID riid,
                                    void** resource) override;
    void CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                  D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                  D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    HRESULT CreateFence(UINT64 initialValue, D3D12_FENCE_FLAGS flags, REFIID riid, void** fence) override;
    void GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT firstSubresource, UINT numSubresources,
                               UINT64 baseOffset, D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* numRows,
                               UINT64* rowSizeInBytes, UINT64* totalBytes) override;
    HRESULT GetDeviceRemovedReason() override;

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
};

// The physical device behind an IDXGIAdapter1 of ours; null for anything else.
VkPhysicalDevice physicalDeviceOf(IUnknown* adapter);

VkCompareOp compareOp(D3D12_COMPARISON_FUNC function);

// The image layout that stands for a resource state.
VkImageLayout layoutForState(D3D12_RESOURCE_STATES state);

} // namespace d3d12vk
