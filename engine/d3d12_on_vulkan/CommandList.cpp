// Command allocators and graphics command lists, and the queue's ExecuteCommandLists. A list records
// straight into a Vulkan command buffer taken from its allocator's pool. Render passes are implicit
// on Direct3D 12: here dynamic rendering starts at the first draw after the targets were set and
// ends before anything that may not run inside it (barriers, copies, clears, new targets, Close).
// Descriptor tables are read at the draw and pushed as one push-descriptor set.
// A method the layer does not offer is named once on stderr and spoils the list: its Close fails and
// the queue refuses it, so that what it would have drawn wrongly is never drawn at all.
#include "engine/d3d12_on_vulkan/Objects.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace d3d12vk;

namespace {

class GraphicsCommandListImpl final : public DeviceChild<ID3D12GraphicsCommandList> {
public:
    Ref<CommandAllocatorImpl> allocator;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    bool open = false;
    bool spoiled = false; // a method the layer does not offer was called since the last Reset

    RootSignatureImpl* root = nullptr; // what the list refers to is kept alive by its allocator
    PipelineStateImpl* pipeline = nullptr;
    const Descriptor* tables[64] = {};
    bool descriptorsDirty = false;
    // What the list last pushed to each binding. Push descriptors update incrementally, and a
    // software driver rebuilds a stage's whole state for every descriptor it is handed, changed or
    // not: only bindings whose descriptor changed are pushed again.
    struct Pushed {
        const ViewObject* object = nullptr;
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceSize offset = 0, size = 0;
    };
    Pushed pushed[3 * registersPerClass];
    VkPipelineLayout pushLayout = VK_NULL_HANDLE; // what pushed[] was pushed with
    bool staticSamplersDue = false;               // the root signature's static samplers, once per layout
    // A draw's writes, kept from draw to draw so that pushing allocates nothing.
    std::vector<VkWriteDescriptorSet> pushWrites;
    std::vector<VkDescriptorBufferInfo> pushBuffers;
    std::vector<VkDescriptorImageInfo> pushImages;

    Descriptor renderTargets[8];
    uint32_t renderTargetCount = 0;
    Descriptor depthStencil;
    bool rendering = false;
    bool emptyViewport = false; // Vulkan has no empty viewport; draws are skipped instead
    // Queries begun and not yet ended; a list closed with one of them open fails.
    std::vector<std::pair<const QueryHeapImpl*, UINT>> activeQueries;
    // Queries this list ended: marked as ended in their heaps when it closes unspoiled, as it may run.
    std::vector<std::pair<QueryHeapImpl*, UINT>> endedQueries;

    struct VertexBinding {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceSize offset = 0, size = 0, stride = 0;
    };
    VertexBinding vertexBuffers[16];
    // What the command buffer already has bound: a draw with the same leaves it alone, as rebinding
    // makes a software driver redo its vertex state.
    VertexBinding recordedBuffers[16];
    uint32_t recordedSlots = 0;
    int recordedTopology = -1;
    VkBuffer recordedIndexBuffer = VK_NULL_HANDLE;
    VkDeviceSize recordedIndexOffset = 0;
    VkIndexType recordedIndexType = VK_INDEX_TYPE_UINT32;
    VkBuffer indexBuffer = VK_NULL_HANDLE;
    VkDeviceSize indexOffset = 0;
    D3D12_PRIMITIVE_TOPOLOGY topology = D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;

    // ID3D12CommandList
    D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType() override { return D3D12_COMMAND_LIST_TYPE_DIRECT; }

