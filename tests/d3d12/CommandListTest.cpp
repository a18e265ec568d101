// Command lists beyond what the renderer records: non-indexed draws, ClearState, and the methods the
// layer does not offer, which must keep a list from running rather than let it draw a wrong picture.
#include "tests/d3d12/D3D12Fixture.h"

#include <wrl/client.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// Position and colour per vertex; the pixel shader passes the colour on, or draws yellow.
const char* shaderSource = R"(
struct VertexIn { float2 position : POSITION; float3 color : COLOR; };
struct VertexOut { float4 position : SV_Position; float3 color : COLOR; };
VertexOut VSMain(VertexIn v) {
    VertexOut o;
    o.position = float4(v.position, 0.5, 1.0);
    o.color = v.color;
    return o;
}
float4 ColorMain(VertexOut p) : SV_Target { return float4(p.color, 1.0); }
float4 YellowMain(VertexOut p) : SV_Target { return float4(1.0, 1.0, 0.0, 1.0); }
)";

struct Vertex {
    float x, y, r, g, b;
};

// A skewed quad that leaves the target's corners uncovered, a colour at each corner: a vertex
// fetched from the wrong place shows in the shape or in the shading.
const Vertex quad[4] = {
    {-0.75f, -0.5f, 1, 0, 0}, {0.5f, -0.75f, 0, 1, 0}, {-0.5f, 0.75f, 0, 0, 1}, {0.75f, 0.5f, 1, 1, 1}};
const uint32_t quadIndices[6] = {0, 1, 2, 2, 1, 3};
const std::vector<Vertex> quadAsList = {quad[0], quad[1], quad[2], quad[2], quad[1], quad[3]};
const std::vector<Vertex> quadAsStrip(std::begin(quad), std::end(quad));
// Two triangles apart: drawn as a strip, the triangles between them would cover the gap.
const std::vector<Vertex> twoTriangles = {{-0.9f, -0.9f, 1, 1, 1}, {-0.1f, -0.9f, 1, 1, 1}, {-0.5f, 0.9f, 1, 1, 1},
                                          {0.1f, -0.9f, 1, 1, 1},  {0.9f, -0.9f, 1, 1, 1},  {0.5f, 0.9f, 1, 1, 1}};

const float black[4] = {0, 0, 0, 1}, blue[4] = {0, 0, 1, 1}, red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};

// Pixels (RGBA8) where the two pictures differ by more than one step in some channel.
size_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size())
        return SIZE_MAX;
    size_t count = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 1) {
                ++count;
                break;
            }
    return count;
}

// Whether every pixel is this colour.
bool allPixels(const std::vector<uint8_t>& pixels, const float color[4]) {
    if (pixels.empty())
        return false;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != uint8_t(color[i % 4] * 255.0f))
            return false;
    return true;
}

} // namespace

// A 32 by 32 target, bound with viewport and scissor by bind(), a root signature without
// parameters and two pipelines over it: vertex colours, and yellow.
class CommandListTest : public D3D12Test {
public:
    static constexpr UINT size = 32;
    ComPtr<ID3D12RootSignature> rootSignature;
    ComPtr<ID3D12PipelineState> colorPipeline, yellowPipeline;
    ComPtr<ID3D12Resource> target;
    ComPtr<ID3D12DescriptorHeap> rtvHeap;
    std::vector<ComPtr<ID3D12Resource>> buffers;

