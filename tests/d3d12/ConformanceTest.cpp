// Direct3D 12 as a program written for Windows uses it: only Microsoft's headers and d3dx12.h helpers,
// ComPtr, HLSL through D3DCompile, and pixels read back through a placed footprint. Clears, draws,
// root signatures with a static sampler, constant buffers, uploads, copies, fences, footprints,
// feature queries, interface queries and private data, and what a method outside the layer does.
// The layer is seen through nothing but its interfaces and the validation layer's message count.
#include "engine/d3d12_on_vulkan/Dxgi.h"
#include "engine/d3d12_on_vulkan/D3DCompiler.h"
#include "engine/d3d12_on_vulkan/Events.h"
#include "engine/d3d12_on_vulkan/VulkanValidation.h"

#include <directx/d3dx12.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// Validation on before the process makes its first Vulkan object.
const bool validationRequested = [] {
    // The last argument, 0, leaves a value already set in the environment alone. The lambda runs
    // during static initialisation, so the variable is in place before any fixture creates a
    // device.
    setenv("CENDRAK_VULKAN_VALIDATION", "1", 0);
    return true;
}();

// Four bytes without padding, in the memory order of DXGI_FORMAT_R8G8B8A8_UNORM, so that
// readTarget can copy a row of the target straight into a vector of these. Another field or a
// wider type would break that copy. The defaulted comparison is what EXPECT_EQ uses.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
// The channels are cast to int because a uint8_t would be streamed as a character. The test
// framework finds this operator when it prints the two sides of a failed comparison.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
// Each channel is 0 or 255, which 8-bit UNORM holds exactly, so the probes can ask for equality
// and need no rounding tolerance.
constexpr Rgba black = {0, 0, 0, 255}, red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255},
               white = {255, 255, 255, 255}, magenta = {255, 0, 255, 255}, transparentCyan = {0, 255, 255, 0};

// Rows are packed without padding, top row first. In an image 64 wide, pixel (20, 44) is element
// 44 * 64 + 20 = 2836.
struct Image {
    UINT width = 0, height = 0;
    std::vector<Rgba> pixels;
    // The coordinates are not checked: both must lie inside the image, and an image that was never
    // filled has no valid ones.
    Rgba at(UINT x, UINT y) const { return pixels[size_t(y) * width + x]; }
};

struct Probe {
    const char* where;
    UINT x, y;
    Rgba colour;
};

// The ASSERT returns from this helper alone, so an empty image gives one failure here instead of
// an index past the end, and the calling test carries on. The probes use EXPECT, so that one run
// shows each wrong pixel.
void expectProbes(const Image& image, const std::vector<Probe>& probes) {
    ASSERT_FALSE(image.pixels.empty()) << "nothing was read back";
    for (const Probe& p : probes)
        EXPECT_EQ(image.at(p.x, p.y), p.colour) << p.where << " (" << p.x << ", " << p.y << ")";
}

// Accepts null because an error blob stays null when a compilation has nothing to say, and callers
// build their failure message without looking first.
std::string text(ID3DBlob* blob) {
    return blob ? std::string(static_cast<const char*>(blob->GetBufferPointer()), blob->GetBufferSize()) : "";
}

// A device on the default adapter with a direct queue, an allocator, an open list and a fence.
class D3D12Conformance : public ::testing::Test {
public:
    ComPtr<ID3D12Device> device;
    ComPtr<ID3D12CommandQueue> queue;
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<ID3D12GraphicsCommandList> list;
    ComPtr<ID3D12Fence> fence;
    HANDLE fenceEvent = nullptr;
    UINT64 fenceValue = 0; // the last value the queue was told to signal
    // The counter belongs to the process, not to the device. Comparing with its value at the start
    // keeps one test from being blamed for the messages of another that ran before it in the same
    // process.
    uint32_t messagesBefore = 0;

    // The count is read before the device exists, so messages raised while creating it count too.
    // An ASSERT that fails leaves the members after it null, which TearDown and the derived
    // fixtures have to allow for.
    void SetUp() override {
        messagesBefore = vulkanValidationMessageCount();
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
        // Without the layer the message count would never move and the check in TearDown would
        // pass without having looked at anything, so a missing layer is a failure here.
        ASSERT_TRUE(vulkanValidationEnabled()) << "install vulkan-validationlayers";
        const D3D12_COMMAND_QUEUE_DESC queueDesc = {D3D12_COMMAND_LIST_TYPE_DIRECT, D3D12_COMMAND_QUEUE_PRIORITY_NORMAL,
                                                    D3D12_COMMAND_QUEUE_FLAG_NONE, 0};
        ASSERT_EQ(device->CreateCommandQueue(&queueDesc, IID_PPV_ARGS(&queue)), S_OK);
        ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&allocator)), S_OK);
        // A list is created open, so a test can record at once. execute() restores that state
        // after each submission.
        ASSERT_EQ(
            device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), nullptr, IID_PPV_ARGS(&list)),
            S_OK);
        ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)), S_OK);
        // The second argument makes the event auto-reset: a wait that succeeds also clears it. A
        // later wait therefore can't be satisfied by an earlier signal, and no test needs
        // ResetEvent.
        fenceEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        ASSERT_NE(fenceEvent, nullptr);
    }

    // Derived fixtures release their objects first: a message may come as an object ends.
    void TearDown() override {
        // SetUp may have stopped before these two existed. When they do exist, the queue has to
        // drain before the objects it uses are released.
        if (queue && fence)
            waitForGpu();
        if (fenceEvent)
            CloseHandle(fenceEvent);
        // The device goes last, after its children, and the count is read only after that, so
        // messages raised by the releases are included. Objects that a test held in local ComPtrs
        // have gone already, since the test body has returned.
        fence.Reset();
        list.Reset();
        allocator.Reset();
        queue.Reset();
        device.Reset();
        EXPECT_EQ(vulkanValidationMessageCount(), messagesBefore) << "the validation layer reported problems";
    }

    // The queue carries out its signal after the work submitted before it, so reaching the value
    // means that this work has finished. The value has to rise with each call: a value already
    // reached would end the wait at once. A test that signals this fence itself must therefore
    // move fenceValue along with it.
    void waitForGpu() {
        const UINT64 value = ++fenceValue;
        ASSERT_EQ(queue->Signal(fence.Get(), value), S_OK);
        // Skips the event when the queue is already done. If the value is reached between this
        // check and the next call, nothing is lost, since asking for a value already reached sets
        // the event at once.
        if (fence->GetCompletedValue() < value) {
            ASSERT_EQ(fence->SetEventOnCompletion(value, fenceEvent), S_OK);
            ASSERT_EQ(WaitForSingleObject(fenceEvent, INFINITE), WAIT_OBJECT_0);
        }
    }

    // Runs what was recorded, waits for it and opens the list again.
    void execute() {
        // An ASSERT in here ends execute() and not its caller. Closing comes first because the
        // queue takes only closed lists, and Close is also where an error made while recording
        // shows up.
        ASSERT_EQ(list->Close(), S_OK);
        ID3D12CommandList* lists[] = {list.Get()};
        queue->ExecuteCommandLists(1, lists);
        waitForGpu();
        // An allocator owns the memory of the recorded commands, so it may be reset only once the
        // GPU has finished with them. That is why waitForGpu comes before this line and the list's
        // own Reset after it.
        ASSERT_EQ(allocator->Reset(), S_OK);
        // The null pipeline starts the list without any state. Root signature, pipeline, target,
        // viewport, scissor and buffers all have to be set again before the next draw.
        ASSERT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
    }

    // A failure is recorded without ending the test, and the pointer returned is then null, so
    // callers check it where they go on to use it. The clear value is meant for render targets and
    // depth buffers; buffers must leave it null.
    ComPtr<ID3D12Resource> committed(D3D12_HEAP_TYPE type, const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES state,
                                     const D3D12_CLEAR_VALUE* clear = nullptr) {
        const CD3DX12_HEAP_PROPERTIES heap(type);
        ComPtr<ID3D12Resource> resource;
        EXPECT_EQ(
            device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, clear, IID_PPV_ARGS(&resource)),
            S_OK);
        return resource;
    }

    // An upload-heap buffer holding these bytes.
    ComPtr<ID3D12Resource> uploadBuffer(const void* data, size_t bytes) {
        // Resources on an upload heap have to be created in GENERIC_READ and stay in it, so a
        // buffer made here needs no barrier before it serves as copy source, vertex buffer or
        // index buffer.
        ComPtr<ID3D12Resource> buffer =
            committed(D3D12_HEAP_TYPE_UPLOAD, CD3DX12_RESOURCE_DESC::Buffer(bytes), D3D12_RESOURCE_STATE_GENERIC_READ);
        void* mapped = nullptr;
        // An empty range (begin equal to end) declares that the CPU will not read the old
        // contents. A null range would mean that it may read all of them.
        const CD3DX12_RANGE noRead(0, 0);
        // Either problem records a failure and hands the buffer back as it is: null if it could
        // not be created, or without the bytes if it could not be mapped.
        if (!buffer || buffer->Map(0, &noRead, &mapped) != S_OK) {
            ADD_FAILURE() << "no mappable upload buffer";
            return buffer;
        }
        std::memcpy(mapped, data, bytes);
        buffer->Unmap(0, nullptr);
        return buffer;
    }

    // The structure goes both ways: the format goes in and the support bits come out. Each bit in
    // use has to be present for a yes, and a query that fails counts as no.
    bool supports(DXGI_FORMAT format, D3D12_FORMAT_SUPPORT1 use) {
        D3D12_FEATURE_DATA_FORMAT_SUPPORT support = {format, D3D12_FORMAT_SUPPORT1_NONE, D3D12_FORMAT_SUPPORT2_NONE};
        return SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support, sizeof support)) &&
               (support.Support1 & use) == use;
    }
};

