#include "engine/dx12/SpriteRuns.h"

#include "engine/dx12/Renderer.h"
#include "engine/dx12/Shader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// The vertex stage rebuilds the matrix the sprite shaders read from their constants, row by row from
// the columns that arrive, and applies it by the same product: the same rounding, so the same pixels.
static const char* const vertexSource = R"(
cbuffer Constants : register(b0) {
    float4x4 projMat;
};
Texture2DArray image : register(t0);
SamplerState imageSampler : register(s0);

struct VertexIn {
    float3 position : POSITION;
    float4 modelView0 : MODELVIEW0;
    float4 modelView1 : MODELVIEW1;
    float4 modelView2 : MODELVIEW2;
    float4 modelView3 : MODELVIEW3;
    float3 uv : TEXCOORD;
    float4 colour : COLOR;
};
struct PixelIn {
    float4 position : SV_Position;
    float3 uv : TEXCOORD;
    float4 colour : COLOR;
};

PixelIn VSMain(VertexIn v) {
    float4 c0 = v.modelView0, c1 = v.modelView1, c2 = v.modelView2, c3 = v.modelView3;
    float4x4 mvMat = float4x4(c0.x, c1.x, c2.x, c3.x,
                              c0.y, c1.y, c2.y, c3.y,
                              c0.z, c1.z, c2.z, c3.z,
                              c0.w, c1.w, c2.w, c3.w);
    PixelIn o;
    o.position = mul(projMat, mul(mvMat, float4(v.position, 1.0)));
    o.uv = v.uv;
    o.colour = v.colour;
    return o;
}
)";

static const char* const texturedPixelSource = R"(
float4 PSMain(PixelIn i) : SV_Target {
    return image.Sample(imageSampler, i.uv) * i.colour;
}
)";

static const char* const flatPixelSource = R"(
float4 PSMain(PixelIn i) : SV_Target {
    return i.colour;
}
)";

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
    const D3D12_RANGE nothingRead = {0, 0};
    if (resource &&
        !renderer.succeeded(resource->Map(0, &nothingRead, reinterpret_cast<void**>(cpu)), "Map (sprite run buffer)")) {
        *cpu = nullptr;
        resource.Reset();
    }
    return resource;
}

bool SpriteRuns::ready() {
    if (programs[Flat] || failed)
        return !failed;
    failed = true; // until everything is made
    const char* pixelSources[programCount] = {texturedPixelSource, flatPixelSource};
    const char* names[programCount] = {"sprite run (textured)", "sprite run (flat)"};
    for (int p = 0; p < programCount; ++p) {
        auto program = std::make_shared<Shader>();
        program->loadSource(std::string(vertexSource) + pixelSources[p], names[p]);
        program->setInputElements(runInputs, uint32_t(std::size(runInputs)));
        program->compile();
        if (!program->objects->pipelineState || !program->objects->pipelineStateNoDepth)
            return false;
        programs[p] = std::move(program);
    }
    constants = uploadBuffer(slotCount * slotBytes, &constantsCpu);
    if (!constants)
        return false;
    failed = false;
    writeViews(Renderer::runViewBase);
    return true;
}

void SpriteRuns::writeViews(uint64_t firstView) {
    if (!constants)
        return;
    Renderer& renderer = Renderer::renderer;
    for (uint32_t slot = 0; slot < slotCount; ++slot) {
        D3D12_CONSTANT_BUFFER_VIEW_DESC view = {constants->GetGPUVirtualAddress() + slot * slotBytes, UINT(slotBytes)};
        renderer.device->CreateConstantBufferView(&view, renderer.viewHeapCpuHandle(firstView + slot));
    }
}

bool SpriteRuns::write(Stream& stream, const void* data, uint64_t bytes, D3D12_GPU_VIRTUAL_ADDRESS* address) {
    if (stream.used + bytes > stream.size) {
        if (stream.resource)
            retired.push_back(std::move(stream.resource));
        uint64_t size = stream.size ? stream.size : 65536;
        while (size < stream.used + bytes)
            size *= 2;
        stream.resource = uploadBuffer(size, &stream.cpu);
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
    count = std::min(count, batch.indices.size() - first);
    const uint64_t vertexBytes = batch.vertices.size() * sizeof(SpriteBatch::Vertex);
    const uint64_t indexBytes = count * 4;
    D3D12_GPU_VIRTUAL_ADDRESS vertexAddress = 0, indexAddress = 0;
    if (!write(vertices, batch.vertices.data(), vertexBytes, &vertexAddress) ||
        !write(indices, batch.indices.data() + first, indexBytes, &indexAddress))
        return;
    const uint32_t slot = slotsUsed++;
    std::memcpy(constantsCpu + slot * slotBytes, batch.key.projection, sizeof batch.key.projection);
    ID3D12GraphicsCommandList* list = renderer.commandList.Get();
    list->SetPipelineState(programs[batch.key.program]->pipelineState());
    list->SetGraphicsRootDescriptorTable(0, renderer.viewHeapGpuHandle(firstView + slot));
    const D3D12_VERTEX_BUFFER_VIEW vertexView = {vertexAddress, UINT(vertexBytes), UINT(sizeof(SpriteBatch::Vertex))};
    const D3D12_INDEX_BUFFER_VIEW indexView = {indexAddress, UINT(indexBytes), DXGI_FORMAT_R32_UINT};
    list->IASetVertexBuffers(0, 1, &vertexView);
    list->IASetIndexBuffer(&indexView);
    list->DrawIndexedInstanced(UINT(count), 1, 0, 0, 0);
}

void SpriteRuns::beginFrame() {
    retired.clear();
    slotsUsed = 0;
    vertices.used = 0;
    indices.used = 0;
}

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