    // ID3D12GraphicsCommandList, in the interface's order
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE Reset(ID3D12CommandAllocator* allocator, ID3D12PipelineState* initialState) override;
    void STDMETHODCALLTYPE ClearState(ID3D12PipelineState* state) override;
    void STDMETHODCALLTYPE DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex,
                                         UINT startInstance) override;
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex, INT baseVertex,
                                                UINT startInstance) override;
    void STDMETHODCALLTYPE Dispatch(UINT, UINT, UINT) override { refuse("ID3D12GraphicsCommandList::Dispatch"); }
    void STDMETHODCALLTYPE CopyBufferRegion(ID3D12Resource* dst, UINT64 dstOffset, ID3D12Resource* src,
                                            UINT64 srcOffset, UINT64 numBytes) override;
    void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* dst, UINT dstX, UINT dstY, UINT dstZ,
                                             const D3D12_TEXTURE_COPY_LOCATION* src, const D3D12_BOX* srcBox) override;
    void STDMETHODCALLTYPE CopyResource(ID3D12Resource* dst, ID3D12Resource* src) override;
    void STDMETHODCALLTYPE CopyTiles(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*,
                                     const D3D12_TILE_REGION_SIZE*, ID3D12Resource*, UINT64,
                                     D3D12_TILE_COPY_FLAGS) override {
        refuse("ID3D12GraphicsCommandList::CopyTiles");
    }
    void STDMETHODCALLTYPE ResolveSubresource(ID3D12Resource*, UINT, ID3D12Resource*, UINT, DXGI_FORMAT) override {
        refuse("ID3D12GraphicsCommandList::ResolveSubresource");
    }
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY topology) override;
    void STDMETHODCALLTYPE RSSetViewports(UINT count, const D3D12_VIEWPORT* viewports) override;
    void STDMETHODCALLTYPE RSSetScissorRects(UINT count, const D3D12_RECT* rects) override;
    // Pipelines here have no blend constants and no stencil test to take these values.
    void STDMETHODCALLTYPE OMSetBlendFactor(const FLOAT[4]) override {
        refuse("ID3D12GraphicsCommandList::OMSetBlendFactor");
    }
    void STDMETHODCALLTYPE OMSetStencilRef(UINT) override { refuse("ID3D12GraphicsCommandList::OMSetStencilRef"); }
    void STDMETHODCALLTYPE SetPipelineState(ID3D12PipelineState* state) override;
    void STDMETHODCALLTYPE ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) override;
    void STDMETHODCALLTYPE ExecuteBundle(ID3D12GraphicsCommandList*) override {
        refuse("ID3D12GraphicsCommandList::ExecuteBundle");
    }
    void STDMETHODCALLTYPE SetDescriptorHeaps(UINT count, ID3D12DescriptorHeap* const* heaps) override;
    void STDMETHODCALLTYPE SetComputeRootSignature(ID3D12RootSignature*) override {
        refuse("ID3D12GraphicsCommandList::SetComputeRootSignature");
    }
    void STDMETHODCALLTYPE SetGraphicsRootSignature(ID3D12RootSignature* rootSignature) override;
    void STDMETHODCALLTYPE SetComputeRootDescriptorTable(UINT, D3D12_GPU_DESCRIPTOR_HANDLE) override {
        refuse("ID3D12GraphicsCommandList::SetComputeRootDescriptorTable");
    }
    void STDMETHODCALLTYPE SetGraphicsRootDescriptorTable(UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) override;
    // Root signatures here hold descriptor tables only.
    void STDMETHODCALLTYPE SetComputeRoot32BitConstant(UINT, UINT, UINT) override {
        refuse("ID3D12GraphicsCommandList::SetComputeRoot32BitConstant");
    }
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstant(UINT, UINT, UINT) override {
        refuse("ID3D12GraphicsCommandList::SetGraphicsRoot32BitConstant");
    }
    void STDMETHODCALLTYPE SetComputeRoot32BitConstants(UINT, UINT, const void*, UINT) override {
        refuse("ID3D12GraphicsCommandList::SetComputeRoot32BitConstants");
    }
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstants(UINT, UINT, const void*, UINT) override {
        refuse("ID3D12GraphicsCommandList::SetGraphicsRoot32BitConstants");
    }
    void STDMETHODCALLTYPE SetComputeRootConstantBufferView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {
        refuse("ID3D12GraphicsCommandList::SetComputeRootConstantBufferView");
    }
    void STDMETHODCALLTYPE SetGraphicsRootConstantBufferView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {
        refuse("ID3D12GraphicsCommandList::SetGraphicsRootConstantBufferView");
    }
    void STDMETHODCALLTYPE SetComputeRootShaderResourceView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {
        refuse("ID3D12GraphicsCommandList::SetComputeRootShaderResourceView");
    }
    void STDMETHODCALLTYPE SetGraphicsRootShaderResourceView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {
        refuse("ID3D12GraphicsCommandList::SetGraphicsRootShaderResourceView");
    }
    void STDMETHODCALLTYPE SetComputeRootUnorderedAccessView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {
        refuse("ID3D12GraphicsCommandList::SetComputeRootUnorderedAccessView");
    }
    void STDMETHODCALLTYPE SetGraphicsRootUnorderedAccessView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {
        refuse("ID3D12GraphicsCommandList::SetGraphicsRootUnorderedAccessView");
    }
    void STDMETHODCALLTYPE IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view) override;
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT startSlot, UINT count,
                                              const D3D12_VERTEX_BUFFER_VIEW* views) override;
    void STDMETHODCALLTYPE SOSetTargets(UINT, UINT, const D3D12_STREAM_OUTPUT_BUFFER_VIEW*) override {
        refuse("ID3D12GraphicsCommandList::SOSetTargets");
    }
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT numRenderTargets, const D3D12_CPU_DESCRIPTOR_HANDLE* rtvs,
                                              BOOL singleHandleToDescriptorRange,
                                              const D3D12_CPU_DESCRIPTOR_HANDLE* dsv) override;
    void STDMETHODCALLTYPE ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, D3D12_CLEAR_FLAGS flags, FLOAT depth,
                                                 UINT8 stencil, UINT numRects, const D3D12_RECT* rects) override;
    void STDMETHODCALLTYPE ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4], UINT numRects,
                                                 const D3D12_RECT* rects) override;
    void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE,
                                                        ID3D12Resource*, const UINT[4], UINT,
                                                        const D3D12_RECT*) override {
        refuse("ID3D12GraphicsCommandList::ClearUnorderedAccessViewUint");
    }
    void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE,
                                                         ID3D12Resource*, const FLOAT[4], UINT,
                                                         const D3D12_RECT*) override {
        refuse("ID3D12GraphicsCommandList::ClearUnorderedAccessViewFloat");
    }
    // A discarded resource's contents become undefined: keeping them is one of the allowed outcomes.
    void STDMETHODCALLTYPE DiscardResource(ID3D12Resource*, const D3D12_DISCARD_REGION*) override {
        recording("DiscardResource");
    }
    void STDMETHODCALLTYPE BeginQuery(ID3D12QueryHeap* heap, D3D12_QUERY_TYPE type, UINT index) override;
    void STDMETHODCALLTYPE EndQuery(ID3D12QueryHeap* heap, D3D12_QUERY_TYPE type, UINT index) override;
    void STDMETHODCALLTYPE ResolveQueryData(ID3D12QueryHeap* heap, D3D12_QUERY_TYPE type, UINT startIndex, UINT count,
                                            ID3D12Resource* destination, UINT64 offset) override;
    void STDMETHODCALLTYPE SetPredication(ID3D12Resource*, UINT64, D3D12_PREDICATION_OP) override {
        refuse("ID3D12GraphicsCommandList::SetPredication");
    }
    // Markers and events are for debugging tools, which this layer has none of: they change nothing.
    void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE EndEvent() override {}
    void STDMETHODCALLTYPE ExecuteIndirect(ID3D12CommandSignature*, UINT, ID3D12Resource*, UINT64, ID3D12Resource*,
                                           UINT64) override {
        refuse("ID3D12GraphicsCommandList::ExecuteIndirect");
    }

    bool recording(const char* what);
    // A call the layer does not offer: named once on stderr, and the list no longer closes or runs.
    void refuse(const char* method) {
        unsupported(method);
        spoiled = true;
    }
    void keep(IUnknown* object) {
        if (auto* ours = dynamic_cast<ObjectBase*>(object))
            allocator->kept.push_back(Ref<ObjectBase>(ours));
    }
    void keep(const std::shared_ptr<ViewObject>& view) { allocator->keptViews.push_back(view); }
    // A call with arguments Direct3D 12 rejects: named on stderr, and the list no longer closes or runs.
    void reject(const char* why) {
        logError("%s", why);
        spoiled = true;
    }
    QueryHeapImpl* queryHeap(ID3D12QueryHeap* heap, D3D12_QUERY_TYPE type, UINT index, UINT count, const char* what);
    void clearBindings();
    void endRendering();
    void beginRendering(const Descriptor* colors, uint32_t colorCount, const Descriptor* depth, const float* clearColor,
                        const float* clearDepth, int clearedColor = -1);
    int boundColorIndex(const Descriptor& view) const;
    bool boundDepth(const Descriptor& view) const;
    bool boundSetIsAsLargeAs(const Descriptor& view) const;
    void pushDescriptors();
    bool prepareDraw();
    void clearRects(const VkClearAttachment& attachment, VkExtent2D extent, UINT numRects, const D3D12_RECT* rects);
};

} // namespace

// ---- Allocator ----

HRESULT DeviceImpl::CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** out) {
    if (out) // a failure leaves no object behind
        *out = nullptr;
    if (type != D3D12_COMMAND_LIST_TYPE_DIRECT)
        return E_INVALIDARG;
    auto* allocator = new CommandAllocatorImpl();
    allocator->device = this;
    VkCommandPoolCreateInfo info = vkInit<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    info.queueFamilyIndex = vk->queueFamily;
    if (vkCreateCommandPool(vk->device, &info, nullptr, &allocator->pool) != VK_SUCCESS) {
        allocator->Release();
        return E_OUTOFMEMORY;
    }
    return handOver(allocator, riid, out);
}