    void SetUp() override {
        D3D12Test::SetUp();
        if (HasFatalFailure())
            return;
        const CD3DX12_ROOT_SIGNATURE_DESC desc(0, nullptr, 0, nullptr,
                                               D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
        ComPtr<ID3DBlob> blob;
        ASSERT_EQ(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, nullptr), S_OK);
        ASSERT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                              IID_PPV_ARGS(&rootSignature)),
                  S_OK);
        ComPtr<ID3DBlob> vs = compile("VSMain", "vs_5_0");
        ASSERT_TRUE(vs);
        colorPipeline = pipeline(vs.Get(), "ColorMain");
        yellowPipeline = pipeline(vs.Get(), "YellowMain");
        ASSERT_TRUE(colorPipeline && yellowPipeline);
        target.Attach(texture(size, size, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
                              D3D12_RESOURCE_STATE_RENDER_TARGET));
        const D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE,
                                                     0};
        ASSERT_EQ(device->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&rtvHeap)), S_OK);
        device->CreateRenderTargetView(target.Get(), nullptr, rtv());
    }

    void TearDown() override {
        if (queue && fence)
            waitForGpu();
        buffers.clear();
        rtvHeap.Reset();
        target.Reset();
        colorPipeline.Reset();
        yellowPipeline.Reset();
        rootSignature.Reset();
        D3D12Test::TearDown();
    }

    ComPtr<ID3DBlob> compile(const char* entry, const char* shaderTarget) {
        ComPtr<ID3DBlob> code, errors;
        EXPECT_EQ(D3DCompile(shaderSource, std::strlen(shaderSource), "command list test", nullptr, nullptr, entry,
                             shaderTarget, 0, 0, &code, &errors),
                  S_OK)
            << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        return code;
    }

    ComPtr<ID3D12PipelineState> pipeline(ID3DBlob* vs, const char* pixelEntry) {
        ComPtr<ID3DBlob> ps = compile(pixelEntry, "ps_5_0");
        if (!ps)
            return nullptr;
        const D3D12_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 8, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        };
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
        desc.pRootSignature = rootSignature.Get();
        desc.VS = CD3DX12_SHADER_BYTECODE(vs);
        desc.PS = CD3DX12_SHADER_BYTECODE(ps.Get());
        desc.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
        desc.SampleMask = UINT_MAX;
        desc.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT);
        desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
        desc.DepthStencilState = CD3DX12_DEPTH_STENCIL_DESC(D3D12_DEFAULT);
        desc.DepthStencilState.DepthEnable = FALSE;
        desc.InputLayout = {elements, UINT(std::size(elements))};
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        ComPtr<ID3D12PipelineState> state;
        EXPECT_EQ(device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&state)), S_OK);
        return state;
    }

    D3D12_CPU_DESCRIPTOR_HANDLE rtv() { return rtvHeap->GetCPUDescriptorHandleForHeapStart(); }

    // An upload buffer holding the bytes; kept until the test ends.
    ID3D12Resource* upload(const void* data, size_t bytes) {
        buffers.emplace_back();
        buffers.back().Attach(buffer(D3D12_HEAP_TYPE_UPLOAD, bytes, D3D12_RESOURCE_STATE_GENERIC_READ));
        void* mapped = nullptr;
        const D3D12_RANGE nothing = {0, 0};
        EXPECT_EQ(buffers.back()->Map(0, &nothing, &mapped), S_OK);
        std::memcpy(mapped, data, bytes);
        buffers.back()->Unmap(0, nullptr);
        return buffers.back().Get();
    }

    void setVertices(const std::vector<Vertex>& vertices) {
        ID3D12Resource* b = upload(vertices.data(), vertices.size() * sizeof(Vertex));
        const D3D12_VERTEX_BUFFER_VIEW view = {b->GetGPUVirtualAddress(), UINT(vertices.size() * sizeof(Vertex)),
                                               sizeof(Vertex)};
        list->IASetVertexBuffers(0, 1, &view);
    }

    void setQuadIndices() {
        ID3D12Resource* b = upload(quadIndices, sizeof quadIndices);
        const D3D12_INDEX_BUFFER_VIEW view = {b->GetGPUVirtualAddress(), sizeof quadIndices, DXGI_FORMAT_R32_UINT};
        list->IASetIndexBuffer(&view);
    }

    // Target, viewport, scissor and root signature: all a draw needs but the pipeline, topology and buffers.
    void bind() {
        const D3D12_CPU_DESCRIPTOR_HANDLE handle = rtv();
        list->OMSetRenderTargets(1, &handle, FALSE, nullptr);
        const CD3DX12_VIEWPORT viewport(0.0f, 0.0f, float(size), float(size));
        const CD3DX12_RECT scissor(0, 0, LONG(size), LONG(size));
        list->RSSetViewports(1, &viewport);
        list->RSSetScissorRects(1, &scissor);
        list->SetGraphicsRootSignature(rootSignature.Get());
    }

    void clear(const float color[4]) { list->ClearRenderTargetView(rtv(), color, 0, nullptr); }

    // Runs what the list recorded, then reads the target.
    std::vector<uint8_t> picture() {
        execute();
        return readD3D12Pixels(device, queue, target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET).bytes;
    }

    // The quad, drawn indexed in vertex colours over black: what the other draws must match.
    std::vector<uint8_t> indexedQuad() {
        clear(black);
        bind();
        list->SetPipelineState(colorPipeline.Get());
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        setVertices(quadAsStrip);
        setQuadIndices();
        list->DrawIndexedInstanced(6, 1, 0, 0, 0);
        return picture();
    }
};