// ---- Drawing into a 64 by 64 RGBA8 target ----

// Position and colour; the pixel shader passes the colour on.
const char* colourShader = R"(
struct Interpolants {
    float4 position : SV_Position;
    float4 colour : COLOR;
};
Interpolants VSMain(float3 position : POSITION, float4 colour : COLOR) {
    Interpolants o;
    o.position = float4(position, 1.0);
    o.colour = colour;
    return o;
}
float4 PSMain(Interpolants i) : SV_Target { return i.colour; }
)";

// 28 bytes: the position at offset 0 and the colour at 12. The offsets in colourLayout and the
// stride in the vertex buffer views depend on this, so a change here has to be made in the layout
// too.
struct ColourVertex {
    float position[3];
    float colour[4];
};

// The colour starts at 12 because three floats of 4 bytes come before it. The semantic names have
// to match those of VSMain's inputs in the shader text.
const D3D12_INPUT_ELEMENT_DESC colourLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
};

// Serves both as the clear value the target is created with and as the background of the drawing
// tests, which is why their probes expect black where nothing was drawn.
constexpr float clearBlack[4] = {0, 0, 0, 1};

// A test records a clear, calls bindTarget, sets its own state and draws; readTarget then adds a
// copy, runs the whole list and returns the pixels. After that the list has been reset, so the
// bindings must be made again, but the target is back in its usual state and needs no barrier.
class D3D12ConformanceDrawing : public D3D12Conformance {
public:
    static constexpr UINT size = 64;
    ComPtr<ID3D12Resource> target; // in the render-target state between reads
    ComPtr<ID3D12DescriptorHeap> rtvHeap;
    D3D12_CPU_DESCRIPTOR_HANDLE rtv = {};

    void SetUp() override {
        D3D12Conformance::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only. Without this
        // check the code below would go on with a null device.
        if (HasFatalFailure())
            return;
        const CD3DX12_CLEAR_VALUE clear(DXGI_FORMAT_R8G8B8A8_UNORM, clearBlack);
        target = committed(D3D12_HEAP_TYPE_DEFAULT,
                           CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, size, size, 1, 1, 1, 0,
                                                        D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET),
                           D3D12_RESOURCE_STATE_RENDER_TARGET, &clear);
        ASSERT_NE(target.Get(), nullptr);
        // Render-target heaps are read by the CPU while commands are recorded and can't be made
        // shader visible, hence the flag NONE.
        const D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE,
                                                     0};
        ASSERT_EQ(device->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&rtvHeap)), S_OK);
        rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        // A null description takes the format and the single level from the resource. The handle
        // is an address inside rtvHeap, so it is valid for as long as that heap lives.
        device->CreateRenderTargetView(target.Get(), nullptr, rtv);
    }

    void TearDown() override {
        // The base class waits too, but only after this function has released the target and its
        // heap, which would be too late for work still running.
        if (queue && fence)
            waitForGpu();
        target.Reset();
        rtvHeap.Reset();
        D3D12Conformance::TearDown();
    }

    // Runs what was recorded, with a copy of the target into a readback buffer laid out as
    // GetCopyableFootprints places it, and returns the target's pixels.
    Image readTarget() {
        // The early returns hand back this image without pixels, which expectProbes reports as a
        // failure.
        Image image;
        const D3D12_RESOURCE_DESC desc = target->GetDesc();
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint;
        UINT rows = 0;
        UINT64 rowBytes = 0, total = 0;
        // For the 64 by 64 target this gives 64 rows of 64 * 4 = 256 bytes at a pitch of 256, in
        // total 63 * 256 + 256 = 16384 bytes. The pitch equals the row size only because 256 is
        // already a multiple of the pitch alignment.
        device->GetCopyableFootprints(&desc, 0, 1, 0, &footprint, &rows, &rowBytes, &total);
        ComPtr<ID3D12Resource> readback =
            committed(D3D12_HEAP_TYPE_READBACK, CD3DX12_RESOURCE_DESC::Buffer(total), D3D12_RESOURCE_STATE_COPY_DEST);
        if (!readback)
            return image;
        // A copy can't read a texture that is in the render-target state. The barrier also makes
        // the draws recorded so far finish before the copy reads their pixels.
        const CD3DX12_RESOURCE_BARRIER toCopy = CD3DX12_RESOURCE_BARRIER::Transition(
            target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toCopy);
        // The buffer side is described by a placed footprint (offset, size and row pitch) and the
        // texture side by a subresource index; CopyTextureRegion needs that pairing to turn the
        // texture's layout into plain rows.
        const CD3DX12_TEXTURE_COPY_LOCATION to(readback.Get(), footprint), from(target.Get(), 0);
        list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        const CD3DX12_RESOURCE_BARRIER back = CD3DX12_RESOURCE_BARRIER::Transition(
            target.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET);
        // Restores the state that the next clear or draw expects. It is recorded before execute()
        // so that it travels in the same submission as the copy.
        list->ResourceBarrier(1, &back);
        execute();
        void* mapped = nullptr;
        // For a readback buffer the range names the bytes the CPU is about to read, so it has to
        // cover all that the copy wrote.
        const CD3DX12_RANGE everything(0, SIZE_T(total));
        if (readback->Map(0, &everything, &mapped) != S_OK) {
            ADD_FAILURE() << "the readback buffer does not map";
            return image;
        }
        image.width = footprint.Footprint.Width;
        image.height = rows;
        image.pixels.resize(size_t(image.width) * image.height);
        // Row by row, because rows in the buffer are RowPitch apart while those of the image are
        // packed. At 64 pixels the two agree; at 100 they would be 512 and 400 bytes, and one
        // large copy would skew the picture.
        for (UINT y = 0; y < rows; ++y)
            std::memcpy(&image.pixels[size_t(y) * image.width],
                        static_cast<const uint8_t*>(mapped) + size_t(y) * footprint.Footprint.RowPitch,
                        size_t(rowBytes));
        // The empty range states that the CPU wrote nothing to the buffer.
        const CD3DX12_RANGE noWrite(0, 0);
        readback->Unmap(0, &noWrite);
        return image;
    }

    // Has to be called again after each execute(), since resetting the list drops these settings.
    // Direct3D 12 applies the scissor test to each draw, so without a rectangle nothing would
    // appear. The null depth view fits the pipelines made here, which have depth switched off.
    void bindTarget() {
        list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
        const CD3DX12_VIEWPORT viewport(0.0f, 0.0f, float(size), float(size));
        const CD3DX12_RECT scissor(0, 0, LONG(size), LONG(size));
        list->RSSetViewports(1, &viewport);
        list->RSSetScissorRects(1, &scissor);
    }

    // Records a failure with the compiler's own messages and then returns a null blob instead of
    // stopping; pipeline() tests for that.
    ComPtr<ID3DBlob> compile(const char* source, const char* entry, const char* profile) {
        ComPtr<ID3DBlob> code, errors;
        const HRESULT hr = D3DCompile(source, std::strlen(source), "conformance", nullptr, nullptr, entry, profile, 0,
                                      0, &code, &errors);
        EXPECT_EQ(hr, S_OK) << entry << ": " << text(errors.Get());
        return code;
    }

    // Goes through the serialised form because CreateRootSignature accepts nothing else. The
    // description holds pointers to the caller's parameters, ranges and samplers, which need to
    // live only until this returns.
    ComPtr<ID3D12RootSignature> rootSignature(const D3D12_ROOT_SIGNATURE_DESC& desc) {
        ComPtr<ID3DBlob> blob, errors;
        ComPtr<ID3D12RootSignature> signature;
        const HRESULT hr = D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors);
        EXPECT_EQ(hr, S_OK) << text(errors.Get());
        // There is no blob to read from after a failure, so the null signature goes back to the
        // caller, and pipeline() then refuses it.
        if (FAILED(hr))
            return signature;
        EXPECT_EQ(
            device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(&signature)),
            S_OK);
        return signature;
    }

    // Triangles into the target, without depth; back faces (counter-clockwise) culled, no blending.
    ComPtr<ID3D12PipelineState> pipeline(ID3D12RootSignature* signature, const char* source,
                                         const D3D12_INPUT_ELEMENT_DESC* elements, UINT count) {
        // Both stages come from one source, so each shader text given to this fixture has to
        // define entry points named VSMain and PSMain.
        ComPtr<ID3DBlob> vs = compile(source, "VSMain", "vs_5_0"), ps = compile(source, "PSMain", "ps_5_0");
        ComPtr<ID3D12PipelineState> state;
        // Whatever made one of these null has recorded its failure already. The null state makes
        // the caller's ASSERT end the test before anything is drawn with it.
        if (!vs || !ps || !signature)
            return state;
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
        desc.pRootSignature = signature;
        desc.VS = CD3DX12_SHADER_BYTECODE(vs.Get());
        desc.PS = CD3DX12_SHADER_BYTECODE(ps.Get());
        desc.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
        // The description starts zeroed, and a zero sample mask would discard every sample, so the
        // draws would succeed and leave the target untouched.
        desc.SampleMask = UINT_MAX;
        // The defaults cull back faces and take clockwise triangles as front faces. The winding
        // cases of the DrawInstanced test rest on both.
        desc.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT);
        desc.DepthStencilState.DepthEnable = FALSE;
        desc.DepthStencilState.StencilEnable = FALSE;
        // Keeps a pointer to the caller's array, not a copy, so the elements must outlive the
        // creation call below.
        desc.InputLayout = {elements, count};
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        // Has to equal the format of the target bound at draw time, the one SetUp creates.
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        EXPECT_EQ(device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&state)), S_OK);
        return state;
    }

    // The root signature with no parameters that draws from the input assembler.
    ComPtr<ID3D12RootSignature> emptyRootSignature() {
        CD3DX12_ROOT_SIGNATURE_DESC desc;
        // A pipeline with an input layout needs this flag in its root signature. Without it the
        // vertex inputs are not allowed.
        desc.Init(0, nullptr, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
        return rootSignature(desc);
    }
};