CommandAllocatorImpl::~CommandAllocatorImpl() {
    if (!pool)
        return;
    device->vk->waitSerial(lastSerial);
    vkDestroyCommandPool(device->vk->device, pool, nullptr);
}

HRESULT CommandAllocatorImpl::Reset() {
    // Direct3D 12 leaves waiting for the GPU to the caller; waiting here turns a missing wait into a
    // stall instead of a corrupted command buffer.
    device->vk->waitSerial(lastSerial);
    vkResetCommandPool(device->vk->device, pool, 0);
    used = 0;
    kept.clear();
    keptViews.clear();
    return S_OK;
}

VkCommandBuffer CommandAllocatorImpl::nextBuffer() {
    if (used == buffers.size()) {
        VkCommandBufferAllocateInfo info =
            vkInit<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
        info.commandPool = pool;
        info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        info.commandBufferCount = 1;
        VkCommandBuffer buffer = VK_NULL_HANDLE;
        if (vkAllocateCommandBuffers(device->vk->device, &info, &buffer) != VK_SUCCESS)
            return VK_NULL_HANDLE;
        buffers.push_back(buffer);
    }
    return buffers[used++];
}

// ---- List ----

HRESULT DeviceImpl::CreateCommandList(UINT, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                                      ID3D12PipelineState* initialState, REFIID riid, void** out) {
    if (out) // a failure leaves no object behind
        *out = nullptr;
    if (type != D3D12_COMMAND_LIST_TYPE_DIRECT || !dynamic_cast<CommandAllocatorImpl*>(allocator))
        return E_INVALIDARG;
    auto* list = new GraphicsCommandListImpl();
    list->device = this;
    HRESULT hr = list->Reset(allocator, initialState);
    if (FAILED(hr)) {
        list->Release();
        return hr;
    }
    return handOver(list, riid, out);
}

bool GraphicsCommandListImpl::recording(const char* what) {
    if (!open)
        logError("%s on a closed command list", what);
    return open;
}

HRESULT GraphicsCommandListImpl::Reset(ID3D12CommandAllocator* allocatorIn, ID3D12PipelineState* initialState) {
    auto* a = dynamic_cast<CommandAllocatorImpl*>(allocatorIn);
    if (!a || open)
        return E_INVALIDARG;
    VkCommandBuffer buffer = a->nextBuffer();
    if (!buffer)
        return E_OUTOFMEMORY;
    allocator = a;
    commands = buffer;
    VkCommandBufferBeginInfo begin = vkInit<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commands, &begin);
    VulkanDevice::fullBarrier(commands);
    open = true;
    spoiled = false;
    activeQueries.clear();
    endedQueries.clear();
    clearBindings();
    if (initialState)
        SetPipelineState(initialState);
    return S_OK;
}

// Nothing bound, triangle lists; the caches of what the command buffer has bound start over too.
void GraphicsCommandListImpl::clearBindings() {
    root = nullptr;
    pipeline = nullptr;
    std::fill(std::begin(tables), std::end(tables), nullptr);
    descriptorsDirty = false;
    std::fill(std::begin(pushed), std::end(pushed), Pushed());
    pushLayout = VK_NULL_HANDLE;
    renderTargetCount = 0;
    depthStencil = Descriptor();
    rendering = false;
    emptyViewport = false;
    for (VertexBinding& v : vertexBuffers)
        v = VertexBinding();
    recordedSlots = 0;
    recordedTopology = -1;
    recordedIndexBuffer = VK_NULL_HANDLE;
    indexBuffer = VK_NULL_HANDLE;
    topology = D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
}

// What Reset leaves bound, with this pipeline; what was recorded stays.
void GraphicsCommandListImpl::ClearState(ID3D12PipelineState* state) {
    if (!recording("ClearState"))
        return;
    endRendering();
    clearBindings();
    if (state)
        SetPipelineState(state);
}

// A list that called a method the layer does not offer is closed and fails; Reset opens it again.
HRESULT GraphicsCommandListImpl::Close() {
    if (!open)
        return E_FAIL;
    endRendering();
    open = false;
    if (!activeQueries.empty()) {
        logError("Close with a query begun and not ended");
        spoiled = true;
        for (const auto& [heap, index] : activeQueries) // Vulkan's command buffer must not end with one open
            vkCmdEndQuery(commands, heap->pool, index);
        activeQueries.clear();
    }
    if (vkEndCommandBuffer(commands) != VK_SUCCESS)
        return E_FAIL;
    if (!spoiled)
        for (const auto& [heap, index] : endedQueries)
            heap->ended[index] = true;
    endedQueries.clear();
    return spoiled ? E_NOTIMPL : S_OK;
}

void GraphicsCommandListImpl::endRendering() {
    if (rendering)
        device->vk->cmdEndRendering(commands);
    rendering = false;
}

// clearColor clears every colour attachment, or only the one at clearedColor when that is 0 or more.
void GraphicsCommandListImpl::beginRendering(const Descriptor* colors, uint32_t colorCount, const Descriptor* depth,
                                             const float* clearColor, const float* clearDepth, int clearedColor) {
    VkRenderingAttachmentInfoKHR colorInfo[8] = {};
    VkExtent2D extent = {UINT32_MAX, UINT32_MAX};
    for (uint32_t i = 0; i < colorCount; ++i) {
        VkRenderingAttachmentInfoKHR& c = colorInfo[i];
        c.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO_KHR;
        if (colors[i].kind != Descriptor::RenderTarget)
            continue; // an unbound slot: imageView stays null
        c.imageView = colors[i].object->view;
        c.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        const bool clear = clearColor && (clearedColor < 0 || int(i) == clearedColor);
        c.loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        c.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        if (clear)
            std::copy(clearColor, clearColor + 4, c.clearValue.color.float32);
        extent.width = std::min(extent.width, colors[i].extent.width);
        extent.height = std::min(extent.height, colors[i].extent.height);
    }
    VkRenderingAttachmentInfoKHR depthInfo =
        vkInit<VkRenderingAttachmentInfoKHR>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO_KHR);
    bool hasDepth = depth && depth->kind == Descriptor::DepthStencil;
    if (hasDepth) {
        depthInfo.imageView = depth->object->view;
        depthInfo.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depthInfo.loadOp = clearDepth ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        depthInfo.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        if (clearDepth)
            depthInfo.clearValue.depthStencil = {*clearDepth, 0};
        extent.width = std::min(extent.width, depth->extent.width);
        extent.height = std::min(extent.height, depth->extent.height);
    }
    if (extent.width == UINT32_MAX)
        return; // nothing to render into
    VkRenderingInfoKHR info = vkInit<VkRenderingInfoKHR>(VK_STRUCTURE_TYPE_RENDERING_INFO_KHR);
    info.renderArea = {{0, 0}, extent};
    info.layerCount = 1;
    info.colorAttachmentCount = colorCount;
    info.pColorAttachments = colorInfo;
    info.pDepthAttachment = hasDepth ? &depthInfo : nullptr;
    device->vk->cmdBeginRendering(commands, &info);
    rendering = true;
}

