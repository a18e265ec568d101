#include "engine/dx12/SpriteRuns.h"

#include "engine/dx12/Renderer.h"
#include "engine/dx12/Shader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// All elements come interleaved from slot 0. The 64-byte matrix is passed as four float4 inputs,
// MODELVIEW 0 to 3, at 16-byte steps. The table is static because the shader keeps using the
// semantic names.
static const D3D12_INPUT_ELEMENT_DESC runInputs[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offsetof(SpriteBatch::Vertex, position),
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"MODELVIEW", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(SpriteBatch::Vertex, modelView),
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"MODELVIEW", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(SpriteBatch::Vertex, modelView) + 16,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"MODELVIEW", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(SpriteBatch::Vertex, modelView) + 32,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"MODELVIEW", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(SpriteBatch::Vertex, modelView) + 48,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offsetof(SpriteBatch::Vertex, texCoord),
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(SpriteBatch::Vertex, colour),
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
};

// A mapped upload buffer; null (and no address) when it cannot be made.
static SpriteRuns::ComPtr<ID3D12Resource> uploadBuffer(uint64_t bytes, uint8_t** cpu) {
    Renderer& renderer = Renderer::renderer;
    *cpu = nullptr;
    SpriteRuns::ComPtr<ID3D12Resource> resource = renderer.createUploadBuffer(bytes);
    // An empty range tells Direct3D that the CPU will not read the buffer. It is not unmapped
    // here, so the address stays usable as long as the resource lives.
    const D3D12_RANGE nothingRead = {0, 0};
    if (resource &&
        !renderer.succeeded(resource->Map(0, &nothingRead, reinterpret_cast<void**>(cpu)), "Map (sprite run buffer)")) {
        *cpu = nullptr;
        resource.Reset();
    }
    return resource;
}

bool SpriteRuns::ready(Program program, const std::string& standIn) {
    if (failed)
        return false;
    if (!programs[program]) {
        auto shader = std::make_shared<Shader>();
        shader->load(standIn);
        // Must come before compile, which builds the pipeline states with this input layout.
        shader->setInputElements(runInputs, uint32_t(std::size(runInputs)));
        shader->compile();
        failed = !shader->objects->pipelineState || !shader->objects->pipelineStateNoDepth; // device lost
        if (failed)
            return false;
        programs[program] = std::move(shader);
    }
    if (constants)
        return true;
    // One buffer serves all programs, so its views are written once, when it is made.
    constants = uploadBuffer(slotCount * slotBytes, &constantsCpu);
    failed = !constants;
    if (failed)
        return false;
    writeViews(Renderer::runViewBase);
    return true;
}

void SpriteRuns::writeViews(uint64_t firstView) {
    if (!constants)
        return;
    Renderer& renderer = Renderer::renderer;
    for (uint32_t slot = 0; slot < slotCount; ++slot) {
        // Slot n covers the slotBytes bytes from n * slotBytes, and its view is descriptor
        // firstView + n; draw relies on the same numbering.
        D3D12_CONSTANT_BUFFER_VIEW_DESC view = {constants->GetGPUVirtualAddress() + slot * slotBytes, UINT(slotBytes)};
        renderer.device->CreateConstantBufferView(&view, renderer.viewHeapCpuHandle(firstView + slot));
    }
}

// Appends the bytes and gives their GPU address. When they do not fit, the old buffer is retired
// rather than copied, because draws already recorded point into it.
bool SpriteRuns::write(Stream& stream, const void* data, uint64_t bytes, D3D12_GPU_VIRTUAL_ADDRESS* address) {
    if (stream.used + bytes > stream.size) {
        if (stream.resource)
            retired.push_back(std::move(stream.resource));
        uint64_t size = stream.size ? stream.size : 65536;
        // With size 65536, used 60000 and bytes 10000, the need is 70000 and the size becomes
        // 131072. Counting the used bytes makes an existing stream at least double, though the new
        // buffer starts empty.
        while (size < stream.used + bytes)
            size *= 2;
        stream.resource = uploadBuffer(size, &stream.cpu);
        // After a failure the size is 0, so the next write tries again with a new buffer.
        stream.size = stream.resource ? size : 0;
        stream.used = 0;
        if (!stream.resource)
            return false;
    }
    std::memcpy(stream.cpu + stream.used, data, size_t(bytes));
    *address = stream.resource->GetGPUVirtualAddress() + stream.used;
    stream.used += bytes;
    return true;
}

void SpriteRuns::draw(const SpriteBatch& batch, uint64_t firstView, size_t first, size_t count) {
    Renderer& renderer = Renderer::renderer;
    if (first >= batch.indices.size() || !hasRoom() || batch.key.program < 0 || batch.key.program >= programCount)
        return;
    // A count past the end means the rest: 18 indices with first 6 and count 100 draw 12.
    count = std::min(count, batch.indices.size() - first);
    // The whole vertex array goes up even for part of the indices, since these count from the
    // batch's first vertex.
    const uint64_t vertexBytes = batch.vertices.size() * sizeof(SpriteBatch::Vertex);
    const uint64_t indexBytes = count * 4;
    D3D12_GPU_VIRTUAL_ADDRESS vertexAddress = 0, indexAddress = 0;
    if (!write(vertices, batch.vertices.data(), vertexBytes, &vertexAddress) ||
        !write(indices, batch.indices.data() + first, indexBytes, &indexAddress))
        return;
    // Taken only after both writes succeeded, so a draw given up above uses no slot.
    const uint32_t slot = slotsUsed++;
    std::memcpy(constantsCpu + slot * slotBytes, batch.key.projection, sizeof batch.key.projection);
    ID3D12GraphicsCommandList* list = renderer.commandList.Get();
    list->SetPipelineState(programs[batch.key.program]->pipelineState());
    // The list must already have its root signature and descriptor heap set.
    list->SetGraphicsRootDescriptorTable(0, renderer.viewHeapGpuHandle(firstView + slot));
    const D3D12_VERTEX_BUFFER_VIEW vertexView = {vertexAddress, UINT(vertexBytes), UINT(sizeof(SpriteBatch::Vertex))};
    const D3D12_INDEX_BUFFER_VIEW indexView = {indexAddress, UINT(indexBytes), DXGI_FORMAT_R32_UINT};
    list->IASetVertexBuffers(0, 1, &vertexView);
    list->IASetIndexBuffer(&indexView);
    list->DrawIndexedInstanced(UINT(count), 1, 0, 0, 0);
}

// The streams keep their buffers at the size they have grown to, so a later frame of similar size
// needs no new ones.
void SpriteRuns::beginFrame() {
    retired.clear();
    slotsUsed = 0;
    vertices.used = 0;
    indices.used = 0;
}

// Clearing failed lets ready build everything again afterwards. The GPU must be done with these
// resources first.
void SpriteRuns::destroy() {
    beginFrame();
    vertices = Stream();
    indices = Stream();
    constants.Reset();
    constantsCpu = nullptr;
    for (auto& program : programs)
        program.reset();
    failed = false;
}