TEST_F(D3D12ConformanceDrawing, ClearsFillTheWholeTargetOrOnlyItsRectangles) {
    // The cyan has an alpha of 0 while the other colours have 1, so a clear that dropped alpha or
    // forced it to 1 would miss transparentCyan in the second case.
    const float redColour[4] = {1, 0, 0, 1}, blueColour[4] = {0, 0, 1, 1}, greenColour[4] = {0, 1, 0, 1},
                cyanColour[4] = {0, 1, 1, 0};
    // The right and bottom edges of a rectangle are exclusive. {0, 0, 16, 16} covers pixels 0 to
    // 15, so (15, 15) turns green and (16, 16) stays blue; {40, 48, 64, 64} begins at (40, 48),
    // which leaves (39, 63) and (63, 47) just outside. The probes sit on both sides of these edges
    // to catch an offset of one pixel.
    struct Case {
        const char* name;
        const float* background; // cleared first, all over
        const float* colour;
        std::vector<D3D12_RECT> rects; // none: the whole target
        std::vector<Probe> probes;
    } cases[] = {
        {"whole target",
         blueColour,
         redColour,
         {},
         {{"top left", 0, 0, red}, {"centre", 32, 32, red}, {"bottom right", 63, 63, red}}},
        {"whole target, alpha kept", blueColour, cyanColour, {}, {{"centre", 32, 32, transparentCyan}}},
        {"two rectangles",
         blueColour,
         greenColour,
         {{0, 0, 16, 16}, {40, 48, 64, 64}},
         {{"first, top left", 0, 0, green},
          {"first, last pixel", 15, 15, green},
          {"right of the first", 16, 0, blue},
          {"below the first", 0, 16, blue},
          {"past the first's corner", 16, 16, blue},
          {"between them", 32, 32, blue},
          {"second, top left", 40, 48, green},
          {"second, bottom right", 63, 63, green},
          {"left of the second", 39, 63, blue},
          {"above the second", 63, 47, blue}}},
    };
    // Each case reads the target back, so the next one clears after a barrier back from the copy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->ClearRenderTargetView(rtv, c.background, 0, nullptr);
        // A count of 0 with a null pointer asks for the whole target. The null is passed
        // explicitly because data() of an empty vector may be any pointer.
        list->ClearRenderTargetView(rtv, c.colour, UINT(c.rects.size()), c.rects.empty() ? nullptr : c.rects.data());
        expectProbes(readTarget(), c.probes);
    }
}

// A triangle pointing up in the middle of the target: clockwise as seen, so a front face. Pixel
// (20, 44) lies inside it and (20, 20) outside, which a target drawn upside down would swap.
TEST_F(D3D12ConformanceDrawing, DrawInstancedDrawsFrontFacingTrianglesFromTheStartVertex) {
    ComPtr<ID3D12RootSignature> signature = emptyRootSignature();
    ComPtr<ID3D12PipelineState> state = pipeline(signature.Get(), colourShader, colourLayout, 2);
    ASSERT_NE(state.Get(), nullptr);
    // Clip space maps to pixels as x = (cx + 1) * 32 and y = (1 - cy) * 32, so the corners fall on
    // (32, 16), (48, 48) and (16, 48). In pixel row 44 the left edge lies near x = 17.75, so pixel
    // 20 is inside; in row 20 it lies near 29.75, so pixel 20 is outside.
    const ColourVertex top = {{0.0f, 0.5f, 0.0f}, {1, 0, 0, 1}}, bottomRight = {{0.5f, -0.5f, 0.0f}, {1, 0, 0, 1}},
                       bottomLeft = {{-0.5f, -0.5f, 0.0f}, {1, 0, 0, 1}};
    // A green triangle over the whole target, for vertices that must not be drawn.
    const ColourVertex cover[3] = {{{-1, -1, 0}, {0, 1, 0, 1}}, {{-1, 3, 0}, {0, 1, 0, 1}}, {{3, -1, 0}, {0, 1, 0, 1}}};
    const std::vector<Probe> drawn = {{"centre", 32, 32, red},
                                      {"lower left, inside", 20, 44, red},
                                      {"upper left, outside", 20, 20, black},
                                      {"top left corner", 0, 0, black},
                                      {"bottom right corner", 63, 63, black}};
    // With the triangle culled, the black of the clear has to remain at points that the drawn
    // version would turn red.
    const std::vector<Probe> culled = {{"centre", 32, 32, black}, {"lower left", 20, 44, black}};
    struct Case {
        const char* name;
        std::vector<ColourVertex> vertices;
        UINT startVertex;
        std::vector<Probe> probes;
    } cases[] = {
        {"clockwise: drawn", {top, bottomRight, bottomLeft}, 0, drawn},
        {"counter-clockwise: culled as a back face", {top, bottomLeft, bottomRight}, 0, culled},
        {"from start vertex 3", {cover[0], cover[1], cover[2], top, bottomRight, bottomLeft}, 3, drawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UINT bytes = UINT(c.vertices.size() * sizeof(ColourVertex));
        // The view made from this buffer holds a bare GPU address and no reference. The buffer
        // stays in scope until readTarget has run the list and waited for it.
        ComPtr<ID3D12Resource> vertices = uploadBuffer(c.vertices.data(), bytes);
        const D3D12_VERTEX_BUFFER_VIEW view = {vertices->GetGPUVirtualAddress(), bytes, sizeof(ColourVertex)};
        list->ClearRenderTargetView(rtv, clearBlack, 0, nullptr);
        bindTarget();
        list->SetGraphicsRootSignature(signature.Get());
        list->SetPipelineState(state.Get());
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->IASetVertexBuffers(0, 1, &view);
        // In the last case the draw has to begin at vertex 3. The covering triangle before it is
        // clockwise too, so culling would not hide a start vertex that was ignored: the target
        // would turn green.
        list->DrawInstanced(3, 1, c.startVertex, 0);
        expectProbes(readTarget(), c.probes);
    }
}

// Two quads of four vertices: 0 to 3 a green one over the left half, 4 to 7 a blue one over the right.
TEST_F(D3D12ConformanceDrawing, DrawIndexedInstancedTakesItsIndicesFromTheStartIndexAndBaseVertex) {
    ComPtr<ID3D12RootSignature> signature = emptyRootSignature();
    ComPtr<ID3D12PipelineState> state = pipeline(signature.Get(), colourShader, colourLayout, 2);
    ASSERT_NE(state.Get(), nullptr);
    std::vector<ColourVertex> quads;
    // Offsets from a quad's left edge. Each quad is one unit of clip space wide, which is 32
    // pixels, and two units high, the full height of the target.
    const float corners[4][2] = {{0, 1}, {1, 1}, {1, -1}, {0, -1}}; // clockwise
    // A left edge of -1 gives vertices 0 to 3, which cover pixel columns 0 to 31 in green; 0 gives
    // vertices 4 to 7, columns 32 to 63 in blue. The colour therefore tells which vertices a draw
    // fetched, as well as the place.
    for (float left : {-1.0f, 0.0f}) {
        const float g = left < 0 ? 1.0f : 0.0f, b = 1.0f - g;
        for (const auto& corner : corners)
            quads.push_back({{left + corner[0], corner[1], 0.0f}, {0, g, b, 1}});
    }
    ComPtr<ID3D12Resource> vertices = uploadBuffer(quads.data(), quads.size() * sizeof(ColourVertex));
    const D3D12_VERTEX_BUFFER_VIEW vertexView = {vertices->GetGPUVirtualAddress(),
                                                 UINT(quads.size() * sizeof(ColourVertex)), sizeof(ColourVertex)};
    const std::vector<Probe> leftDrawn = {{"left", 16, 32, green},
                                          {"left, top left", 0, 0, green},
                                          {"left, bottom edge", 31, 63, green},
                                          {"right", 48, 32, black},
                                          {"right, top edge", 32, 0, black}};
    const std::vector<Probe> rightDrawn = {{"left", 16, 32, black},
                                           {"right", 48, 32, blue},
                                           {"right, top left", 32, 0, blue},
                                           {"right, bottom right", 63, 63, blue}};
    struct Case {
        const char* name;
        DXGI_FORMAT format;
        std::vector<uint32_t> indices; // narrowed to 16 bits for R16_UINT
        UINT startIndex;
        // Added to each index after it is read. In the second case the indices 0, 1, 2, 0, 2, 3
        // found from position 6 become 4, 5, 6, 4, 6, 7, the blue quad. If the base were ignored,
        // the left half would turn green instead.
        INT baseVertex;
        std::vector<Probe> probes;
    } cases[] = {
        {"32-bit indices", DXGI_FORMAT_R32_UINT, {0, 1, 2, 0, 2, 3}, 0, 0, leftDrawn},
        // The six zeros before the start index draw nothing.
        {"start index 6, base vertex 4", DXGI_FORMAT_R32_UINT, {0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 2, 3}, 6, 4, rightDrawn},
        {"16-bit indices", DXGI_FORMAT_R16_UINT, {0, 1, 2, 0, 2, 3}, 0, 0, leftDrawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unsupported format is skipped with a note and is not a failure. The feature query
        // test insists on index buffers of R32_UINT, so this leaves room for a device without
        // R16_UINT ones.
        if (!supports(c.format, D3D12_FORMAT_SUPPORT1_IA_INDEX_BUFFER)) {
            std::printf("%s: the device reports no index buffers of this format\n", c.name);
            continue;
        }
        std::vector<uint8_t> bytes;
        // Takes the low two or all four bytes of each index. Index 3 becomes 03 00 in the 16-bit
        // case, which is right for a little-endian host and for indices below 65536.
        for (uint32_t index : c.indices) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&index);
            bytes.insert(bytes.end(), p, p + (c.format == DXGI_FORMAT_R16_UINT ? 2 : 4)); // little-endian
        }
        ComPtr<ID3D12Resource> indices = uploadBuffer(bytes.data(), bytes.size());
        // The size is in bytes, not indices: six 16-bit indices give 12, and the twelve 32-bit
        // ones of the second case give 48.
        const D3D12_INDEX_BUFFER_VIEW indexView = {indices->GetGPUVirtualAddress(), UINT(bytes.size()), c.format};
        list->ClearRenderTargetView(rtv, clearBlack, 0, nullptr);
        bindTarget();
        list->SetGraphicsRootSignature(signature.Get());
        list->SetPipelineState(state.Get());
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->IASetVertexBuffers(0, 1, &vertexView);
        list->IASetIndexBuffer(&indexView);
        list->DrawIndexedInstanced(6, 1, c.startIndex, c.baseVertex, 0);
        expectProbes(readTarget(), c.probes);
    }
}