void GraphicsCommandListImpl::ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) {
    if (!recording("ResourceBarrier") || !barriers)
        return;
    endRendering();
    std::vector<VkImageMemoryBarrier> images;
    VkPipelineStageFlags after = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    for (UINT i = 0; i < count; ++i) {
        const D3D12_RESOURCE_BARRIER& b = barriers[i];
        // A split barrier takes effect at its end; the full barrier below covers the work between.
        if (b.Type != D3D12_RESOURCE_BARRIER_TYPE_TRANSITION || (b.Flags & D3D12_RESOURCE_BARRIER_FLAG_BEGIN_ONLY))
            continue;
        auto* resource = dynamic_cast<ResourceImpl*>(b.Transition.pResource);
        if (!resource || !resource->image)
            continue; // buffers have no layout; the memory barrier orders them
        UINT sub = b.Transition.Subresource;
        if (sub != D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES && sub >= resource->desc.MipLevels) {
            logError("barrier on subresource %u of a texture of %u", sub, unsigned(resource->desc.MipLevels));
            continue;
        }
        keep(resource);
        VkImageMemoryBarrier barrier = vkInit<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        barrier.oldLayout = layoutForState(b.Transition.StateBefore);
        barrier.newLayout = layoutForState(b.Transition.StateAfter);
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = resource->image;
        barrier.subresourceRange = resource->range(sub);
        // A back buffer that Present reads in place: its pixels become visible to the CPU.
        if (resource->hostPixels && b.Transition.StateAfter == D3D12_RESOURCE_STATE_PRESENT) {
            barrier.dstAccessMask |= VK_ACCESS_HOST_READ_BIT;
            after |= VK_PIPELINE_STAGE_HOST_BIT;
        }
        images.push_back(barrier);
    }
    VkMemoryBarrier memory = vkInit<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    memory.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    memory.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, after, 0, 1, &memory, 0, nullptr,
                         uint32_t(images.size()), images.data());
}

// ---- Queries ----

// The heap of ours behind `heap` when the query type is one of its kind and queries index ..
// index + count - 1 are in it; null (the list spoiled) otherwise.
QueryHeapImpl* GraphicsCommandListImpl::queryHeap(ID3D12QueryHeap* heapIn, D3D12_QUERY_TYPE type, UINT index,
                                                  UINT count, const char* what) {
    if (!recording(what))
        return nullptr;
    auto* heap = dynamic_cast<QueryHeapImpl*>(heapIn);
    const bool kind =
        heap && ((type == D3D12_QUERY_TYPE_OCCLUSION && heap->desc.Type == D3D12_QUERY_HEAP_TYPE_OCCLUSION) ||
                 (type == D3D12_QUERY_TYPE_PIPELINE_STATISTICS &&
                  heap->desc.Type == D3D12_QUERY_HEAP_TYPE_PIPELINE_STATISTICS));
    if (!kind) {
        reject(heap ? "a query type its heap does not hold" : "a query heap that is not one of ours");
        return nullptr;
    }
    if (index >= heap->desc.Count || count > heap->desc.Count - index) {
        reject("queries beyond the end of their heap");
        return nullptr;
    }
    keep(heap);
    return heap;
}

// Vulkan queries begin and end outside rendering, so that one may span the implicit render passes
// of several draws, clears and copies; each begin resets its query first.
void GraphicsCommandListImpl::BeginQuery(ID3D12QueryHeap* heapIn, D3D12_QUERY_TYPE type, UINT index) {
    QueryHeapImpl* heap = queryHeap(heapIn, type, index, 1, "BeginQuery");
    if (!heap)
        return;
    for (const auto& active : activeQueries)
        if (active.first == heap && active.second == index)
            return reject("BeginQuery of a query already begun");
    endRendering();
    vkCmdResetQueryPool(commands, heap->pool, index, 1);
    const VkQueryControlFlags precise = type == D3D12_QUERY_TYPE_OCCLUSION ? VK_QUERY_CONTROL_PRECISE_BIT : 0;
    vkCmdBeginQuery(commands, heap->pool, index, precise);
    activeQueries.emplace_back(heap, index);
}

void GraphicsCommandListImpl::EndQuery(ID3D12QueryHeap* heapIn, D3D12_QUERY_TYPE type, UINT index) {
    QueryHeapImpl* heap = queryHeap(heapIn, type, index, 1, "EndQuery");
    if (!heap)
        return;
    auto active =
        std::find(activeQueries.begin(), activeQueries.end(), std::make_pair((const QueryHeapImpl*)heap, index));
    if (active == activeQueries.end())
        return reject("EndQuery of a query not begun");
    activeQueries.erase(active);
    endRendering();
    vkCmdEndQuery(commands, heap->pool, index);
    endedQueries.emplace_back(heap, index);
}

// Copies the 64-bit results, waiting on the device for each; queries that neither this list nor a
// list closed before it ended would never become available and are refused instead. (A closed list
// that is never submitted still counts: its queries then never come.)
void GraphicsCommandListImpl::ResolveQueryData(ID3D12QueryHeap* heapIn, D3D12_QUERY_TYPE type, UINT startIndex,
                                               UINT count, ID3D12Resource* destinationIn, UINT64 offset) {
    QueryHeapImpl* heap = queryHeap(heapIn, type, startIndex, count, "ResolveQueryData");
    if (!heap)
        return;
    auto* destination = dynamic_cast<ResourceImpl*>(destinationIn);
    const uint64_t bytes = uint64_t(count) * heap->resultBytes();
    if (!destination || !destination->buffer || offset % 8 != 0 || offset > destination->desc.Width ||
        bytes > destination->desc.Width - offset)
        return reject("ResolveQueryData outside its buffer");
    for (UINT i = startIndex; i < startIndex + count; i++)
        if (!heap->ended[i] &&
            std::find(endedQueries.begin(), endedQueries.end(), std::make_pair(heap, i)) == endedQueries.end())
            return reject("ResolveQueryData of a query that no list that may run has ended");
    for (const auto& active : activeQueries)
        if (active.first == heap && active.second >= startIndex && active.second - startIndex < count)
            return reject("ResolveQueryData of a query still begun");
    if (count == 0)
        return;
    endRendering();
    keep(destination);
    vkCmdCopyQueryPoolResults(commands, heap->pool, startIndex, count, destination->buffer, offset, heap->resultBytes(),
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    // Readback buffers are read by the CPU once the queue's fence says the list ran.
    VkMemoryBarrier barrier = vkInit<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT | VK_ACCESS_MEMORY_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_PIPELINE_STAGE_HOST_BIT | VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0, nullptr, 0,
                         nullptr);
}

