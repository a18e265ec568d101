// Hello triangle, offscreen: a device on the default adapter draws one yellow triangle into a render
// target on a default heap, copies it into a readback buffer and checks two pixels. Exits 0 when the
// centre is the triangle's colour and a corner the clear colour; otherwise says why and exits 1.
#include "engine/d3d12_on_vulkan/Dxgi.h"
#include "engine/d3d12_on_vulkan/D3DCompiler.h"
#include "engine/d3d12_on_vulkan/Events.h"

#include <directx/d3dx12.h>
#include <wrl/client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using Microsoft::WRL::ComPtr;

namespace {

// A row takes 64 * 4 = 256 bytes, exactly the row pitch alignment of Direct3D 12, so the readback
// rows carry no padding.
constexpr UINT width = 64, height = 48;
constexpr float clearColour[4] = {0.0f, 0.2f, 0.4f, 1.0f};
// clearColour in 8-bit form: 0.2 * 255 = 51 and 0.4 * 255 = 102. The products are whole numbers,
// so the pixels can be compared without a tolerance. Change both arrays together.
constexpr uint8_t clearBytes[4] = {0, 51, 102, 255};
constexpr uint8_t triangleBytes[4] = {255, 255, 0, 255};

// Positions pass through as clip space with w = 1, so the vertices are given directly in the -1 to
// 1 range. The POSITION and COLOR semantics must match the input layout in main.
const char* shaders = R"(
struct PSInput {
    float4 position : SV_POSITION;
    float4 color : COLOR;
};

PSInput VSMain(float3 position : POSITION, float4 color : COLOR) {
    PSInput result;
    result.position = float4(position, 1.0);
    result.color = color;
    return result;
}

float4 PSMain(PSInput input) : SV_TARGET { return input.color; }
)";

// The input layout relies on this packing: position at byte 0, colour at byte 12, 28 bytes in
// total.
struct Vertex {
    float position[3];
    float color[4];
};

// Ends the process on a failure code, so the code after a call can use its out pointers without
// testing them.
void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        std::fprintf(stderr, "hello_triangle: %s failed (0x%08x)\n", what, unsigned(hr));
        std::exit(1);
    }
}

// Compiles one entry point of the shared source. The compiler's messages are printed before check,
// which would exit without them.
ComPtr<ID3DBlob> compile(const char* entry, const char* target) {
    ComPtr<ID3DBlob> code, errors;
    HRESULT hr = D3DCompile(shaders, std::strlen(shaders), "shaders.hlsl", nullptr, nullptr, entry, target, 0, 0, &code,
                            &errors);
    // A failure may come without a message blob, so the pointer is tested before it is read.
    if (FAILED(hr) && errors)
        std::fprintf(stderr, "hello_triangle: %s\n", static_cast<const char*>(errors->GetBufferPointer()));
    check(hr, "D3DCompile");
    return code;
}

// Compares the four RGBA bytes exactly. A mismatch is reported and returned, not fatal, so that
// main can report both pixels in one run.
bool samePixel(const uint8_t* pixel, const uint8_t* expected, const char* where) {
    if (std::memcmp(pixel, expected, 4) == 0)
        return true;
    std::fprintf(stderr, "hello_triangle: the %s is %d %d %d %d, not %d %d %d %d\n", where, pixel[0], pixel[1],
                 pixel[2], pixel[3], expected[0], expected[1], expected[2], expected[3]);
    return false;
}

} // namespace