// ---- A root signature with a constant-buffer table, a texture table and a static sampler ----

// Each draw's constants place a quad of uv 0 to 1 (scaled by uvScale) and tint what it samples.
const char* texturedShader = R"(
cbuffer Draw : register(b0) {
    float4 tint;
    float4 placement; // xy scale, zw offset, in clip space
    float4 uvScale;
};
Texture2D picture : register(t0);
SamplerState pictureSampler : register(s0);

struct Interpolants {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};
Interpolants VSMain(float2 position : POSITION, float2 uv : TEXCOORD0) {
    Interpolants o;
    o.position = float4(position * placement.xy + placement.zw, 0.0, 1.0);
    o.uv = uv * uvScale.xy;
    return o;
}
float4 PSMain(Interpolants i) : SV_Target { return picture.Sample(pictureSampler, i.uv) * tint; }
)";

// Mirrors the shader's cbuffer. Each member fills one 16-byte register, so the HLSL packing rules
// add no gaps and the 48 bytes can be copied as they are. A member of another size would need its
// padding worked out on both sides.
struct DrawConstants {
    float tint[4];
    float placement[4];
    float uvScale[4];
};

// A 2 by 2 picture: red, green / blue, white.
const uint8_t pictureTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

// The test fills a slot with setConstants, opens the frame with beginDraws, calls drawQuad for
// each quad and ends with readTarget. The GPU reads the constants when the list runs, not when a
// draw is recorded, so two draws of one list that need different values need different slots.
class D3D12ConformanceTexturing : public D3D12ConformanceDrawing {
public:
    // Also the index of the picture's view, which comes right after the constant views. The heap
    // size, the buffer size and the picture table follow from this number, so they change together
    // with it.
    static constexpr UINT constantSlots = 2;
    ComPtr<ID3D12Resource> picture, staging, constants, quadVertices;
    ComPtr<ID3D12DescriptorHeap> views; // constant slots 0 and 1, then the picture
    // The distance between descriptors is the device's choice and has to be asked for; both handle
    // helpers step by it.
    UINT viewSize = 0;
    // Holds the GPU address of quadVertices without a reference, so that buffer has to live as
    // long as draws use the view.
    D3D12_VERTEX_BUFFER_VIEW quad = {};