void GraphicsCommandListImpl::CopyBufferRegion(ID3D12Resource* dstIn, UINT64 dstOffset, ID3D12Resource* srcIn,
                                               UINT64 srcOffset, UINT64 numBytes) {
    if (!recording("CopyBufferRegion"))
        return;
    auto* dst = dynamic_cast<ResourceImpl*>(dstIn);
    auto* src = dynamic_cast<ResourceImpl*>(srcIn);
    if (!dst || !src || !dst->buffer || !src->buffer || numBytes == 0 || dstOffset > dst->desc.Width ||
        numBytes > dst->desc.Width - dstOffset || srcOffset > src->desc.Width ||
        numBytes > src->desc.Width - srcOffset) {
        logError("CopyBufferRegion outside its buffers");
        return;
    }
    endRendering();
    keep(dst);
    keep(src);
    VkBufferCopy region = {srcOffset, dstOffset, numBytes};
    vkCmdCopyBuffer(commands, src->buffer, dst->buffer, 1, &region);
}

// The buffer-image copy for a footprint in buffer and a subresource of image; false when it does
// not fit either of them.
static bool footprintCopy(const ResourceImpl* buffer, const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& placed,
                          const ResourceImpl* image, UINT subresource, UINT x, UINT y, VkBufferImageCopy* copy) {
    const D3D12_SUBRESOURCE_FOOTPRINT& f = placed.Footprint;
    uint32_t texel = formatBytes(image->desc.Format);
    uint32_t mips = image->desc.MipLevels;
    uint32_t layer = mips ? subresource / mips : 0;
    if (!buffer->buffer || texel == 0 || layer >= image->desc.DepthOrArraySize || f.Width == 0 || f.Height == 0 ||
        f.Depth != 1 || f.RowPitch % texel != 0 || f.RowPitch < uint64_t(f.Width) * texel || placed.Offset % texel != 0)
        return false;
    uint32_t mip = subresource % mips;
    uint32_t mipWidth = std::max<uint32_t>(1, uint32_t(image->desc.Width >> mip));
    uint32_t mipHeight = std::max<uint32_t>(1, image->desc.Height >> mip);
    if (uint64_t(x) + f.Width > mipWidth || uint64_t(y) + f.Height > mipHeight)
        return false;
    uint64_t end = placed.Offset + uint64_t(f.RowPitch) * (f.Height - 1) + uint64_t(f.Width) * texel;
    if (end > buffer->desc.Width)
        return false;
    copy->bufferOffset = placed.Offset;
    copy->bufferRowLength = f.RowPitch / texel;
    copy->bufferImageHeight = f.Height;
    copy->imageSubresource = {image->aspect, mip, layer, 1};
    copy->imageOffset = {int32_t(x), int32_t(y), 0};
    copy->imageExtent = {f.Width, f.Height, 1};
    return true;
}