TEST_F(CommandListTest, DrawInstancedDrawsWhatTheIndexedDrawOfTheSameTrianglesDraws) {
    const std::vector<uint8_t> reference = indexedQuad();
    ASSERT_EQ(reference.size(), size_t(size * size * 4));
    EXPECT_EQ(reference[0], 0) << "the top left corner is outside the quad";
    const uint8_t* centre = &reference[(size / 2 * size + size / 2) * 4];
    EXPECT_GT(centre[0] + centre[1] + centre[2], 0) << "the quad covers the centre";

    // Three vertices before the quad's, which cover the whole target if drawn.
    std::vector<Vertex> afterThree = {{-4, -4, 1, 0, 1}, {4, -4, 1, 0, 1}, {0, 4, 1, 0, 1}};
    afterThree.insert(afterThree.end(), quadAsList.begin(), quadAsList.end());
    struct Case {
        const char* name;
        const std::vector<Vertex>& vertices;
        D3D12_PRIMITIVE_TOPOLOGY topology;
        UINT vertexCount, startVertex;
    } cases[] = {
        {"a triangle list", quadAsList, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 6, 0},
        {"a triangle list from the fourth vertex", afterThree, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 6, 3},
        {"a triangle strip", quadAsStrip, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(black);
        bind();
        list->SetPipelineState(colorPipeline.Get());
        list->IASetPrimitiveTopology(c.topology);
        setVertices(c.vertices);
        list->DrawInstanced(c.vertexCount, 1, c.startVertex, 0);
        EXPECT_EQ(differingPixels(picture(), reference), 0u);
    }
}

// Each call the layer does not offer makes Close fail and the queue refuse the list, saying so; the
// list's other commands never run. After Reset the list records and runs as any other.
TEST_F(CommandListTest, AnUnsupportedCallKeepsTheListFromRunningUntilItIsReset) {
    const float ones[4] = {1, 1, 1, 1};
    const UINT zeros[4] = {0, 0, 0, 0};
    struct Case {
        const char* name;
        std::function<void(ID3D12GraphicsCommandList*)> call;
    } cases[] = {
        {"Dispatch", [](ID3D12GraphicsCommandList* l) { l->Dispatch(1, 1, 1); }},
        {"SetGraphicsRoot32BitConstants",
         [&](ID3D12GraphicsCommandList* l) { l->SetGraphicsRoot32BitConstants(0, 4, zeros, 0); }},
        {"SetGraphicsRootConstantBufferView",
         [](ID3D12GraphicsCommandList* l) { l->SetGraphicsRootConstantBufferView(0, 0); }},
        {"OMSetBlendFactor, even with its default value",
         [&](ID3D12GraphicsCommandList* l) { l->OMSetBlendFactor(ones); }},
        {"OMSetStencilRef", [](ID3D12GraphicsCommandList* l) { l->OMSetStencilRef(0); }},
        {"SetPredication",
         [](ID3D12GraphicsCommandList* l) { l->SetPredication(nullptr, 0, D3D12_PREDICATION_OP_EQUAL_ZERO); }},
        {"ResolveSubresource",
         [&](ID3D12GraphicsCommandList* l) {
             l->ResolveSubresource(target.Get(), 0, target.Get(), 0, DXGI_FORMAT_R8G8B8A8_UNORM);
         }},
        {"a point list",
         [](ID3D12GraphicsCommandList* l) { l->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_POINTLIST); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(blue);
        execute();
        clear(red);
        c.call(list);
        EXPECT_EQ(list->Close(), E_NOTIMPL);
        ID3D12CommandList* lists[] = {list};
        testing::internal::CaptureStderr();
        queue->ExecuteCommandLists(1, lists);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("ExecuteCommandLists"), std::string::npos) << said;
        waitForGpu();
        ASSERT_EQ(allocator->Reset(), S_OK);
        ASSERT_EQ(list->Reset(allocator, nullptr), S_OK);
        EXPECT_TRUE(
            allPixels(readD3D12Pixels(device, queue, target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET).bytes, blue))
            << "the refused list's clear ran";
        clear(green);
        EXPECT_TRUE(allPixels(picture(), green)) << "the list does not run after Reset";
    }
}

// As on Direct3D 12, one list that cannot run drops the whole call; the others can still run later.
TEST_F(CommandListTest, ARefusedListDropsTheListsSubmittedWithIt) {
    clear(blue);
    execute();
    ComPtr<ID3D12CommandAllocator> otherAllocator;
    ComPtr<ID3D12GraphicsCommandList> other;
    ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&otherAllocator)), S_OK);
    ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, otherAllocator.Get(), nullptr,
                                        IID_PPV_ARGS(&other)),
              S_OK);
    other->ClearRenderTargetView(rtv(), green, 0, nullptr);
    ASSERT_EQ(other->Close(), S_OK);
    clear(red);
    list->Dispatch(1, 1, 1);
    EXPECT_EQ(list->Close(), E_NOTIMPL);

    ID3D12CommandList* both[] = {other.Get(), list};
    queue->ExecuteCommandLists(2, both);
    waitForGpu();
    ASSERT_EQ(allocator->Reset(), S_OK);
    ASSERT_EQ(list->Reset(allocator, nullptr), S_OK);
    EXPECT_TRUE(
        allPixels(readD3D12Pixels(device, queue, target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET).bytes, blue));

    ID3D12CommandList* alone[] = {other.Get()};
    queue->ExecuteCommandLists(1, alone);
    waitForGpu();
    EXPECT_TRUE(
        allPixels(readD3D12Pixels(device, queue, target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET).bytes, green));
}