    void SetUp() override {
        D3D12ConformanceDrawing::SetUp();
        if (HasFatalFailure())
            return;
        // The picture, through an upload buffer, then ready for the pixel shader.
        picture =
            committed(D3D12_HEAP_TYPE_DEFAULT, CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, 1, 1),
                      D3D12_RESOURCE_STATE_COPY_DEST);
        ASSERT_NE(picture.Get(), nullptr);
        // Includes the row padding of the copy layout: for 2 by 2 RGBA8 that is one row padded to
        // 256 bytes plus a last row of 8, 264 in all, against 16 bytes of texels.
        const UINT64 stagingBytes = GetRequiredIntermediateSize(picture.Get(), 0, 1);
        staging = committed(D3D12_HEAP_TYPE_UPLOAD, CD3DX12_RESOURCE_DESC::Buffer(stagingBytes),
                            D3D12_RESOURCE_STATE_GENERIC_READ);
        // The pitches describe the source in memory: 8 bytes from row to row and 16 for the whole
        // picture. The padded pitch of the staging buffer is worked out by the helper.
        const D3D12_SUBRESOURCE_DATA texels = {pictureTexels, 2 * 4, 2 * 2 * 4};
        // Copies the texels into staging now but only records the copy to the texture, so staging
        // must live until execute() below. The helper returns the number of bytes it needed, or 0
        // if it could not do its work, hence the comparison.
        ASSERT_EQ(UpdateSubresources<1>(list.Get(), picture.Get(), staging.Get(), 0, 0, 1, &texels), stagingBytes);
        const CD3DX12_RESOURCE_BARRIER toShader = CD3DX12_RESOURCE_BARRIER::Transition(
            picture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        list->ResourceBarrier(1, &toShader);

        // The heap has to be shader visible, because draws reach these views through descriptor
        // tables.
        const D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, constantSlots + 1,
                                                     D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(device->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&views)), S_OK);
        viewSize = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        D3D12_SHADER_RESOURCE_VIEW_DESC srv = {};
        srv.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        // Has to be set although the description starts zeroed: a mapping of zero is not the
        // identity, and the channels would come out wrong.
        srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        srv.Texture2D.MipLevels = 1;
        device->CreateShaderResourceView(picture.Get(), &srv, cpuView(constantSlots));

        // Constant slots of 256 bytes, the alignment a view's address needs.
        constants =
            committed(D3D12_HEAP_TYPE_UPLOAD,
                      CD3DX12_RESOURCE_DESC::Buffer(constantSlots * D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT),
                      D3D12_RESOURCE_STATE_GENERIC_READ);
        for (UINT slot = 0; slot < constantSlots; ++slot) {
            // A constant buffer view needs both its address and its size in multiples of 256, so
            // the 48 bytes of DrawConstants take a whole slot. Slot 1 begins at byte 256.
            const D3D12_CONSTANT_BUFFER_VIEW_DESC cbv = {constants->GetGPUVirtualAddress() +
                                                             slot * D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT,
                                                         D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT};
            device->CreateConstantBufferView(&cbv, cpuView(slot));
        }

        // Two clockwise triangles over clip space; uv (0, 0) at the top left.
        const float vertices[6][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0},  {1, -1, 1, 1},
                                      {-1, 1, 0, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
        quadVertices = uploadBuffer(vertices, sizeof vertices);
        // The size is 6 * 16 = 96 bytes and the stride 16: two floats of position and two of uv.
        // texturingPipeline's layout has to agree with it.
        quad = {quadVertices->GetGPUVirtualAddress(), sizeof vertices, sizeof vertices[0]};
        // Runs the upload, so a test starts with the picture ready for sampling and an open, empty
        // list.
        execute();
    }

    void TearDown() override {
        // This level waits for itself because its resources are released before the base classes
        // get to their own wait.
        if (queue && fence)
            waitForGpu();
        picture.Reset();
        staging.Reset();
        constants.Reset();
        quadVertices.Reset();
        views.Reset();
        D3D12ConformanceDrawing::TearDown();
    }

    // The CPU handle is for writing a view into the heap. gpuView gives the same slot as a shader
    // sees it, for binding a table.
    D3D12_CPU_DESCRIPTOR_HANDLE cpuView(UINT index) {
        return CD3DX12_CPU_DESCRIPTOR_HANDLE(views->GetCPUDescriptorHandleForHeapStart(), INT(index), viewSize);
    }
    D3D12_GPU_DESCRIPTOR_HANDLE gpuView(UINT index) {
        return CD3DX12_GPU_DESCRIPTOR_HANDLE(views->GetGPUDescriptorHandleForHeapStart(), INT(index), viewSize);
    }

    // Writes straight into memory the GPU reads, so a slot may be changed only when no submitted
    // list that uses it is still running; after readTarget none is. The slot is not checked and
    // has to be below constantSlots.
    void setConstants(UINT slot, const DrawConstants& values) {
        uint8_t* mapped = nullptr;
        const CD3DX12_RANGE noRead(0, 0);
        ASSERT_EQ(constants->Map(0, &noRead, reinterpret_cast<void**>(&mapped)), S_OK);
        std::memcpy(mapped + slot * D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT, &values, sizeof values);
        constants->Unmap(0, nullptr);
    }

    // Parameter 0 the constants (b0), parameter 1 the picture (t0); s0 a static point sampler.
    ComPtr<ID3D12RootSignature> texturingRootSignature(D3D12_TEXTURE_ADDRESS_MODE addressing) {
        // Both ranges start at register 0 without a clash, because b and t registers are numbered
        // separately.
        CD3DX12_DESCRIPTOR_RANGE ranges[2];
        ranges[0].Init(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 1, 0);
        ranges[1].Init(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0);
        CD3DX12_ROOT_PARAMETER parameters[2];
        // Visible to both stages, since the vertex shader reads placement and uvScale and the
        // pixel shader reads tint. The picture is sampled in the pixel shader alone.
        parameters[0].InitAsDescriptorTable(1, &ranges[0], D3D12_SHADER_VISIBILITY_ALL);
        parameters[1].InitAsDescriptorTable(1, &ranges[1], D3D12_SHADER_VISIBILITY_PIXEL);
        const CD3DX12_STATIC_SAMPLER_DESC sampler(
            0, D3D12_FILTER_MIN_MAG_MIP_POINT, addressing, addressing, addressing, 0.0f, 1, D3D12_COMPARISON_FUNC_NEVER,
            D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK, 0.0f, D3D12_FLOAT32_MAX, D3D12_SHADER_VISIBILITY_PIXEL);
        CD3DX12_ROOT_SIGNATURE_DESC desc;
        // The description points at the local arrays above. That works because rootSignature
        // serialises it before this function returns.
        desc.Init(2, parameters, 1, &sampler, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
        return rootSignature(desc);
    }

    ComPtr<ID3D12PipelineState> texturingPipeline(ID3D12RootSignature* signature) {
        const D3D12_INPUT_ELEMENT_DESC layout[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        };
        return pipeline(signature, texturedShader, layout, 2);
    }

    // The order matters. The heap has to be set before a table that points into it, and the root
    // signature before any table, because changing the signature drops the arguments bound under
    // the old one. Parameter 0 is left open here and comes from drawQuad.
    void beginDraws(ID3D12RootSignature* signature, ID3D12PipelineState* state) {
        list->ClearRenderTargetView(rtv, clearBlack, 0, nullptr);
        bindTarget();
        ID3D12DescriptorHeap* heaps[] = {views.Get()};
        list->SetDescriptorHeaps(1, heaps);
        list->SetGraphicsRootSignature(signature);
        list->SetPipelineState(state);
        list->SetGraphicsRootDescriptorTable(1, gpuView(constantSlots));
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->IASetVertexBuffers(0, 1, &quad);
    }

    void drawQuad(UINT constantSlot) {
        // A draw uses the arguments in force when it is recorded, so moving the table between two
        // draws leaves the first one with its own constants.
        list->SetGraphicsRootDescriptorTable(0, gpuView(constantSlot));
        list->DrawInstanced(6, 1, 0, 0);
    }
};

// The picture drawn over the whole target with uv from 0 to 2: point sampling gives its texels
// exactly, in 16-pixel squares; the static sampler's addressing decides the second half.
TEST_F(D3D12ConformanceTexturing, StaticSamplerSamplesTheUploadedTextureWithItsAddressing) {
    struct Case {
        const char* name;
        D3D12_TEXTURE_ADDRESS_MODE addressing;
        Rgba right[2][2]; // the squares of x 32 to 63: [row][column]
    } cases[] = {
        {"wrap: the picture repeats", D3D12_TEXTURE_ADDRESS_MODE_WRAP, {{red, green}, {blue, white}}},
        {"clamp: its last texels stretch", D3D12_TEXTURE_ADDRESS_MODE_CLAMP, {{green, green}, {white, white}}},
    };
    // With uvScale 2 the 64 pixels span uv 0 to 2. Pixel 8 samples u = 8.5 / 32, about 0.27, the
    // first texel, and pixel 24 about 0.77, the second. Pixel 40 is at about 1.27: wrapping brings
    // it back to 0.27, red in the top row, while clamping holds it at the last texel, green.
    const DrawConstants whole = {{1, 1, 1, 1}, {1, 1, 0, 0}, {2, 2, 1, 1}};
    setConstants(0, whole);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sampler is part of the root signature, so each addressing mode needs a signature of
        // its own and a pipeline built against it.
        ComPtr<ID3D12RootSignature> signature = texturingRootSignature(c.addressing);
        ComPtr<ID3D12PipelineState> state = texturingPipeline(signature.Get());
        ASSERT_NE(state.Get(), nullptr);
        beginDraws(signature.Get(), state.Get());
        drawQuad(0);
        const Image image = readTarget();
        // The top left quarter is the picture itself; clamping and wrapping differ to its right.
        expectProbes(image, {{"red texel", 8, 8, red},
                             {"green texel", 24, 8, green},
                             {"blue texel", 8, 24, blue},
                             {"white texel", 24, 24, white},
                             {"right of red", 40, 8, c.right[0][0]},
                             {"right of green", 56, 8, c.right[0][1]},
                             {"right of blue", 40, 24, c.right[1][0]},
                             {"right of white", 56, 24, c.right[1][1]}});
    }
}