void GraphicsCommandListImpl::CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* dst, UINT dstX, UINT dstY, UINT dstZ,
                                                const D3D12_TEXTURE_COPY_LOCATION* src, const D3D12_BOX* srcBox) {
    if (!recording("CopyTextureRegion") || !dst || !src)
        return;
    auto* to = dynamic_cast<ResourceImpl*>(dst->pResource);
    auto* from = dynamic_cast<ResourceImpl*>(src->pResource);
    VkBufferImageCopy copy = {};
    bool upload =
        dst->Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX && src->Type == D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    bool readback =
        dst->Type == D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT && src->Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    bool fits = false;
    if (to && from && !srcBox && dstZ == 0 && upload && to->image)
        fits = footprintCopy(from, src->PlacedFootprint, to, dst->SubresourceIndex, dstX, dstY, &copy);
    if (to && from && !srcBox && dstX == 0 && dstY == 0 && dstZ == 0 && readback && from->image)
        fits = footprintCopy(to, dst->PlacedFootprint, from, src->SubresourceIndex, 0, 0, &copy);
    if (!fits) {
        logError("CopyTextureRegion: only whole footprints between a buffer and a texture that hold them");
        return;
    }
    endRendering();
    keep(to);
    keep(from);
    if (upload)
        vkCmdCopyBufferToImage(commands, from->buffer, to->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
    else
        vkCmdCopyImageToBuffer(commands, from->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, to->buffer, 1, &copy);
}

// Whole resources of the same description: buffers byte for byte, textures every subresource (the
// source in COPY_SOURCE, the destination in COPY_DEST, as Direct3D requires).
void GraphicsCommandListImpl::CopyResource(ID3D12Resource* dstIn, ID3D12Resource* srcIn) {
    if (!recording("CopyResource"))
        return;
    auto* dst = dynamic_cast<ResourceImpl*>(dstIn);
    auto* src = dynamic_cast<ResourceImpl*>(srcIn);
    const bool buffers = dst && src && dst->buffer && src->buffer;
    const bool textures =
        dst && src && dst->image && src->image && dst->desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    const D3D12_RESOURCE_DESC* a = dst ? &dst->desc : nullptr;
    const D3D12_RESOURCE_DESC* b = src ? &src->desc : nullptr;
    if (dst == src || !(buffers || textures) || a->Dimension != b->Dimension || a->Width != b->Width ||
        a->Height != b->Height || a->DepthOrArraySize != b->DepthOrArraySize || a->MipLevels != b->MipLevels ||
        a->Format != b->Format) {
        logError("CopyResource: only between two buffers or two textures of the same description");
        return;
    }
    endRendering();
    keep(dst);
    keep(src);
    if (buffers) {
        const VkBufferCopy region = {0, 0, a->Width};
        vkCmdCopyBuffer(commands, src->buffer, dst->buffer, 1, &region);
        return;
    }
    std::vector<VkImageCopy> regions;
    for (uint32_t mip = 0; mip < a->MipLevels; ++mip) {
        VkImageCopy region = {};
        region.srcSubresource = {src->aspect, mip, 0, a->DepthOrArraySize};
        region.dstSubresource = {dst->aspect, mip, 0, a->DepthOrArraySize};
        region.extent = {std::max(uint32_t(a->Width >> mip), 1u), std::max(a->Height >> mip, 1u), 1};
        regions.push_back(region);
    }
    vkCmdCopyImage(commands, src->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dst->image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, uint32_t(regions.size()), regions.data());
}

void GraphicsCommandListImpl::RSSetViewports(UINT count, const D3D12_VIEWPORT* viewports) {
    if (!recording("RSSetViewports") || count == 0 || !viewports)
        return;
    const D3D12_VIEWPORT& v = viewports[0]; // one viewport: multiple viewports are not enabled
    emptyViewport = !(v.Width > 0.0f) || !(v.Height > 0.0f);
    // Direct3D's y axis points up in clip space and down on the target; a viewport of negative height
    // gives Vulkan the same mapping.
    VkViewport viewport = {v.TopLeftX, v.TopLeftY + v.Height, v.Width, -v.Height, v.MinDepth, v.MaxDepth};
    if (emptyViewport)
        viewport = {0.0f, 1.0f, 1.0f, -1.0f, 0.0f, 1.0f};
    vkCmdSetViewport(commands, 0, 1, &viewport);
}

void GraphicsCommandListImpl::RSSetScissorRects(UINT count, const D3D12_RECT* rects) {
    if (!recording("RSSetScissorRects") || count == 0 || !rects)
        return;
    const D3D12_RECT& r = rects[0];
    int32_t left = std::max(0, r.left), top = std::max(0, r.top);
    VkRect2D scissor = {{left, top}, {uint32_t(std::max(0, r.right - left)), uint32_t(std::max(0, r.bottom - top))}};
    vkCmdSetScissor(commands, 0, 1, &scissor);
}

void GraphicsCommandListImpl::clearRects(const VkClearAttachment& attachment, VkExtent2D extent, UINT numRects,
                                         const D3D12_RECT* rects) {
    std::vector<VkClearRect> clears;
    for (UINT i = 0; i < numRects; ++i) {
        int32_t left = std::clamp<int32_t>(rects[i].left, 0, int32_t(extent.width));
        int32_t top = std::clamp<int32_t>(rects[i].top, 0, int32_t(extent.height));
        int32_t right = std::clamp<int32_t>(rects[i].right, left, int32_t(extent.width));
        int32_t bottom = std::clamp<int32_t>(rects[i].bottom, top, int32_t(extent.height));
        if (right > left && bottom > top)
            clears.push_back({{{left, top}, {uint32_t(right - left), uint32_t(bottom - top)}}, 0, 1});
    }
    if (!clears.empty())
        vkCmdClearAttachments(commands, 1, &attachment, uint32_t(clears.size()), clears.data());
}

// Clears of a view that is bound, as large as the bound set, are passes over the whole bound set:
// a software rasteriser (lavapipe) then keeps the clears and the draws after them in one round of
// work, where a pass over the view alone would change its framebuffer and start another.
int GraphicsCommandListImpl::boundColorIndex(const Descriptor& view) const {
    for (uint32_t i = 0; i < renderTargetCount; ++i)
        if (renderTargets[i].kind == Descriptor::RenderTarget && renderTargets[i].object->view == view.object->view)
            return int(i);
    return -1;
}

bool GraphicsCommandListImpl::boundDepth(const Descriptor& view) const {
    return depthStencil.kind == Descriptor::DepthStencil && depthStencil.object->view == view.object->view;
}

// One of the rectangles covers the whole extent: the clear is a whole clear, the load operation of a
// pass. A software device folds that into the frame's drawing; a clear of rectangles it does at once,
// after finishing everything recorded before it, which costs a frame a second round of its threads.
static bool rectsCoverExtent(VkExtent2D extent, UINT numRects, const D3D12_RECT* rects) {
    for (UINT i = 0; i < numRects; ++i)
        if (rects[i].left <= 0 && rects[i].top <= 0 && rects[i].right >= int64_t(extent.width) &&
            rects[i].bottom >= int64_t(extent.height))
            return true;
    return false;
}

// Every bound attachment has the view's size, so that a pass over them all covers the whole view.
bool GraphicsCommandListImpl::boundSetIsAsLargeAs(const Descriptor& view) const {
    auto sameSize = [&](const Descriptor& d) {
        return d.extent.width == view.extent.width && d.extent.height == view.extent.height;
    };
    for (uint32_t i = 0; i < renderTargetCount; ++i)
        if (renderTargets[i].kind == Descriptor::RenderTarget && !sameSize(renderTargets[i]))
            return false;
    return depthStencil.kind != Descriptor::DepthStencil || sameSize(depthStencil);
}

void GraphicsCommandListImpl::ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4],
                                                    UINT numRects, const D3D12_RECT* rects) {
    if (!recording("ClearRenderTargetView") || !color)
        return;
    const Descriptor* target = device->descriptorAt(view.ptr, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, false);
    if (!target || target->kind != Descriptor::RenderTarget)
        return;
    endRendering();
    keep(target->object);
    const bool whole = numRects == 0 || !rects || rectsCoverExtent(target->extent, numRects, rects);
    const int bound = boundColorIndex(*target);
    const int index = bound >= 0 && boundSetIsAsLargeAs(*target) ? bound : -1;
    if (index >= 0)
        beginRendering(renderTargets, renderTargetCount, &depthStencil, whole ? color : nullptr, nullptr, index);
    else
        beginRendering(target, 1, nullptr, whole ? color : nullptr, nullptr);
    if (!whole) {
        VkClearAttachment attachment = {VK_IMAGE_ASPECT_COLOR_BIT, uint32_t(std::max(index, 0)), {}};
        std::copy(color, color + 4, attachment.clearValue.color.float32);
        clearRects(attachment, target->extent, numRects, rects);
    }
    endRendering();
}

void GraphicsCommandListImpl::ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, D3D12_CLEAR_FLAGS flags,
                                                    FLOAT depth, UINT8, UINT numRects, const D3D12_RECT* rects) {
    if (!recording("ClearDepthStencilView"))
        return;
    const Descriptor* target = device->descriptorAt(view.ptr, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, false);
    if (!target || target->kind != Descriptor::DepthStencil || !(flags & D3D12_CLEAR_FLAG_DEPTH))
        return; // no stencil formats here: a stencil-only clear has nothing to do
    endRendering();
    keep(target->object);
    const bool whole = numRects == 0 || !rects || rectsCoverExtent(target->extent, numRects, rects);
    if (boundDepth(*target) && boundSetIsAsLargeAs(*target))
        beginRendering(renderTargets, renderTargetCount, &depthStencil, nullptr, whole ? &depth : nullptr);
    else
        beginRendering(nullptr, 0, target, nullptr, whole ? &depth : nullptr);
    if (!whole) {
        VkClearAttachment attachment = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, {}};
        attachment.clearValue.depthStencil = {depth, 0};
        clearRects(attachment, target->extent, numRects, rects);
    }
    endRendering();
}

