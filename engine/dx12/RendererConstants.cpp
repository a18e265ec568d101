// Per-draw constant data: one mapped upload buffer cut into slots, pooled by slot size, with one
// constant-buffer view per slot in the shader-visible heap behind the texture, run and array views.
#include "engine/dx12/Renderer.h"

#include "engine/dx12/Texture.h"

#include <algorithm>
#include <cstring>

// Each slot has one view, so this sum is also the number of constant views laid out and, counted
// from constantViewBase, the index of the first free one.
static uint64_t totalCapacity(const std::vector<Renderer::ConstantPool>& pools) {
    uint64_t total = 0;
    for (const Renderer::ConstantPool& pool : pools)
        total += pool.capacity;
    return total;
}

// Bytes that the views of every pool's slots cover, laid out one pool after the other.
static uint64_t layoutBytes(const std::vector<Renderer::ConstantPool>& pools) {
    uint64_t bytes = 0;
    for (const Renderer::ConstantPool& pool : pools)
        bytes += pool.slotSize * pool.capacity;
    return bytes;
}

D3D12_GPU_DESCRIPTOR_HANDLE Renderer::viewHeapGpuHandle(uint64_t index) const {
    D3D12_GPU_DESCRIPTOR_HANDLE handle = cbvSrvHeap->GetGPUDescriptorHandleForHeapStart();
    handle.ptr += index * descriptorIncrement;
    return handle;
}

D3D12_CPU_DESCRIPTOR_HANDLE Renderer::viewHeapCpuHandle(uint64_t index) const {
    D3D12_CPU_DESCRIPTOR_HANDLE handle = cbvSrvHeap->GetCPUDescriptorHandleForHeapStart();
    handle.ptr += SIZE_T(index * descriptorIncrement);
    return handle;
}

