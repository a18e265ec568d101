// Vertex and index buffers behind small integer handles. Each handle owns one committed buffer on an
// upload heap, read by the graphics processor from there; released handles are reused last-in
// first-out and their buffer is replaced when the handle is taken again.
#include "engine/dx12/Renderer.h"

#include <algorithm>
#include <cstring>

// Upload-heap buffers of zero bytes cannot be made: an empty mesh gets this much, its view says 0.
static constexpr uint64_t smallestBuffer = 256;

Renderer::ComPtr<ID3D12Resource> Renderer::createUploadBuffer(uint64_t bytes) {
    ComPtr<ID3D12Resource> resource;
    if (!device)
        return resource;
    const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_UPLOAD);
    const CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Buffer(std::max(bytes, smallestBuffer));
    succeeded(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ,
                                              nullptr, IID_PPV_ARGS(&resource)),
              "CreateCommittedResource (upload buffer)");
    return resource;
}

void Renderer::writeBuffer(ID3D12Resource* resource, const void* data, uint64_t bytes) {
    if (!resource || !data || bytes == 0)
        return;
    const D3D12_RANGE nothingRead = {0, 0};
    void* mapped = nullptr;
    if (!succeeded(resource->Map(0, &nothingRead, &mapped), "Map (vertex or index buffer)"))
        return;
    std::memcpy(mapped, data, size_t(bytes));
    resource->Unmap(0, nullptr);
}

// Four vertices of an eight-float layout give 4 x 8 x 4 = 128 bytes; an unknown layout gives 0.
// The product is kept to 32 bits, the width of a view's SizeInBytes, so that
// updateVertexInputBuffer can compare the two directly.
static uint64_t vertexBytes(unsigned vertexCount, Mesh::VertexInputDesc layout) {
    int floats = Mesh::isValidLayout(layout) ? Mesh::vertexLayoutSizes[layout] : 0;
    return uint32_t(vertexCount * unsigned(floats) * 4u);
}

// A reused handle still has its former buffer in vertexResources, which the caller must release. A
// new handle is the next index, and only vertexResources grows here; createVertexInputBuffer
// extends the views and copies to match.
unsigned Renderer::takeVertexHandle() {
    if (freeVertexInputCount > 0)
        return freeVertexInputHandles[--freeVertexInputCount];
    vertexResources.push_back(nullptr);
    return unsigned(vertexResources.size() - 1);
}

unsigned Renderer::takeIndexHandle() {
    if (freeIndexCount > 0)
        return freeIndexHandles[--freeIndexCount];
    indexResources.push_back(nullptr);
    return unsigned(indexResources.size() - 1);
}

unsigned Renderer::createVertexInputBuffer(unsigned vertexCount, float* data, Mesh::VertexInputDesc layout) {
    uint64_t bytes = vertexBytes(vertexCount, layout);
    unsigned handle = takeVertexHandle();
    vertexResources[handle].Reset();
    vertexResources[handle] = createUploadBuffer(bytes);
    ID3D12Resource* resource = vertexResources[handle].Get();
    writeBuffer(resource, data, bytes);
    if (vertexViews.size() <= handle)
        vertexViews.resize(handle + 1);
    // The stride is the layout's vertex size, which is bytes / vertexCount whenever there are vertices.
    UINT stride = Mesh::isValidLayout(layout) ? UINT(Mesh::vertexLayoutSizes[layout] * 4) : 0;
    vertexViews[handle] = {resource ? resource->GetGPUVirtualAddress() : 0, UINT(bytes), stride};
    if (vertexCopies.size() <= handle)
        vertexCopies.resize(handle + 1);
    std::vector<float>& copy = vertexCopies[handle];
    copy.clear();
    if (data && layout == Mesh::PositionUvColorNormal && vertexCount <= batchMeshMaxVertices)
        copy.assign(data, data + size_t(vertexCount) * Mesh::vertexLayoutSizes[layout]);
    return handle;
}

unsigned Renderer::createIndexBuffer(unsigned count, unsigned* data) {
    uint64_t bytes = uint32_t(count * 4u);
    unsigned handle = takeIndexHandle();
    indexResources[handle].Reset();
    indexResources[handle] = createUploadBuffer(bytes);
    ID3D12Resource* resource = indexResources[handle].Get();
    writeBuffer(resource, data, bytes);
    if (indexViews.size() <= handle)
        indexViews.resize(handle + 1);
    indexViews[handle] = {resource ? resource->GetGPUVirtualAddress() : 0, UINT(bytes), DXGI_FORMAT_R32_UINT};
    if (indexCopies.size() <= handle)
        indexCopies.resize(handle + 1);
    std::vector<uint32_t>& copy = indexCopies[handle];
    copy.clear();
    if (data && count <= batchMeshMaxIndices)
        copy.assign(data, data + count);
    return handle;
}

unsigned Renderer::updateVertexInputBuffer(unsigned handle, unsigned vertexCount, float* data,
                                           Mesh::VertexInputDesc layout) {
    uint64_t bytes = vertexBytes(vertexCount, layout);
    if (handle >= vertexViews.size())
        return createVertexInputBuffer(vertexCount, data, layout);
    if (vertexViews[handle].SizeInBytes == bytes) {
        // The pending run holds copies already; a mesh that changes size leaves the run's copy too.
        writeBuffer(vertexResources[handle].Get(), data, bytes);
        std::vector<float>& copy = vertexCopies[handle];
        if (layout != Mesh::PositionUvColorNormal)
            copy.clear();
        if (!copy.empty() && data)
            copy.assign(data, data + copy.size());
        return handle;
    }
    pushToFreeVertexHandleStack(handle);
    return createVertexInputBuffer(vertexCount, data, layout);
}

unsigned Renderer::updateIndexBuffer(unsigned handle, unsigned count, unsigned* data) {
    uint64_t bytes = uint32_t(count * 4u);
    if (handle >= indexViews.size())
        return createIndexBuffer(count, data);
    if (indexViews[handle].SizeInBytes == bytes) {
        writeBuffer(indexResources[handle].Get(), data, bytes);
        std::vector<uint32_t>& copy = indexCopies[handle];
        if (!copy.empty() && data)
            copy.assign(data, data + copy.size());
        return handle;
    }
    pushToFreeIndexHandleStack(handle);
    return createIndexBuffer(count, data);
}

// A stack that is full drops the handle: its slot and buffer stay unused rather than overflowing.
// A handle that was never handed out is not taken either.
void Renderer::pushToFreeVertexHandleStack(unsigned handle) {
    // Duplicates are not looked for, so a handle must be released once only; pushed twice, it
    // would be handed to two meshes.
    if (freeVertexInputCount < freeStackCapacity && handle < vertexResources.size())
        freeVertexInputHandles[freeVertexInputCount++] = handle;
}

// Discards the top entry without returning it, which takes that handle out of reuse.
// takeVertexHandle does its own pop and does not need this call.
void Renderer::popFromFreeVertexHandleStack() {
    if (freeVertexInputCount > 0)
        --freeVertexInputCount;
}

void Renderer::pushToFreeIndexHandleStack(unsigned handle) {
    if (freeIndexCount < freeStackCapacity && handle < indexResources.size())
        freeIndexHandles[freeIndexCount++] = handle;
}

void Renderer::popFromFreeIndexHandleStack() {
    if (freeIndexCount > 0)
        --freeIndexCount;
}