// After ClearState in the middle of a pass the list has what a fresh list has: the given pipeline,
// triangle lists, and nothing else bound.
TEST_F(CommandListTest, ClearStateLeavesWhatAFreshListHasWithTheGivenPipeline) {
    // Before ClearState: the quad as a strip, in vertex colours.
    auto drawQuadStrip = [&] {
        clear(black);
        bind();
        list->SetPipelineState(colorPipeline.Get());
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        setVertices(quadAsStrip);
        list->DrawInstanced(4, 1, 0, 0);
    };
    drawQuadStrip();
    const std::vector<uint8_t> quadOnly = picture();
    drawQuadStrip();
    list->SetPipelineState(yellowPipeline.Get());
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    setVertices(twoTriangles);
    list->DrawInstanced(6, 1, 0, 0);
    const std::vector<uint8_t> withYellowTriangles = picture();
    ASSERT_GT(differingPixels(quadOnly, withYellowTriangles), 0u);

    struct Case {
        const char* name;
        ID3D12PipelineState* given;
        bool bindAgain; // everything but the pipeline and the topology
        const std::vector<uint8_t>& expected;
    } cases[] = {
        {"the given pipeline draws triangle lists", yellowPipeline.Get(), true, withYellowTriangles},
        {"with only the pipeline bound, nothing is drawn", yellowPipeline.Get(), false, quadOnly},
        {"without a pipeline, nothing is drawn", nullptr, true, quadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawQuadStrip();
        list->ClearState(c.given);
        if (c.bindAgain) {
            bind();
            setVertices(twoTriangles);
        }
        list->DrawInstanced(6, 1, 0, 0);
        EXPECT_EQ(differingPixels(picture(), c.expected), 0u);
    }
}