// Replaces the upload buffer and the view heap together. The old buffer is dropped first, so after
// a failure constantBufferCpu is null and setConstants refuses each call until a later attempt
// succeeds.
bool Renderer::createConstantBuffer(uint64_t size) {
    // Never smaller than the slots already laid out: their views must stay inside the buffer.
    size = std::max(size, layoutBytes(constantPools));
    constantBuffer.Reset();
    constantBufferCpu = nullptr;
    constantBufferSize = 0;
    ComPtr<ID3D12Resource> buffer = createUploadBuffer(size);
    uint8_t* cpu = nullptr;
    const D3D12_RANGE nothingRead = {0, 0};
    const uint64_t slots = totalCapacity(constantPools);
    // Room for twice the slots laid out lets setConstants add as many again during a frame: 40
    // slots give 80 constant views behind constantViewBase.
    const D3D12_DESCRIPTOR_HEAP_DESC desc = {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, UINT(2 * slots + constantViewBase),
                                             D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    ComPtr<ID3D12DescriptorHeap> heap;
    if (!buffer || !succeeded(buffer->Map(0, &nothingRead, reinterpret_cast<void**>(&cpu)), "Map (constant buffer)") ||
        !succeeded(device->CreateDescriptorHeap(&desc, IID_PPV_ARGS(&heap)), "CreateDescriptorHeap (views)"))
        return false;
    constantBuffer = std::move(buffer);
    constantBufferCpu = cpu;
    constantBufferSize = size;
    cbvSrvHeap = std::move(heap);
    constantViewCapacity = 2 * slots;
    // The new heap starts without views, so those of live textures, runs and arrays are written
    // again; constantLayoutDirty has prepareConstantsForFrame do the same for the constant views.
    for (int i = 0; i < textureSlotCount; ++i)
        if (textureSlots[i].owner && textureSlots[i].resource)
            device->CreateShaderResourceView(textureSlots[i].resource.Get(), &textureSlots[i].viewDesc,
                                             viewHeapCpuHandle(uint64_t(i)));
    spriteRuns.writeViews(runViewBase);
    spriteArrays.writeViews(arrayViewBase);
    constantBufferTop = 0;
    constantLayoutDirty = true;
    return true;
}

// Must walk the pools in the order in which prepareConstantsForFrame sums their bases. With 3
// slots of 256 bytes and 2 of 512, and the first base at 0, the second pool begins at byte 768 and
// view constantViewBase + 3, and constantBufferTop ends at 1792.
void Renderer::createConstantViews() {
    if (!constantBuffer)
        return; // none could be made: no slot is handed out
    D3D12_GPU_VIRTUAL_ADDRESS address = constantBuffer->GetGPUVirtualAddress();
    uint64_t descriptor = constantViewBase;
    constantBufferTop = 0;
    for (ConstantPool& pool : constantPools) {
        pool.firstView = descriptor;
        for (uint64_t slot = 0; slot < pool.capacity; ++slot) {
            D3D12_CONSTANT_BUFFER_VIEW_DESC view = {address + constantBufferTop, UINT(pool.slotSize)};
            device->CreateConstantBufferView(&view, viewHeapCpuHandle(descriptor++));
            constantBufferTop += pool.slotSize;
        }
    }
}

void Renderer::prepareConstantsForFrame() {
    if (constantLayoutDirty)
        for (size_t k = 1; k < constantPools.size(); ++k)
            constantPools[k].base =
                constantPools[k - 1].base + constantPools[k - 1].slotSize * constantPools[k - 1].capacity;
    uint64_t total = totalCapacity(constantPools);
    // constantBytesThisFrame still holds what the finished frame asked for, refused calls
    // included. If 10240 bytes did not fit, a buffer of at least 204800 is requested.
    if (constantBytesThisFrame > constantBufferSize || total > constantViewCapacity ||
        layoutBytes(constantPools) > constantBufferSize)
        createConstantBuffer(constantBytesThisFrame * 20);
    if (constantLayoutDirty) {
        constantLayoutDirty = false;
        createConstantViews();
    }
    // From here the same mapped memory is written again, so draws that read its earlier contents
    // must have finished on the GPU.
    for (ConstantPool& pool : constantPools)
        pool.used = 0;
    constantBytesThisFrame = 0;
}

bool Renderer::noRoomForConstants() {
    frameIncomplete = true;
    return false;
}

// data must hold size bytes. A false result means that no constants were bound, so the caller must
// not go on with its draw.
bool Renderer::setConstants(const void* data, uint32_t size) {
    if (size == 0 || size % 256 != 0 || !constantBufferCpu)
        return false;
    constantBytesThisFrame += size;
    if (constantBytesThisFrame > constantBufferSize)
        return noRoomForConstants();
    // Pool k holds slots of 256 * (k + 1) bytes, so 256 picks pool 0 and 768 pool 2. This relies
    // on a first pool that exists and has 256-byte slots.
    size_t k = size / 256 - 1;
    while (constantPools.size() <= k)
        constantPools.push_back({constantPools.back().slotSize + 256, 0, 0, 0, 0});
    ConstantPool& pool = constantPools[k];
    uint64_t j = pool.used++;
    uint64_t offset;
    uint64_t descriptor;
    if (pool.used <= pool.capacity) {
        offset = pool.base + j * pool.slotSize;
        descriptor = pool.firstView + j;
    } else {
        // A new slot for this pool, at the buffer's top; the next frame start lays the pools out again.
        uint64_t total = totalCapacity(constantPools);
        // The capacity grows even if the slot is then refused, so that the next
        // prepareConstantsForFrame makes room for it. total was taken before this, and so numbers
        // the first unused view.
        pool.capacity = pool.used;
        constantLayoutDirty = true;
        if (constantBufferTop + size > constantBufferSize || total >= constantViewCapacity)
            return noRoomForConstants();
        descriptor = constantViewBase + total;
        offset = constantBufferTop;
        D3D12_CONSTANT_BUFFER_VIEW_DESC view = {constantBuffer->GetGPUVirtualAddress() + offset, size};
        device->CreateConstantBufferView(&view, viewHeapCpuHandle(descriptor));
        constantBufferTop += size;
    }
    if (offset + size > constantBufferSize)
        return noRoomForConstants();
    std::memcpy(constantBufferCpu + offset, data, size);
    commandList->SetGraphicsRootDescriptorTable(0, viewHeapGpuHandle(descriptor));
    return true;
}