int main() {
    // The pipeline: device, queue, allocator, list.
    ComPtr<IDXGIFactory4> factory;
    check(CreateDXGIFactory1(IID_PPV_ARGS(&factory)), "CreateDXGIFactory1");
    ComPtr<IDXGIAdapter1> adapter;
    // Index 0 is the default adapter. With no adapter at all the call returns
    // DXGI_ERROR_NOT_FOUND, which check treats as a failure.
    check(factory->EnumAdapters1(0, &adapter), "EnumAdapters1");
    ComPtr<ID3D12Device> device;
    check(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), "D3D12CreateDevice");

    D3D12_COMMAND_QUEUE_DESC queueDesc = {};
    // A direct queue accepts draws as well as clears and copies; the allocator and the list must
    // have the same type.
    queueDesc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    ComPtr<ID3D12CommandQueue> queue;
    check(device->CreateCommandQueue(&queueDesc, IID_PPV_ARGS(&queue)), "CreateCommandQueue");
    ComPtr<ID3D12CommandAllocator> allocator;
    check(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&allocator)),
          "CreateCommandAllocator");

    // The render target, on a default heap, and its view.
    const CD3DX12_HEAP_PROPERTIES defaultHeap(D3D12_HEAP_TYPE_DEFAULT);
    // One layer, one level and one sample. Without the render target flag no view of this kind
    // could be made of it.
    const CD3DX12_RESOURCE_DESC targetDesc = CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_R8G8B8A8_UNORM, width, height, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    // Matches the colour passed to ClearRenderTargetView, which lets the driver use its fast
    // clear.
    const CD3DX12_CLEAR_VALUE optimizedClear(DXGI_FORMAT_R8G8B8A8_UNORM, clearColour);
    ComPtr<ID3D12Resource> renderTarget;
    // Starting in the render target state means that the clear and draw need no barrier first.
    check(device->CreateCommittedResource(&defaultHeap, D3D12_HEAP_FLAG_NONE, &targetDesc,
                                          D3D12_RESOURCE_STATE_RENDER_TARGET, &optimizedClear,
                                          IID_PPV_ARGS(&renderTarget)),
          "CreateCommittedResource (render target)");
    D3D12_DESCRIPTOR_HEAP_DESC rtvHeapDesc = {};
    rtvHeapDesc.NumDescriptors = 1;
    rtvHeapDesc.Type = D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
    ComPtr<ID3D12DescriptorHeap> rtvHeap;
    check(device->CreateDescriptorHeap(&rtvHeapDesc, IID_PPV_ARGS(&rtvHeap)), "CreateDescriptorHeap");
    const CD3DX12_CPU_DESCRIPTOR_HANDLE rtv(rtvHeap->GetCPUDescriptorHandleForHeapStart());
    // The null description takes the format and level 0 from the resource itself.
    device->CreateRenderTargetView(renderTarget.Get(), nullptr, rtv);

    // An empty root signature, serialised first.
    CD3DX12_ROOT_SIGNATURE_DESC rootSignatureDesc;
    // The shaders read nothing but vertex input, so there are no parameters. The flag is still
    // required, because the pipeline has an input layout.
    rootSignatureDesc.Init(0, nullptr, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
    ComPtr<ID3DBlob> signature, error;
    check(D3D12SerializeRootSignature(&rootSignatureDesc, D3D_ROOT_SIGNATURE_VERSION_1, &signature, &error),
          "D3D12SerializeRootSignature");
    ComPtr<ID3D12RootSignature> rootSignature;
    check(device->CreateRootSignature(0, signature->GetBufferPointer(), signature->GetBufferSize(),
                                      IID_PPV_ARGS(&rootSignature)),
          "CreateRootSignature");

    // The pipeline state, from HLSL.
    ComPtr<ID3DBlob> vertexShader = compile("VSMain", "vs_5_0");
    ComPtr<ID3DBlob> pixelShader = compile("PSMain", "ps_5_0");
    // The colour offset of 12 is the three position floats at 4 bytes each, as in Vertex.
    const D3D12_INPUT_ELEMENT_DESC inputElementDescs[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    };
    // Fields not set below stay zero, which means no further shader stages and no depth format.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC psoDesc = {};
    psoDesc.InputLayout = {inputElementDescs, 2};
    psoDesc.pRootSignature = rootSignature.Get();
    psoDesc.VS = CD3DX12_SHADER_BYTECODE(vertexShader.Get());
    psoDesc.PS = CD3DX12_SHADER_BYTECODE(pixelShader.Get());
    // The default rasterizer culls back faces and takes clockwise as front, so the order of the
    // vertices matters.
    psoDesc.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT);
    psoDesc.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
    psoDesc.DepthStencilState.DepthEnable = FALSE;
    psoDesc.DepthStencilState.StencilEnable = FALSE;
    // With the mask left at zero no sample would be written and the target would keep its clear
    // colour.
    psoDesc.SampleMask = UINT_MAX;
    psoDesc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    psoDesc.NumRenderTargets = 1;
    // Must equal the format of the render target bound at the draw.
    psoDesc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    psoDesc.SampleDesc.Count = 1;
    ComPtr<ID3D12PipelineState> pipelineState;
    check(device->CreateGraphicsPipelineState(&psoDesc, IID_PPV_ARGS(&pipelineState)), "CreateGraphicsPipelineState");

    ComPtr<ID3D12GraphicsCommandList> commandList;
    // A new list is already open for recording and has this pipeline state set, so neither Reset
    // nor SetPipelineState is called.
    check(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), pipelineState.Get(),
                                    IID_PPV_ARGS(&commandList)),
          "CreateCommandList");

    // The vertex buffer, on an upload heap: clockwise, so a front face.
    const Vertex triangle[] = {{{0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f}},
                               {{0.5f, -0.5f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f}},
                               {{-0.5f, -0.5f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f}}};
    const CD3DX12_HEAP_PROPERTIES uploadHeap(D3D12_HEAP_TYPE_UPLOAD);
    // Three vertices of 28 bytes, 84 in total.
    const CD3DX12_RESOURCE_DESC vertexBufferDesc = CD3DX12_RESOURCE_DESC::Buffer(sizeof triangle);
    ComPtr<ID3D12Resource> vertexBuffer;
    // Resources on an upload heap must be created in, and stay in, the generic read state.
    check(device->CreateCommittedResource(&uploadHeap, D3D12_HEAP_FLAG_NONE, &vertexBufferDesc,
                                          D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, IID_PPV_ARGS(&vertexBuffer)),
          "CreateCommittedResource (vertex buffer)");
    void* vertexData = nullptr;
    const CD3DX12_RANGE readRange(0, 0); // the CPU reads none of it
    check(vertexBuffer->Map(0, &readRange, &vertexData), "Map (vertex buffer)");
    std::memcpy(vertexData, triangle, sizeof triangle);
    vertexBuffer->Unmap(0, nullptr);
    // The view holds a GPU address and not a reference, so vertexBuffer has to outlive the draw on
    // the GPU.
    const D3D12_VERTEX_BUFFER_VIEW vertexBufferView = {vertexBuffer->GetGPUVirtualAddress(), sizeof triangle,
                                                       sizeof(Vertex)};

    // The readback buffer, laid out as the device places the target's rows.
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint;
    UINT64 readbackBytes = 0;
    // Yields the row pitch and the total size: 48 rows of 256 bytes make 12288.
    device->GetCopyableFootprints(&targetDesc, 0, 1, 0, &footprint, nullptr, nullptr, &readbackBytes);
    const CD3DX12_HEAP_PROPERTIES readbackHeap(D3D12_HEAP_TYPE_READBACK);
    const CD3DX12_RESOURCE_DESC readbackDesc = CD3DX12_RESOURCE_DESC::Buffer(readbackBytes);
    ComPtr<ID3D12Resource> readbackBuffer;
    // Resources on a readback heap must be in the copy destination state, so this one needs no
    // barrier.
    check(device->CreateCommittedResource(&readbackHeap, D3D12_HEAP_FLAG_NONE, &readbackDesc,
                                          D3D12_RESOURCE_STATE_COPY_DEST, nullptr, IID_PPV_ARGS(&readbackBuffer)),
          "CreateCommittedResource (readback buffer)");

    // The frame: clear, draw, then copy the target out.
    const CD3DX12_VIEWPORT viewport(0.0f, 0.0f, float(width), float(height));
    // Scissoring cannot be turned off in Direct3D 12; without a rectangle the draw would be
    // clipped away entirely.
    const CD3DX12_RECT scissorRect(0, 0, LONG(width), LONG(height));
    commandList->SetGraphicsRootSignature(rootSignature.Get());
    commandList->RSSetViewports(1, &viewport);
    commandList->RSSetScissorRects(1, &scissorRect);
    commandList->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
    commandList->ClearRenderTargetView(rtv, clearColour, 0, nullptr);
    commandList->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    commandList->IASetVertexBuffers(0, 1, &vertexBufferView);
    commandList->DrawInstanced(3, 1, 0, 0);
    // The copy needs the target in the copy source state, and the transition also makes it wait
    // for the draw's writes.
    const CD3DX12_RESOURCE_BARRIER toCopySource = CD3DX12_RESOURCE_BARRIER::Transition(
        renderTarget.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
    commandList->ResourceBarrier(1, &toCopySource);
    // A buffer has no texture layout, so the destination is described by the footprint and the
    // source by its subresource index.
    const CD3DX12_TEXTURE_COPY_LOCATION destination(readbackBuffer.Get(), footprint);
    const CD3DX12_TEXTURE_COPY_LOCATION source(renderTarget.Get(), 0);
    commandList->CopyTextureRegion(&destination, 0, 0, 0, &source, nullptr);
    // Errors made while recording surface here, and a list must be closed before it can be
    // executed.
    check(commandList->Close(), "Close");
    ID3D12CommandList* commandLists[] = {commandList.Get()};
    queue->ExecuteCommandLists(1, commandLists);

    // Wait for the frame with a fence and an event.
    ComPtr<ID3D12Fence> fence;
    // Starts at 0, so the value 1 is reached only through the Signal below.
    check(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)), "CreateFence");
    HANDLE fenceEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!fenceEvent) {
        std::fprintf(stderr, "hello_triangle: CreateEvent failed\n");
        return 1;
    }
    const UINT64 fenceValue = 1;
    // Queued after the command list, so the fence reaches 1 once the copy has finished.
    check(queue->Signal(fence.Get(), fenceValue), "Signal");
    // If the GPU is already done, the wait is skipped.
    if (fence->GetCompletedValue() < fenceValue) {
        check(fence->SetEventOnCompletion(fenceValue, fenceEvent), "SetEventOnCompletion");
        // The limit of 60000 milliseconds turns a stuck GPU into an error instead of a hang.
        if (WaitForSingleObject(fenceEvent, 60000) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "hello_triangle: the frame did not finish within a minute\n");
            return 1;
        }
    }
    CloseHandle(fenceEvent);

    // The centre lies inside the triangle, the top left corner outside it.
    void* mapped = nullptr;
    // Declares which bytes the CPU will read. Mapping has to follow the fence wait, or the copy
    // might not have landed yet.
    const CD3DX12_RANGE everything(0, SIZE_T(readbackBytes));
    check(readbackBuffer->Map(0, &everything, &mapped), "Map (readback buffer)");
    const uint8_t* pixels = static_cast<const uint8_t*>(mapped);
    // Row 24, column 32: 24 * 256 + 32 * 4 = byte 6272. Rows are stepped by RowPitch, which need
    // not equal width * 4 for other widths.
    const uint8_t* centre = pixels + size_t(height / 2) * footprint.Footprint.RowPitch + size_t(width / 2) * 4;
    // Both comparisons run before Unmap, as the pointers are not valid after it.
    const bool centreRight = samePixel(centre, triangleBytes, "centre");
    const bool cornerRight = samePixel(pixels, clearBytes, "top left corner");
    // An empty range says that the CPU wrote nothing to the buffer.
    const CD3DX12_RANGE nothingWritten(0, 0);
    readbackBuffer->Unmap(0, &nothingWritten);
    if (!centreRight || !cornerRight)
        return 1;
    std::printf("hello_triangle: the triangle is drawn\n");
    return 0;
}