// Two draws in one list, each with its own constant buffer view: the first places the picture in
// the left half untinted, the second in the right half without its green.
TEST_F(D3D12ConformanceTexturing, EachDrawUsesTheConstantBufferItsTableNames) {
    ComPtr<ID3D12RootSignature> signature = texturingRootSignature(D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
    ComPtr<ID3D12PipelineState> state = texturingPipeline(signature.Get());
    ASSERT_NE(state.Get(), nullptr);
    // A scale of 0.5 and an offset of -0.5 take x from -1..1 to -1..0, the left half; slot 1 uses
    // +0.5 for the right. With uv from 0 to 1 each texel is 16 pixels wide and 32 high, hence the
    // probes at x 8 and 24 and at y 8 and 40.
    setConstants(0, {{1, 1, 1, 1}, {0.5f, 1, -0.5f, 0}, {1, 1, 1, 1}});
    // The tint multiplies the sampled colour, so a green factor of 0 turns green into black and
    // white into magenta, while red and blue stay as they are.
    setConstants(1, {{1, 0, 1, 1}, {0.5f, 1, 0.5f, 0}, {1, 1, 1, 1}});
    beginDraws(signature.Get(), state.Get());
    // If both draws read the same constants, the two pictures would fall on the same half and
    // leave the other one black.
    drawQuad(0);
    drawQuad(1);
    expectProbes(readTarget(), {{"left: red", 8, 8, red},
                                {"left: green", 24, 8, green},
                                {"left: blue", 8, 40, blue},
                                {"left: white", 24, 40, white},
                                {"right: red stays red", 40, 8, red},
                                {"right: green goes black", 56, 8, black},
                                {"right: blue stays blue", 40, 40, blue},
                                {"right: white goes magenta", 56, 40, magenta}});
    // New values in slot 1 reach the next frame's draw.
    setConstants(1, {{0, 0, 1, 1}, {0.5f, 1, 0.5f, 0}, {1, 1, 1, 1}});
    // readTarget has waited for the first frame, so no draw is reading slot 1 while it changes.
    // The clear in here wipes the earlier picture, which is why the left half is expected to be
    // black.
    beginDraws(signature.Get(), state.Get());
    drawQuad(1);
    expectProbes(
        readTarget(),
        {{"left: not drawn", 8, 8, black}, {"right: red goes black", 40, 8, black}, {"right: blue", 40, 40, blue}});
}

// ---- Copies, fences, footprints ----

using D3D12ConformanceCopies = D3D12Conformance;

// Regions of an upload buffer copied into a default buffer of zeros, which is then copied whole
// into a readback buffer: each region lands at its offset and nothing else is written.
TEST_F(D3D12ConformanceCopies, CopyBufferRegionMovesExactlyTheRegionsAsked) {
    constexpr UINT64 bytes = 2048;
    std::vector<uint8_t> pattern(bytes), zeros(bytes, 0);
    // Values run from 1 to 251 and are never 0, so a copied byte can't be taken for an untouched
    // one. The sequence repeats only after 251 bytes, so data taken from a slightly wrong offset
    // shows.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(1 + i * 7 % 251);
    ComPtr<ID3D12Resource> source = uploadBuffer(pattern.data(), bytes);
    // A default heap can't be mapped by the CPU, so its known starting contents have to arrive by
    // a copy as well.
    ComPtr<ID3D12Resource> empty = uploadBuffer(zeros.data(), bytes);
    ComPtr<ID3D12Resource> local =
        committed(D3D12_HEAP_TYPE_DEFAULT, CD3DX12_RESOURCE_DESC::Buffer(bytes), D3D12_RESOURCE_STATE_COPY_DEST);
    ComPtr<ID3D12Resource> readback =
        committed(D3D12_HEAP_TYPE_READBACK, CD3DX12_RESOURCE_DESC::Buffer(bytes), D3D12_RESOURCE_STATE_COPY_DEST);
    ASSERT_TRUE(source && empty && local && readback);
    // The regions cover the start of the buffer, different offsets on the two sides, an odd offset
    // with a length of 3, and one that ends exactly at byte 2048. They don't overlap at the
    // destination, so their order within the list does not matter.
    struct Region {
        UINT64 destination, source, bytes;
    } regions[] = {{0, 0, 256}, {512, 300, 100}, {1001, 7, 3}, {2000, 2000, 48}};
    // The zeros go first, in a submission of their own: copies in one list that write the same bytes
    // are not ordered.
    list->CopyBufferRegion(local.Get(), 0, empty.Get(), 0, bytes);
    execute();
    for (const Region& r : regions)
        list->CopyBufferRegion(local.Get(), r.destination, source.Get(), r.source, r.bytes);
    // Besides changing the state, the barrier makes the region copies finish before the next copy
    // reads the buffer they wrote.
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        local.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    list->CopyBufferRegion(readback.Get(), 0, local.Get(), 0, bytes);
    execute();

    // Repeats the copies on the CPU over zeros, so the comparison also covers the bytes between
    // the regions, where a copy that wrote too much would show.
    std::vector<uint8_t> expected = zeros;
    for (const Region& r : regions)
        std::memcpy(&expected[r.destination], &pattern[r.source], r.bytes);
    void* mapped = nullptr;
    const CD3DX12_RANGE everything(0, bytes);
    ASSERT_EQ(readback->Map(0, &everything, &mapped), S_OK);
    // Copied out before Unmap, because the mapped pointer may not be used after it.
    const std::vector<uint8_t> read(static_cast<const uint8_t*>(mapped), static_cast<const uint8_t*>(mapped) + bytes);
    const CD3DX12_RANGE noWrite(0, 0);
    readback->Unmap(0, &noWrite);
    // ASSERT stops at the first wrong byte; a misplaced region would otherwise print hundreds of
    // failures.
    for (UINT64 i = 0; i < bytes; ++i)
        ASSERT_EQ(read[i], expected[i]) << "byte " << i;
}

// A program may let go of a resource once its copy is recorded: the work still reads it, and a child
// the program still holds keeps a device it let go of, which answers again through GetDevice.
TEST_F(D3D12ConformanceCopies, RecordedWorkAndChildrenKeepWhatTheProgramReleased) {
    constexpr UINT64 bytes = 256;
    std::vector<uint8_t> pattern(bytes);
    // Each byte value from 255 down to 0 occurs once, so neither leftover zeros nor a shifted copy
    // would match.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(255 - i);
    ComPtr<ID3D12Resource> source = uploadBuffer(pattern.data(), bytes);
    ComPtr<ID3D12Resource> readback =
        committed(D3D12_HEAP_TYPE_READBACK, CD3DX12_RESOURCE_DESC::Buffer(bytes), D3D12_RESOURCE_STATE_COPY_DEST);
    ASSERT_TRUE(source && readback);
    list->CopyBufferRegion(readback.Get(), 0, source.Get(), 0, bytes);
    // Reset returns the count that remains. Zero shows that recording the copy added nothing to
    // the count the program sees, although the buffer has to stay readable until the list has run.
    EXPECT_EQ(source.Reset(), 0u) << "the program held the last public reference";
    // Kept for comparing addresses and not dereferenced, since the program holds no reference
    // behind it.
    ID3D12Device* raw = device.Get();
    EXPECT_EQ(device.Reset(), 0u); // the queue, list, fence and resource still hold it
    // Works without the fixture's device pointer, as it goes through the list, queue, allocator
    // and fence alone.
    execute();

    void* mapped = nullptr;
    const CD3DX12_RANGE everything(0, bytes);
    ASSERT_EQ(readback->Map(0, &everything, &mapped), S_OK);
    EXPECT_EQ(std::memcmp(mapped, pattern.data(), bytes), 0) << "the released buffer's bytes did not arrive";
    readback->Unmap(0, nullptr);

    // Fills the fixture's own member again. The same address shows that the object lived on and
    // was not replaced, and the query after it shows that it still answers.
    ASSERT_EQ(readback->GetDevice(IID_PPV_ARGS(&device)), S_OK);
    EXPECT_EQ(device.Get(), raw);
    D3D12_FEATURE_DATA_D3D12_OPTIONS options = {};
    EXPECT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof options), S_OK);
}

// A creation that fails leaves a null where the object would have gone, as COM's rules ask.
TEST_F(D3D12ConformanceCopies, FailedCreationsLeaveNullOutPointers) {
    // A made-up address that is never dereferenced. Starting from null, a call that left its
    // output untouched would look correct; starting from this, it fails the check.
    auto* poison = reinterpret_cast<ID3D12Resource*>(uintptr_t(0x1234));
    ID3D12Resource* resource = poison;
    const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_DEFAULT);
    // A texture can't be 0 wide, so creation has to refuse the description.
    const D3D12_RESOURCE_DESC zeroWide = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 0, 4);
    EXPECT_TRUE(FAILED(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &zeroWide,
                                                       D3D12_RESOURCE_STATE_COMMON, nullptr, IID_PPV_ARGS(&resource))));
    EXPECT_EQ(resource, nullptr);
    auto* signaturePoison = reinterpret_cast<ID3D12RootSignature*>(uintptr_t(0x1234));
    ID3D12RootSignature* signature = signaturePoison;
    // Sixteen readable bytes that are no serialised root signature: the size given is honest, and
    // the contents have to be rejected.
    const uint32_t notABlob[4] = {1, 2, 3, 4};
    EXPECT_TRUE(FAILED(device->CreateRootSignature(0, notABlob, sizeof notABlob, IID_PPV_ARGS(&signature))));
    EXPECT_EQ(signature, nullptr);
    ID3D12Fence* wrongInterface = nullptr;
    // The list type is a valid one, so what must fail is the interface: an allocator does not
    // answer as a fence.
    EXPECT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, __uuidof(ID3D12Fence),
                                             reinterpret_cast<void**>(&wrongInterface)),
              E_NOINTERFACE);
    EXPECT_EQ(wrongInterface, nullptr);
}