void GraphicsCommandListImpl::OMSetRenderTargets(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE* rtvs,
                                                 BOOL singleHandleToDescriptorRange,
                                                 const D3D12_CPU_DESCRIPTOR_HANDLE* dsv) {
    if (!recording("OMSetRenderTargets") || count > 8 || (count > 0 && !rtvs))
        return;
    endRendering();
    renderTargetCount = count;
    for (UINT i = 0; i < count; ++i) {
        SIZE_T handle = singleHandleToDescriptorRange ? rtvs[0].ptr + i * sizeof(Descriptor) : rtvs[i].ptr;
        const Descriptor* record = device->descriptorAt(handle, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, false);
        renderTargets[i] = record ? *record : Descriptor(); // descriptors are read now, as on Direct3D 12
        if (renderTargets[i].object)
            keep(renderTargets[i].object);
    }
    depthStencil = Descriptor();
    if (dsv) {
        const Descriptor* record = device->descriptorAt(dsv->ptr, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, false);
        if (record && record->kind == Descriptor::DepthStencil) {
            depthStencil = *record;
            keep(depthStencil.object);
        }
    }
}

void GraphicsCommandListImpl::SetDescriptorHeaps(UINT count, ID3D12DescriptorHeap* const* heaps) {
    if (!recording("SetDescriptorHeaps") || !heaps)
        return;
    for (UINT i = 0; i < count; ++i)
        if (heaps[i])
            keep(heaps[i]);
}

void GraphicsCommandListImpl::SetGraphicsRootSignature(ID3D12RootSignature* rootSignature) {
    if (!recording("SetGraphicsRootSignature"))
        return;
    auto* r = dynamic_cast<RootSignatureImpl*>(rootSignature);
    if (r == root)
        return;
    if (r)
        keep(r);
    root = r;
    std::fill(std::begin(tables), std::end(tables), nullptr);  // a new signature starts with no tables
    std::fill(std::begin(pushed), std::end(pushed), Pushed()); // and another set layout
    descriptorsDirty = true;
}

void GraphicsCommandListImpl::SetGraphicsRootDescriptorTable(UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) {
    if (!recording("SetGraphicsRootDescriptorTable"))
        return;
    if (!root || parameter >= root->parameters.size() || root->parameters[parameter].ranges.empty()) {
        logError("root parameter %u is not a table of the bound root signature", parameter);
        return;
    }
    bool samplers = root->parameters[parameter].ranges[0].kind == Descriptor::Sampler;
    tables[parameter] = device->descriptorAt(
        table.ptr, samplers ? D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER : D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, true);
    descriptorsDirty = true;
}

void GraphicsCommandListImpl::SetPipelineState(ID3D12PipelineState* state) {
    if (!recording("SetPipelineState"))
        return;
    auto* p = dynamic_cast<PipelineStateImpl*>(state);
    if (!p || !p->pipeline)
        return;
    keep(p);
    pipeline = p;
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, p->pipeline);
}

// Pipelines here draw triangles: lists, and strips where the topology is dynamic state. Anything
// else would be drawn as triangle lists.
void GraphicsCommandListImpl::IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY t) {
    if (!recording("IASetPrimitiveTopology"))
        return;
    const bool drawable = t == D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST ||
                          (t == D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP && device->vk->dynamicStrides);
    if (!drawable) {
        refuse(
            "ID3D12GraphicsCommandList::IASetPrimitiveTopology with a topology other than triangle lists and strips");
        return;
    }
    topology = t;
}

void GraphicsCommandListImpl::IASetVertexBuffers(UINT startSlot, UINT count, const D3D12_VERTEX_BUFFER_VIEW* views) {
    if (!recording("IASetVertexBuffers") || startSlot + uint64_t(count) > 16)
        return;
    for (UINT i = 0; i < count; ++i) {
        VertexBinding& binding = vertexBuffers[startSlot + i];
        binding = VertexBinding();
        if (!views || views[i].SizeInBytes == 0)
            continue;
        VkDeviceSize offset = 0;
        ResourceImpl* buffer = device->bufferAt(views[i].BufferLocation, &offset);
        if (!buffer) {
            logError("vertex buffer view at %#llx is in no buffer", (unsigned long long)views[i].BufferLocation);
            continue;
        }
        keep(buffer);
        binding.buffer = buffer->buffer;
        binding.offset = offset;
        binding.size = std::min<VkDeviceSize>(views[i].SizeInBytes, buffer->desc.Width - offset);
        binding.stride = views[i].StrideInBytes;
    }
}

void GraphicsCommandListImpl::IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view) {
    if (!recording("IASetIndexBuffer"))
        return;
    indexBuffer = VK_NULL_HANDLE;
    if (!view)
        return;
    VkDeviceSize offset = 0;
    ResourceImpl* buffer = device->bufferAt(view->BufferLocation, &offset);
    const bool wide = view->Format == DXGI_FORMAT_R32_UINT;
    if (!buffer || (!wide && view->Format != DXGI_FORMAT_R16_UINT) || offset % (wide ? 4 : 2) != 0) {
        logError("index buffer view: a 16- or 32-bit index buffer in a buffer of ours is needed");
        return;
    }
    keep(buffer);
    indexBuffer = buffer->buffer;
    indexOffset = offset;
    const VkIndexType type = wide ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16;
    if (indexBuffer == recordedIndexBuffer && indexOffset == recordedIndexOffset && type == recordedIndexType)
        return;
    recordedIndexBuffer = indexBuffer;
    recordedIndexOffset = indexOffset;
    recordedIndexType = type;
    vkCmdBindIndexBuffer(commands, indexBuffer, indexOffset, type);
}