// The pitch is padded but the last row is not. For 100 by 30, level 0 takes 30 * 512 = 15360
// bytes, already a multiple of 512, so level 1 starts there; its 14 full pitches and a last row of
// 200 bytes end at 19144. The total leaves out the base offset, so starting at 1024 moves the
// offsets but not the total. A buffer counts as a single row.
TEST_F(D3D12ConformanceCopies, CopyableFootprintsOfABufferAndATexture) {
    struct Subresource {
        UINT64 offset;
        UINT width, height, rowPitch, rows;
        UINT64 rowBytes;
    };
    struct Case {
        const char* name;
        D3D12_RESOURCE_DESC desc;
        UINT64 baseOffset;
        std::vector<Subresource> expected;
        UINT64 totalBytes; // from the first subresource's offset
    } cases[] = {
        {"buffer of 1000 bytes", CD3DX12_RESOURCE_DESC::Buffer(1000), 0, {{0, 1000, 1, 1024, 1, 1000}}, 1000},
        // Rows of 400 and 200 bytes padded to 256-byte multiples; each level starts at a multiple of 512.
        {"100 by 30 RGBA8, two levels",
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 100, 30, 1, 2),
         0,
         {{0, 100, 30, 512, 30, 400}, {15360, 50, 15, 256, 15, 200}},
         15360 + 14 * 256 + 200},
        {"the same from offset 1024",
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 100, 30, 1, 2),
         1024,
         {{1024, 100, 30, 512, 30, 400}, {1024 + 15360, 50, 15, 256, 15, 200}},
         15360 + 14 * 256 + 200},
        {"7 by 3 R8, one level",
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8_UNORM, 7, 3, 1, 1),
         0,
         {{0, 7, 3, 256, 3, 7}},
         2 * 256 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UINT count = UINT(c.expected.size());
        // The call writes one entry per subresource into each of these arrays, so they are sized
        // to count. It works from the description alone, and no resource is created.
        std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(count);
        std::vector<UINT> rows(count);
        std::vector<UINT64> rowBytes(count);
        UINT64 total = 0;
        device->GetCopyableFootprints(&c.desc, 0, count, c.baseOffset, layouts.data(), rows.data(), rowBytes.data(),
                                      &total);
        for (UINT i = 0; i < count; ++i) {
            const Subresource& e = c.expected[i];
            EXPECT_EQ(layouts[i].Offset, e.offset) << i;
            EXPECT_EQ(layouts[i].Footprint.Format, c.desc.Format) << i;
            EXPECT_EQ(layouts[i].Footprint.Width, e.width) << i;
            EXPECT_EQ(layouts[i].Footprint.Height, e.height) << i;
            EXPECT_EQ(layouts[i].Footprint.Depth, 1u) << i;
            EXPECT_EQ(layouts[i].Footprint.RowPitch, e.rowPitch) << i;
            EXPECT_EQ(layouts[i].Footprint.RowPitch % D3D12_TEXTURE_DATA_PITCH_ALIGNMENT, 0u) << i;
            EXPECT_EQ(rows[i], e.rows) << i;
            EXPECT_EQ(rowBytes[i], e.rowBytes) << i;
        }
        EXPECT_EQ(total, c.totalBytes);
    }
}

using D3D12ConformanceFences = D3D12Conformance;

TEST_F(D3D12ConformanceFences, QueueSignalCompletesTheFenceAndSetsTheEvent) {
    EXPECT_EQ(fence->GetCompletedValue(), 0u);
    // Jumps straight to 3, since a fence may skip values. Storing it in fenceValue makes the wait
    // in TearDown signal 4, a value not reached yet.
    fenceValue = 3;
    ASSERT_EQ(queue->Signal(fence.Get(), fenceValue), S_OK);
    ASSERT_EQ(fence->SetEventOnCompletion(fenceValue, fenceEvent), S_OK);
    // Ten seconds instead of INFINITE, so that a fence which never completes fails the test and
    // does not hang it.
    EXPECT_EQ(WaitForSingleObject(fenceEvent, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(fence->GetCompletedValue(), fenceValue);
    // A value already reached sets the event at once.
    ASSERT_EQ(fence->SetEventOnCompletion(2, fenceEvent), S_OK);
    // A timeout of 0 only looks at the event. The earlier wait cleared it, so finding it set
    // proves that the second request did so.
    EXPECT_EQ(WaitForSingleObject(fenceEvent, 0), WAIT_OBJECT_0);
}

TEST_F(D3D12ConformanceFences, CpuSignalReachesEventsAndNullEventWaitsBlockUntilIt) {
    ASSERT_EQ(fence->SetEventOnCompletion(1, fenceEvent), S_OK);
    // Nothing has signalled yet, so a short wait has to run out. This catches an event that is set
    // as soon as it is registered.
    EXPECT_EQ(WaitForSingleObject(fenceEvent, 20), WAIT_TIMEOUT);
    ASSERT_EQ(fence->Signal(1), S_OK);
    EXPECT_EQ(fence->GetCompletedValue(), 1u);
    EXPECT_EQ(WaitForSingleObject(fenceEvent, 10000), WAIT_OBJECT_0);
    // A null event: SetEventOnCompletion itself waits, here for a signal from another thread.
    std::thread signaller([this] {
        // The delay gives the main thread time to enter the blocking call. If it arrives late, the
        // value is already there and the test still passes, so a slow machine causes no false
        // failure.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fence->Signal(2);
    });
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that was not joined,
    // which ends the process.
    EXPECT_EQ(fence->SetEventOnCompletion(2, nullptr), S_OK);
    EXPECT_EQ(fence->GetCompletedValue(), 2u) << "returned before the value was reached";
    signaller.join();
    // Brings the fixture's counter level with the fence. Left at 0, TearDown would signal 1, which
    // the fence has already passed, and its wait would return without waiting.
    fenceValue = 2;
}

// Work submitted after a queue's Wait runs only once the fence waited for reaches the value.
TEST_F(D3D12ConformanceFences, QueueWaitHoldsBackLaterWorkUntilTheFenceIsSignalled) {
    // A fence of its own, which the CPU signals below. The fixture's fence is left to report when
    // the queue has got past the gate.
    ComPtr<ID3D12Fence> gate;
    ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&gate)), S_OK);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ComPtr<ID3D12Resource> source = uploadBuffer(bytes, sizeof bytes);
    ComPtr<ID3D12Resource> readback =
        committed(D3D12_HEAP_TYPE_READBACK, CD3DX12_RESOURCE_DESC::Buffer(256), D3D12_RESOURCE_STATE_COPY_DEST);
    list->CopyBufferRegion(readback.Get(), 0, source.Get(), 0, sizeof bytes);
    // Closed and submitted by hand, because execute() would wait for work that can't start until
    // this thread opens the gate. The list stays closed afterwards, as nothing more is recorded.
    ASSERT_EQ(list->Close(), S_OK);
    // Nothing between the Wait and the gate's signal may end the test: the queue would never drain.
    EXPECT_EQ(queue->Wait(gate.Get(), 1), S_OK);
    ID3D12CommandList* lists[] = {list.Get()};
    queue->ExecuteCommandLists(1, lists);
    // This signal is queued behind the held list, so the value shows both that the queue has
    // stopped at its Wait and, later, that the copy has finished.
    const UINT64 done = ++fenceValue;
    EXPECT_EQ(queue->Signal(fence.Get(), done), S_OK);
    EXPECT_EQ(fence->SetEventOnCompletion(done, fenceEvent), S_OK);
    // The timeout is the expected result, so the test spends these 200 ms each time it passes. A
    // queue that ignored the Wait would finish such a small copy well within them.
    EXPECT_EQ(WaitForSingleObject(fenceEvent, 200), WAIT_TIMEOUT) << "the queue went past its Wait";
    EXPECT_EQ(fence->GetCompletedValue(), 0u);
    ASSERT_EQ(gate->Signal(1), S_OK);
    ASSERT_EQ(WaitForSingleObject(fenceEvent, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(fence->GetCompletedValue(), done);
    uint8_t* mapped = nullptr;
    ASSERT_EQ(readback->Map(0, nullptr, reinterpret_cast<void**>(&mapped)), S_OK);
    EXPECT_EQ(std::memcmp(mapped, bytes, sizeof bytes), 0) << "the copy after the Wait did not run";
    readback->Unmap(0, nullptr);
}

// ---- Queries and objects ----

using D3D12ConformanceQueries = D3D12Conformance;

TEST_F(D3D12ConformanceQueries, FeatureSupportAnswersOptionsLevelsAndFormats) {
    D3D12_FEATURE_DATA_D3D12_OPTIONS options = {};
    ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof options), S_OK);
    // Tiers differ between devices, so only the lowest one is demanded.
    EXPECT_GE(options.ResourceBindingTier, D3D12_RESOURCE_BINDING_TIER_1);
    EXPECT_GE(options.ResourceHeapTier, D3D12_RESOURCE_HEAP_TIER_1);
    EXPECT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof options - 4), E_INVALIDARG)
        << "a size that is not the structure's";

    // The highest of the levels asked for that the device has; a device always has 11_0.
    const D3D_FEATURE_LEVEL asked[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_12_0,
                                       D3D_FEATURE_LEVEL_12_1};
    struct Case {
        const char* name;
        UINT count;
    } levelCases[] = {{"11_0 alone", 1}, {"11_0 to 12_1", 4}};
    for (const Case& c : levelCases) {
        D3D12_FEATURE_DATA_FEATURE_LEVELS levels = {c.count, asked, D3D_FEATURE_LEVEL(0)};
        ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_FEATURE_LEVELS, &levels, sizeof levels), S_OK) << c.name;
        EXPECT_GE(levels.MaxSupportedFeatureLevel, D3D_FEATURE_LEVEL_11_0) << c.name;
        EXPECT_LE(levels.MaxSupportedFeatureLevel, asked[c.count - 1]) << c.name;
    }

    struct FormatCase {
        DXGI_FORMAT format;
        // An int because combining values of an unscoped enum with | yields an integer unless an
        // operator is defined for it. The check below asks for these bits and lets the device
        // report more.
        int needed; // D3D12_FORMAT_SUPPORT1 bits
    } formatCases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM,
         D3D12_FORMAT_SUPPORT1_TEXTURE2D | D3D12_FORMAT_SUPPORT1_RENDER_TARGET | D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE},
        {DXGI_FORMAT_D32_FLOAT, D3D12_FORMAT_SUPPORT1_TEXTURE2D | D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL},
        {DXGI_FORMAT_R32G32B32_FLOAT, D3D12_FORMAT_SUPPORT1_IA_VERTEX_BUFFER},
        {DXGI_FORMAT_R32_UINT, D3D12_FORMAT_SUPPORT1_IA_INDEX_BUFFER},
    };
    for (const FormatCase& c : formatCases) {
        D3D12_FEATURE_DATA_FORMAT_SUPPORT support = {c.format, D3D12_FORMAT_SUPPORT1_NONE, D3D12_FORMAT_SUPPORT2_NONE};
        ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support, sizeof support), S_OK)
            << "format " << c.format;
        EXPECT_EQ(support.Format, c.format);
        EXPECT_EQ(support.Support1 & c.needed, c.needed) << "format " << c.format << ": " << support.Support1;
    }
}