void GraphicsCommandListImpl::pushDescriptors() {
    // Each pipeline has a layout of its own (its stages' reads); pushes through another layout
    // start from nothing.
    VkPipelineLayout layout = pipeline && pipeline->rootSignature.get() == root ? pipeline->layout : root->layout;
    if (layout != pushLayout) {
        std::fill(std::begin(pushed), std::end(pushed), Pushed());
        pushLayout = layout;
        staticSamplersDue = true;
    }
    std::vector<VkWriteDescriptorSet>& writes = pushWrites;
    std::vector<VkDescriptorBufferInfo>& buffers = pushBuffers;
    std::vector<VkDescriptorImageInfo>& images = pushImages;
    writes.clear();
    buffers.clear();
    images.clear();
    size_t most = root->staticSamplers.size();
    for (const RootSignatureImpl::Parameter& p : root->parameters)
        for (const RootSignatureImpl::Range& r : p.ranges)
            most += r.count;
    buffers.reserve(most); // the writes point into these: they must not move
    images.reserve(most);
    if (staticSamplersDue) {
        for (size_t i = 0; i < root->staticSamplers.size(); ++i) {
            VkWriteDescriptorSet w = vkInit<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
            w.dstBinding = root->staticSamplerBindings[i].binding;
            w.descriptorCount = 1;
            w.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
            images.push_back({root->staticSamplers[i], VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
            w.pImageInfo = &images.back();
            writes.push_back(w);
        }
        staticSamplersDue = false;
    }
    for (size_t p = 0; p < root->parameters.size(); ++p) {
        if (!tables[p])
            continue;
        for (const RootSignatureImpl::Range& r : root->parameters[p].ranges) {
            D3D12_DESCRIPTOR_HEAP_TYPE heapType = r.kind == Descriptor::Sampler
                                                      ? D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER
                                                      : D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
            for (uint32_t k = 0; k < r.count; ++k) {
                uintptr_t handle = reinterpret_cast<uintptr_t>(tables[p] + r.offsetInTable + k);
                const Descriptor* d = device->descriptorAt(handle, heapType, true);
                if (!d || d->kind == Descriptor::Empty)
                    continue;
                if (d->kind != r.kind) {
                    logError("root parameter %zu holds a descriptor of another kind", p);
                    continue;
                }
                uint32_t binding = r.binding + k;
                Pushed now = {d->object.get(), d->buffer, d->offset, d->size};
                if (binding < std::size(pushed)) {
                    Pushed& last = pushed[binding];
                    if (last.object == now.object && last.buffer == now.buffer && last.offset == now.offset &&
                        last.size == now.size)
                        continue;
                    last = now;
                }
                keep(d->object);
                VkWriteDescriptorSet w = vkInit<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
                w.dstBinding = r.binding + k;
                w.descriptorCount = 1;
                w.descriptorType = r.type;
                if (d->kind == Descriptor::ConstantBuffer) {
                    buffers.push_back({d->buffer, d->offset, d->size});
                    w.pBufferInfo = &buffers.back();
                } else {
                    images.push_back({d->object->sampler, d->object->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
                    w.pImageInfo = &images.back();
                }
                writes.push_back(w);
            }
        }
    }
    if (!writes.empty())
        device->vk->cmdPushDescriptorSet(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pushLayout, 0,
                                         uint32_t(writes.size()), writes.data());
}

// The state every draw needs recorded before it: the pass begun, the tables pushed, the vertex
// buffers and the topology bound where they changed. False when the draw is to be skipped.
bool GraphicsCommandListImpl::prepareDraw() {
    if (!pipeline || !root) {
        logError("draw without a pipeline state or root signature");
        return false;
    }
    for (uint32_t slot = 0; slot < pipeline->slotCount; ++slot)
        if (!vertexBuffers[slot].buffer) {
            logError("draw without a vertex buffer in slot %u", slot);
            return false;
        }
    if (!rendering)
        beginRendering(renderTargets, renderTargetCount, &depthStencil, nullptr, nullptr);
    if (!rendering)
        return false;
    // Tables are read at every draw, so that a descriptor rewritten after its table was set is
    // seen as it would be in a shader-visible heap.
    pushDescriptors();
    descriptorsDirty = false;
    uint32_t slots = pipeline->slotCount;
    bool sameBuffers = slots <= recordedSlots;
    for (uint32_t i = 0; i < slots && sameBuffers; ++i)
        sameBuffers = std::memcmp(&vertexBuffers[i], &recordedBuffers[i], sizeof(VertexBinding)) == 0;
    if (slots > 0 && !sameBuffers) {
        std::copy(vertexBuffers, vertexBuffers + slots, recordedBuffers);
        recordedSlots = slots;
        VkBuffer buffers[16];
        VkDeviceSize offsets[16], sizes[16], strides[16];
        for (uint32_t i = 0; i < slots; ++i) {
            buffers[i] = vertexBuffers[i].buffer;
            offsets[i] = vertexBuffers[i].offset;
            sizes[i] = vertexBuffers[i].size;
            strides[i] = vertexBuffers[i].stride;
        }
        if (device->vk->dynamicStrides)
            device->vk->cmdBindVertexBuffers2(commands, 0, slots, buffers, offsets, sizes, strides);
        else
            vkCmdBindVertexBuffers(commands, 0, slots, buffers, offsets);
    }
    if (device->vk->dynamicStrides && recordedTopology != int(topology)) {
        device->vk->cmdSetPrimitiveTopology(commands, topology == D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP
                                                          ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP
                                                          : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
        recordedTopology = int(topology);
    }
    return true;
}

void GraphicsCommandListImpl::DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex,
                                            UINT startInstance) {
    if (!recording("DrawInstanced") || emptyViewport || vertexCount == 0 || instanceCount == 0)
        return;
    if (prepareDraw())
        vkCmdDraw(commands, vertexCount, instanceCount, startVertex, startInstance);
}

void GraphicsCommandListImpl::DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex, INT baseVertex,
                                                   UINT startInstance) {
    if (!recording("DrawIndexedInstanced") || emptyViewport || indexCount == 0 || instanceCount == 0)
        return;
    if (!indexBuffer) {
        logError("indexed draw without an index buffer");
        return;
    }
    if (prepareDraw())
        vkCmdDrawIndexed(commands, indexCount, instanceCount, startIndex, baseVertex, startInstance);
}

// ---- Queue submission ----

// Why a list cannot run, or null when it can.
static const char* unrunnable(const GraphicsCommandListImpl* list) {
    if (!list)
        return "is not a command list of this layer";
    if (list->open)
        return "is not closed";
    if (list->spoiled)
        return "failed to close: it calls a method this layer does not offer";
    if (!list->commands)
        return "has run already: it must be reset and recorded again";
    return nullptr;
}

// One list that cannot run drops the whole call, as on Direct3D 12: nothing of it runs, and the
// queue's waits stay for its next submission.
void CommandQueueImpl::ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) {
    std::vector<VkCommandBuffer> buffers;
    std::vector<GraphicsCommandListImpl*> submitted;
    for (UINT i = 0; i < count; ++i) {
        auto* list = lists ? dynamic_cast<GraphicsCommandListImpl*>(lists[i]) : nullptr;
        if (const char* why = unrunnable(list)) {
            logError("ExecuteCommandLists: list %u %s, so none of the call's lists runs", i, why);
            return;
        }
        buffers.push_back(list->commands);
        submitted.push_back(list);
    }
    if (buffers.empty())
        return;
    // After the queue's pending waits (Wait), which it clears.
    uint64_t serial = submit(buffers.data(), uint32_t(buffers.size()), nullptr, 0);
    for (GraphicsCommandListImpl* list : submitted) {
        list->allocator->lastSerial = serial;
        list->commands = VK_NULL_HANDLE; // executed once; the next Reset takes a new buffer
    }
}