TEST_F(D3D12ConformanceQueries, ResourceAnswersItsBaseInterfacesAsOneObject) {
    ComPtr<ID3D12Resource> resource =
        committed(D3D12_HEAP_TYPE_UPLOAD, CD3DX12_RESOURCE_DESC::Buffer(256), D3D12_RESOURCE_STATE_GENERIC_READ);
    ASSERT_NE(resource.Get(), nullptr);
    ComPtr<IUnknown> identity;
    // COM requires a query for IUnknown to give the same pointer each time, whichever interface it
    // starts from. This one is the reference for the comparisons below.
    ASSERT_EQ(resource.As(&identity), S_OK);
    struct Case {
        const char* name;
        IID iid;
        HRESULT expected;
    } cases[] = {
        {"ID3D12Resource", __uuidof(ID3D12Resource), S_OK},
        {"ID3D12Pageable", __uuidof(ID3D12Pageable), S_OK},
        {"ID3D12DeviceChild", __uuidof(ID3D12DeviceChild), S_OK},
        {"ID3D12Object", __uuidof(ID3D12Object), S_OK},
        {"IUnknown", __uuidof(IUnknown), S_OK},
        {"ID3D12Device", __uuidof(ID3D12Device), E_NOINTERFACE},
        {"ID3D12Heap", __uuidof(ID3D12Heap), E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value that is never dereferenced, so a refused query has to write
        // the null itself.
        void* answer = reinterpret_cast<void*>(uintptr_t(1));
        EXPECT_EQ(resource->QueryInterface(c.iid, &answer), c.expected) << c.name;
        if (c.expected != S_OK) {
            EXPECT_EQ(answer, nullptr) << c.name;
            continue;
        }
        // Every interface of the object leads back to the same IUnknown.
        ComPtr<IUnknown> asked;
        // QueryInterface has already added a reference for the caller. Attach takes it over
        // without adding another, so leaving the scope releases it exactly once.
        asked.Attach(static_cast<IUnknown*>(answer));
        ComPtr<IUnknown> itsIdentity;
        ASSERT_EQ(asked.As(&itsIdentity), S_OK) << c.name;
        EXPECT_EQ(itsIdentity.Get(), identity.Get()) << c.name;
    }
}

TEST_F(D3D12ConformanceQueries, ChildrenGiveTheirDeviceAndKeepNamesAndPrivateData) {
    ComPtr<ID3D12Resource> resource =
        committed(D3D12_HEAP_TYPE_UPLOAD, CD3DX12_RESOURCE_DESC::Buffer(256), D3D12_RESOURCE_STATE_GENERIC_READ);
    ASSERT_NE(resource.Get(), nullptr);
    ComPtr<ID3D12Device> parent;
    ASSERT_EQ(resource->GetDevice(IID_PPV_ARGS(&parent)), S_OK);
    EXPECT_EQ(parent.Get(), device.Get());
    ComPtr<ID3D12Device> ofQueue;
    ASSERT_EQ(queue->GetDevice(IID_PPV_ARGS(&ofQueue)), S_OK);
    EXPECT_EQ(ofQueue.Get(), device.Get());

    // SetName keeps the name, with its terminator, where debugging tools read it.
    const wchar_t* name = L"conformance buffer";
    ASSERT_EQ(resource->SetName(name), S_OK);
    // With a null buffer the first call only reports the size. The name has 18 characters, so 19
    // with the terminator are expected, multiplied by the size of wchar_t.
    UINT bytes = 0;
    ASSERT_EQ(resource->GetPrivateData(WKPDID_D3DDebugObjectNameW, &bytes, nullptr), S_OK);
    EXPECT_EQ(bytes, (std::wcslen(name) + 1) * sizeof(wchar_t));
    // One element more than the data needs, set to zero, so the string comparison ends inside the
    // vector even if the stored name lacked its terminator.
    std::vector<wchar_t> kept(bytes / sizeof(wchar_t) + 1, 0);
    ASSERT_EQ(resource->GetPrivateData(WKPDID_D3DDebugObjectNameW, &bytes, kept.data()), S_OK);
    EXPECT_STREQ(kept.data(), name);

    // Data of the program's own, under a GUID of its own.
    const GUID mine = {0x6c1a4e2b, 0x90d3, 0x4f5e, {0x8a, 0x11, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x70}};
    const uint64_t value = 0x0123456789abcdefull;
    ASSERT_EQ(device->SetPrivateData(mine, sizeof value, &value), S_OK);
    uint64_t read = 0;
    // Goes in as the room available and comes out as the bytes stored, which is why it is set
    // again before the last call.
    UINT size = sizeof read;
    ASSERT_EQ(device->GetPrivateData(mine, &size, &read), S_OK);
    EXPECT_EQ(size, sizeof value);
    EXPECT_EQ(read, value);
    size = sizeof read;
    // The resource already holds its name under another GUID, so the lookup has to tell keys apart
    // and can't simply find an empty store.
    const GUID unknown = {0x6c1a4e2b, 0x90d3, 0x4f5e, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_TRUE(FAILED(resource->GetPrivateData(unknown, &size, &read))) << "data that was never set";
}

// A method the layer does not offer says so on stderr and fails the way a program can see: an
// HRESULT method returns E_NOTIMPL, a recorded command fails the list's Close. Each method is named
// once per process, and each test runs in a process of its own.
TEST_F(D3D12ConformanceQueries, MethodsOutsideTheLayerReportThemselvesAndFailCleanly) {
    // Each case needs a method of its own: a second case with the same one would find nothing on
    // stderr, as it would have been named already.
    struct Case {
        const char* method;
        bool recorded; // a command: the list's Close fails; else the call returns E_NOTIMPL
        std::function<HRESULT()> call;
    } cases[] = {
        {"ID3D12GraphicsCommandList::Dispatch", true,
         [&] {
             // Dispatch returns nothing, so the error can reach the program only through Close,
             // whose result stands for the whole case.
             list->Dispatch(1, 1, 1);
             return list->Close();
         }},
        {"ID3D12GraphicsCommandList::SetGraphicsRoot32BitConstant", true,
         [&] {
             list->SetGraphicsRoot32BitConstant(0, 7, 0);
             return list->Close();
         }},
        {"ID3D12Device::CreateComputePipelineState", false,
         [&] {
             const D3D12_COMPUTE_PIPELINE_STATE_DESC desc = {};
             // Not null on entry and never dereferenced, so the check after the call shows that
             // the method cleared it.
             ID3D12PipelineState* state = reinterpret_cast<ID3D12PipelineState*>(uintptr_t(1));
             const HRESULT hr = device->CreateComputePipelineState(&desc, IID_PPV_ARGS(&state));
             EXPECT_EQ(state, nullptr);
             return hr;
         }},
        {"ID3D12Device::CreateQueryHeap", false,
         [&] {
             // Occlusion and pipeline-statistics heaps are offered; timestamps are not.
             const D3D12_QUERY_HEAP_DESC desc = {D3D12_QUERY_HEAP_TYPE_TIMESTAMP, 1, 0};
             ID3D12QueryHeap* heap = reinterpret_cast<ID3D12QueryHeap*>(uintptr_t(1));
             const HRESULT hr = device->CreateQueryHeap(&desc, IID_PPV_ARGS(&heap));
             EXPECT_EQ(heap, nullptr);
             return hr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Capturing begins just before the call and ends just after it, so the text examined
        // belongs to this case. Each start needs its matching GetCapturedStderr before the next
        // one.
        testing::internal::CaptureStderr();
        const HRESULT hr = c.call();
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.recorded)
            EXPECT_TRUE(FAILED(hr)) << "Close gave " << std::hex << hr;
        else
            EXPECT_EQ(hr, E_NOTIMPL) << std::hex << hr;
        EXPECT_NE(said.find(c.method), std::string::npos) << "stderr: " << said;
        if (c.recorded) {
            // The list starts again as any list whose Close failed.
            ASSERT_EQ(allocator->Reset(), S_OK);
            // No wait for the GPU is needed before these resets, because the list that failed to
            // close was never submitted. The cases that call the device leave the list open and
            // skip this.
            ASSERT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
        }
    }
    // Its ASSERT on Close shows that the refused commands left nothing behind in the list.
    execute(); // and records and runs as before
}

} // namespace
