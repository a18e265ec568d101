// D3DCompile, root signatures and pipeline states, and a textured quad drawn through all of them:
// constants through a constant-buffer view, a texture uploaded with UpdateSubresources, a sampler,
// vertex and index buffers on an upload heap; the pixels are read back and checked.
#include "engine/d3d12_on_vulkan/ShaderBlob.h"
#include "tests/d3d12/D3D12Fixture.h"

#include <wrl/client.h>

#include <cstring>
#include <iterator>
#include <string>

using Microsoft::WRL::ComPtr;

namespace {

// The vertex shader declares its inputs in another order than the input layout and the pixel shader
// its inputs in another order than the vertex shader's outputs: both are matched by semantic.
const char* quadShader = R"(
cbuffer Constants : register(b0) {
    float4x4 transform; // column-major floats, applied as mul(transform, v)
    float4 tint;
};
Texture2D picture : register(t0);
SamplerState pictureSampler : register(s0);

struct VertexIn {
    float2 uv : TEXCOORD;
    float3 normal : NORMAL;
    float3 position : POSITION;
    float3 color : COLOR;
};
struct VertexOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD;
    float3 color : COLOR;
};
struct PixelIn {
    float4 position : SV_Position;
    float3 color : COLOR;
    float2 uv : TEXCOORD;
};

VertexOut VSMain(VertexIn v) {
    VertexOut o;
    o.position = mul(transform, float4(v.position, 1.0));
    o.uv = v.uv;
    o.color = v.color;
    return o;
}

float4 PSMain(PixelIn p) : SV_Target {
    return picture.Sample(pictureSampler, p.uv) * tint * float4(p.color, 1.0);
}
)";

// Reads up to the terminating zero and ignores the blob's size, so it suits message blobs and not
// bytecode. A null blob, which is what a compile without messages may leave, gives an empty
// string.
std::string text(ID3DBlob* blob) {
    return blob ? std::string(static_cast<const char*>(blob->GetBufferPointer())) : std::string();
}

// Compiles with no macros, no include handler and no flags. The result is null when the compile
// fails, so callers check it before use; messages, when given, is overwritten either way.
ComPtr<ID3DBlob> compile(const char* source, const char* entry, const char* target, std::string* messages = nullptr) {
    ComPtr<ID3DBlob> code, errors;
    HRESULT hr =
        D3DCompile(source, std::strlen(source), "test shader", nullptr, nullptr, entry, target, 0, 0, &code, &errors);
    if (messages)
        *messages = text(errors.Get());
    // Success and a code blob must go together: a failure that still hands out code, or a success
    // without any, fails the calling test.
    EXPECT_EQ(SUCCEEDED(hr), code.Get() != nullptr);
    return code;
}

// The renderer's root signature: parameter 0 the constants (b0), then for each texture unit u of 6
// a texture table (t_u) and a sampler table (s_u).
D3D12_ROOT_SIGNATURE_DESC rendererRootSignature(D3D12_ROOT_PARAMETER (&parameters)[13],
                                                D3D12_DESCRIPTOR_RANGE (&ranges)[13]) {
    // Parameter 0 is the constants; after it odd indices are textures and even ones samplers. For
    // unit 2 that is i = 5 and 6: (5 - 1) / 2 and (6 - 1) / 2 both give register 2, so t2 and s2.
    for (UINT i = 0; i < 13; ++i) {
        D3D12_DESCRIPTOR_RANGE_TYPE type = i == 0       ? D3D12_DESCRIPTOR_RANGE_TYPE_CBV
                                           : i % 2 == 1 ? D3D12_DESCRIPTOR_RANGE_TYPE_SRV
                                                        : D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
        UINT reg = i == 0 ? 0 : (i - 1) / 2;
        ranges[i] = {type, 1, reg, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND};
        parameters[i].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        // The parameter keeps a pointer into ranges, and the returned description one into
        // parameters. That is why the caller supplies both arrays: they must live until the
        // description has been serialised.
        parameters[i].DescriptorTable = {1, &ranges[i]};
        // Both stages read b0, the vertex shader for transform and the pixel shader for tint.
        // Textures and samplers are sampled in the pixel shader alone.
        parameters[i].ShaderVisibility = i == 0 ? D3D12_SHADER_VISIBILITY_ALL : D3D12_SHADER_VISIBILITY_PIXEL;
    }
    // Direct3D 12 requires this flag of a root signature whose pipelines take vertices through an
    // input layout, as makePipeline's do.
    return {13, parameters, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
}

} // namespace

// Runs good and bad sources through compile() and checks the outcome together with a fragment of
// the messages. The bad ones differ in kind: an unknown name, an entry point the source lacks, a
// target of an unsupported stage and no source at all.
TEST(D3D12ShaderCompiler, CompilesOrReturnsTheCompilersMessages) {
    struct Case {
        const char* name;
        const char* source;
        const char* entry;
        const char* target;
        bool compiles;
        const char* inMessages;
    } cases[] = {
        {"vertex stage", quadShader, "VSMain", "vs_5_0", true, ""},
        {"pixel stage", quadShader, "PSMain", "ps_5_0", true, ""},
        {"syntax error", "float4 PSMain() : SV_Target { return nope; }", "PSMain", "ps_5_0", false, "nope"},
        {"missing entry point", quadShader, "Main", "ps_5_0", false, "Entry point"},
        {"compute target", quadShader, "VSMain", "cs_5_0", false, "cs_5_0"},
        {"empty source", "", "VSMain", "vs_5_0", false, ""},
    };
    for (const Case& c : cases) {
        std::string messages;
        ComPtr<ID3DBlob> code = compile(c.source, c.entry, c.target, &messages);
        EXPECT_EQ(code.Get() != nullptr, c.compiles) << c.name << ": " << messages;
        // Searching for an empty string succeeds at position 0, so the cases with an empty
        // fragment accept whatever messages came, including none.
        EXPECT_NE(messages.find(c.inMessages), std::string::npos) << c.name << ": " << messages;
    }
}

TEST(D3D12ShaderCompiler, DefinesReachThePreprocessor) {
    const char* source = "float4 PSMain() : SV_Target { return COLOR_VALUE; }";
    // The array ends at the pair of null pointers; there is no count. COLOR_VALUE is declared
    // nowhere in the source, so the compile can succeed only if the macro was substituted.
    D3D_SHADER_MACRO defines[] = {{"COLOR_VALUE", "float4(1, 0, 0, 1)"}, {nullptr, nullptr}};
    ComPtr<ID3DBlob> code, errors;
    EXPECT_EQ(
        D3DCompile(source, std::strlen(source), "defines", defines, nullptr, "PSMain", "ps_5_0", 0, 0, &code, &errors),
        S_OK)
        << text(errors.Get());
}

using D3D12RootSignatures = D3D12Test;

// Serialises the 13-table signature, creates a root signature from the blob and then offers
// damaged copies of the same bytes. The intact blob has to pass first, so that a later refusal can
// be put down to the damage.
TEST_F(D3D12RootSignatures, SerialisedSignatureIsReadBackAndBrokenBlobsAreRefused) {
    D3D12_ROOT_PARAMETER parameters[13];
    D3D12_DESCRIPTOR_RANGE ranges[13];
    D3D12_ROOT_SIGNATURE_DESC desc = rendererRootSignature(parameters, ranges);
    ComPtr<ID3DBlob> blob, errors;
    ASSERT_EQ(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors), S_OK);
    EXPECT_EQ(errors.Get(), nullptr);
    ComPtr<ID3D12RootSignature> signature;
    ASSERT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(&signature)),
              S_OK);

    std::vector<uint8_t> bytes(static_cast<uint8_t*>(blob->GetBufferPointer()),
                               static_cast<uint8_t*>(blob->GetBufferPointer()) + blob->GetBufferSize());
    // Three kinds of damage: four bytes missing at the end, four zero bytes too many, and a
    // changed first byte. The first two leave the start intact, so they are caught only if the
    // size is checked in both directions.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 4);
    std::vector<uint8_t> longer = bytes;
    longer.insert(longer.end(), 4, 0);
    std::vector<uint8_t> wrongMagic = bytes;
    wrongMagic[0] ^= 0xFF;
    for (const std::vector<uint8_t>* broken : {&truncated, &longer, &wrongMagic}) {
        ID3D12RootSignature* refused = nullptr;
        EXPECT_EQ(device->CreateRootSignature(0, broken->data(), broken->size(), IID_PPV_ARGS(&refused)), E_INVALIDARG);
        EXPECT_EQ(refused, nullptr);
    }
}

// Each case is a single table with a single range, so the range alone can be the reason for the
// refusal. The fields are type, descriptor count, first register, register space and table offset;
// the second case asks for register 16 and the third for a UAV range.
TEST(D3D12RootSignatureSerialisation, UnsupportedDescriptionsExplainThemselves) {
    struct Case {
        const char* name;
        D3D12_DESCRIPTOR_RANGE range;
        const char* inMessage;
    } cases[] = {
        {"register space 1", {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 1, 0}, "space"},
        {"register 16", {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 16, 0, 0}, "registers"},
        {"unordered access", {D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0, 0, 0}, "only"},
    };
    for (const Case& c : cases) {
        D3D12_ROOT_PARAMETER parameter = {};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameter.DescriptorTable = {1, &c.range};
        D3D12_ROOT_SIGNATURE_DESC desc = {1, &parameter, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_NONE};
        ComPtr<ID3DBlob> blob, errors;
        EXPECT_TRUE(FAILED(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors))) << c.name;
        EXPECT_EQ(blob.Get(), nullptr);
        // A caller learns the reason from the error blob alone, since the HRESULT is only required
        // to be a failure. The fragment ties the message to the case without fixing its wording.
        EXPECT_NE(text(errors.Get()).find(c.inMessage), std::string::npos) << c.name << ": " << text(errors.Get());
    }
}

// One interleaved stream. Appending puts position at byte 0, uv at 12, colour at 20 and normal at
// 32, for a stride of 44, which is the order and size quad() writes. NORMAL is last so that
// passing a count of 3 leaves out just that element.
static const D3D12_INPUT_ELEMENT_DESC layout0[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
};

// Draws quads into a 64 by 64 target with a depth buffer, as the renderer does: one texture and
// sampler, and two 256-byte constant slots of one upload buffer, each with its own view.
class D3D12Drawing : public D3D12Test {
public:
    // Side of the square target, depth buffer, viewport and scissor. The probe coordinates in the
    // tests are written for 64.
    static constexpr UINT size = 64;
    ComPtr<ID3D12RootSignature> rootSignature;
    ComPtr<ID3DBlob> vs, ps;
    // References that TearDown releases once the GPU is idle. Objects held by the ComPtr members
    // are not in here.
    std::vector<IUnknown*> owned;
    ID3D12Resource* target = nullptr;
    ID3D12DescriptorHeap* rtvHeap = nullptr;
    ID3D12DescriptorHeap* dsvHeap = nullptr;
    ID3D12DescriptorHeap* views = nullptr; // constant slots 0 and 1, then the texture
    ID3D12DescriptorHeap* samplers = nullptr;
    ID3D12Resource* constants = nullptr; // the two 256-byte slots
    // Distance in bytes between neighbouring descriptors in views. It comes from the device and is
    // set in prepareScene, before any handle into that heap is offset.
    UINT viewSize = 0;

    // Takes over the caller's reference and returns the same pointer, so a creation call can be
    // wrapped in it. What is passed here must not be released by the test as well.
    template <class T> T* own(T* object) {
        owned.push_back(object);
        return object;
    }

    void SetUp() override {
        D3D12Test::SetUp();
        // These arrays are needed only until the description is serialised. The root signature is
        // then made from the blob, so they can be locals.
        D3D12_ROOT_PARAMETER parameters[13];
        D3D12_DESCRIPTOR_RANGE ranges[13];
        D3D12_ROOT_SIGNATURE_DESC desc = rendererRootSignature(parameters, ranges);
        ComPtr<ID3DBlob> blob;
        ASSERT_EQ(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, nullptr), S_OK);
        ASSERT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                              IID_PPV_ARGS(&rootSignature)),
                  S_OK);
        vs = compile(quadShader, "VSMain", "vs_5_0");
        ps = compile(quadShader, "PSMain", "ps_5_0");
        ASSERT_TRUE(vs && ps);
    }

    void TearDown() override {
        // Lists already submitted may still use the owned objects, so the wait comes before any
        // release. Queue or fence is null when the base SetUp stopped early.
        if (queue && fence)
            waitForGpu();
        for (IUnknown* o : owned)
            o->Release();
        // As members, these would otherwise be released only when the fixture is destroyed, after
        // the base TearDown has released the device and compared the validation message count.
        rootSignature.Reset();
        vs.Reset();
        ps.Reset();
        D3D12Test::TearDown();
    }

    // The renderer's pipeline: alpha blending, back faces culled (front faces counter-clockwise),
    // depth test less-or-equal when asked.
    HRESULT makePipeline(const D3D12_INPUT_ELEMENT_DESC* elements, UINT count, BOOL depthTest,
                         ID3D12PipelineState** out) {
        // Zeroing the description leaves the fields not set below at zero, among them the unused
        // shader stages, stream output and the node mask. The shaders come from the members vs and
        // ps as they are at the time of the call.
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
        desc.pRootSignature = rootSignature.Get();
        desc.VS = {vs->GetBufferPointer(), vs->GetBufferSize()};
        desc.PS = {ps->GetBufferPointer(), ps->GetBufferSize()};
        // All eight target slots get the same state though one is in use. Colour becomes source *
        // alpha + destination * (1 - alpha), while alpha is taken from the source, so an opaque
        // quad simply replaces what lies below it.
        for (D3D12_RENDER_TARGET_BLEND_DESC& b : desc.BlendState.RenderTarget)
            b = {TRUE,
                 FALSE,
                 D3D12_BLEND_SRC_ALPHA,
                 D3D12_BLEND_INV_SRC_ALPHA,
                 D3D12_BLEND_OP_ADD,
                 D3D12_BLEND_ONE,
                 D3D12_BLEND_ZERO,
                 D3D12_BLEND_OP_ADD,
                 D3D12_LOGIC_OP_NOOP,
                 D3D12_COLOR_WRITE_ENABLE_ALL};
        // Every sample bit is set; the zero left by the initialisation would mask out all samples
        // and nothing would be drawn.
        desc.SampleMask = UINT(-1);
        // The first TRUE makes counter-clockwise triangles the front faces, which is how quad()
        // and quadIndices() wind them. With FALSE there, back-face culling would drop the quads.
        // The second TRUE is depth clipping.
        desc.RasterizerState = {D3D12_FILL_MODE_SOLID,
                                D3D12_CULL_MODE_BACK,
                                TRUE,
                                0,
                                0.0f,
                                0.0f,
                                TRUE,
                                FALSE,
                                FALSE,
                                0,
                                D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF};
        D3D12_DEPTH_STENCILOP_DESC keep = {D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP,
                                           D3D12_COMPARISON_FUNC_ALWAYS};
        // With depthTest FALSE neither the comparison nor the depth write takes place, whatever
        // the write mask says. Stencil is off, so the keep operations only fill the description
        // with valid values.
        desc.DepthStencilState = {depthTest,
                                  D3D12_DEPTH_WRITE_MASK_ALL,
                                  D3D12_COMPARISON_FUNC_LESS_EQUAL,
                                  FALSE,
                                  D3D12_DEFAULT_STENCIL_READ_MASK,
                                  D3D12_DEFAULT_STENCIL_WRITE_MASK,
                                  keep,
                                  keep};
        desc.InputLayout = {elements, count};
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        // The formats and the sample count must agree with the target and depth buffer that
        // prepareScene binds views of.
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.DSVFormat = DXGI_FORMAT_D32_FLOAT;
        desc.SampleDesc = {1, 0};
        return device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(out));
    }

    // Makes a new state object on each call and keeps it until TearDown, so a loop over cases may
    // call it freely while earlier lists still refer to older states.
    ID3D12PipelineState* pipeline(BOOL depthTest) {
        ID3D12PipelineState* state = nullptr;
        EXPECT_EQ(makePipeline(layout0, 4, depthTest, &state), S_OK);
        return own(state);
    }

    ID3D12DescriptorHeap* heap(D3D12_DESCRIPTOR_HEAP_TYPE type, UINT count, D3D12_DESCRIPTOR_HEAP_FLAGS flags) {
        D3D12_DESCRIPTOR_HEAP_DESC desc = {type, count, flags, 0};
        ID3D12DescriptorHeap* h = nullptr;
        EXPECT_EQ(device->CreateDescriptorHeap(&desc, IID_PPV_ARGS(&h)), S_OK);
        return own(h);
    }

    void upload(ID3D12Resource* resource, const void* data, size_t bytes) {
        void* mapped = nullptr;
        // An empty read range says the CPU will not read the memory, only write it. The null range
        // at Unmap says that any part of the resource may have been written.
        D3D12_RANGE nothing = {0, 0};
        ASSERT_EQ(resource->Map(0, &nothing, &mapped), S_OK);
        std::memcpy(mapped, data, bytes);
        resource->Unmap(0, nullptr);
    }

    // Target, depth buffer, views, the two constant slots (transform, tint) and the texture.
    // The target is a texture of our own unless one is given (in the render-target state).
    void prepareScene(const uint8_t* texels, UINT width, UINT height, const float transform[16],
                      const float tints[2][4], ID3D12Resource* givenTarget = nullptr) {
        // A given target stays the caller's: it is not put into owned, so the caller releases it.
        // It has to be 64 by 64 RGBA8 to match the pipeline and the probes.
        target = givenTarget
                     ? givenTarget
                     : own(texture(size, size, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
                                   D3D12_RESOURCE_STATE_RENDER_TARGET));
        // A mip count of 0 asks for the full chain, seven levels from 64 down to 1. The view below
        // leaves its mip slice at 0, so depth is tested and written in the largest level.
        ID3D12Resource* depth = own(texture(size, size, 0, DXGI_FORMAT_D32_FLOAT,
                                            D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL, D3D12_RESOURCE_STATE_DEPTH_WRITE));
        rtvHeap = heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE);
        dsvHeap = heap(D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE);
        // Heaps that SetDescriptorHeaps binds must be shader-visible. The render-target and depth
        // heaps are read through CPU handles when a command is recorded and need no such flag.
        views = heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 3, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE);
        samplers = heap(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 1, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE);
        viewSize = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        device->CreateRenderTargetView(target, nullptr, rtvHeap->GetCPUDescriptorHandleForHeapStart());
        D3D12_DEPTH_STENCIL_VIEW_DESC dsv = {};
        dsv.Format = DXGI_FORMAT_D32_FLOAT;
        dsv.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
        device->CreateDepthStencilView(depth, &dsv, dsvHeap->GetCPUDescriptorHandleForHeapStart());

        // Constant-buffer views need addresses and sizes that are multiples of 256, so each slot
        // takes 256 bytes though it holds only 80.
        constants = own(buffer(D3D12_HEAP_TYPE_UPLOAD, 512, D3D12_RESOURCE_STATE_GENERIC_READ));
        for (UINT slot = 0; slot < 2; ++slot) {
            // Laid out as the shader's cbuffer: 16 floats of transform, then 4 of tint. Both slots
            // share the transform and differ in tint, so the slot a draw used can be told from its
            // colour.
            float values[20];
            std::memcpy(values, transform, 64);
            std::memcpy(values + 16, tints[slot], 16);
            void* mapped = nullptr;
            ASSERT_EQ(constants->Map(0, nullptr, &mapped), S_OK);
            std::memcpy(static_cast<uint8_t*>(mapped) + 256 * slot, values, sizeof values);
            constants->Unmap(0, nullptr);
            D3D12_CONSTANT_BUFFER_VIEW_DESC cbv = {constants->GetGPUVirtualAddress() + 256 * slot, 256};
            D3D12_CPU_DESCRIPTOR_HANDLE handle = views->GetCPUDescriptorHandleForHeapStart();
            // Slot 0 goes to descriptor 0 and slot 1 to descriptor 1, so draw() can turn a slot
            // number straight into a table start.
            handle.ptr += slot * viewSize;
            device->CreateConstantBufferView(&cbv, handle);
        }

        ID3D12Resource* picture = own(texture(width, height, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_FLAG_NONE,
                                              D3D12_RESOURCE_STATE_COPY_DEST));
        ID3D12Resource* staging = own(buffer(D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(picture, 0, 1),
                                             D3D12_RESOURCE_STATE_GENERIC_READ));
        // Source rows are tightly packed: a 2 by 2 texture has a row pitch of 8 and a slice pitch
        // of 16. UpdateSubresources spreads them to the padded rows of the staging buffer.
        D3D12_SUBRESOURCE_DATA data = {texels, LONG_PTR(width) * 4, LONG_PTR(width) * 4 * height};
        // The helper returns the number of bytes needed, or 0 when it could not do the upload. It
        // copies the texels into staging now but only records the copy to the texture, which
        // happens when the list runs.
        ASSERT_GT(UpdateSubresources(list, picture, staging, 0, 0, 1, &data), 0u);
        barrier(picture, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        D3D12_SHADER_RESOURCE_VIEW_DESC srv = {};
        srv.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        srv.Texture2D = {0, 1, 0, 0.0f};
        D3D12_CPU_DESCRIPTOR_HANDLE srvHandle = views->GetCPUDescriptorHandleForHeapStart();
        // Index 2, after the two constant views. beginFrame computes the same offset for the
        // texture table, so the two must change together.
        srvHandle.ptr += 2 * viewSize;
        device->CreateShaderResourceView(picture, &srv, srvHandle);
        // Point filtering with clamping keeps each texel a flat block of colour up to the quad's
        // edge, so a probe inside a block meets the texel's own value and no blend with its
        // neighbours.
        D3D12_SAMPLER_DESC sampler = {D3D12_FILTER_MIN_MAG_MIP_POINT,
                                      D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                                      D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                                      D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                                      0.0f,
                                      1,
                                      D3D12_COMPARISON_FUNC_NEVER,
                                      {0, 0, 0, 0},
                                      0.0f,
                                      D3D12_FLOAT32_MAX};
        device->CreateSampler(&sampler, samplers->GetCPUDescriptorHandleForHeapStart());
        // A barrier that the caller recorded beforehand for its own target runs here too, and the
        // list is open and empty again for beginFrame.
        execute(); // the uploads run first, as the renderer's upload list does
    }

    // Four vertices of layout 0 (position, uv, colour, normal: 11 floats) covering clip space at
    // depth z, counter-clockwise, in one vertex colour.
    D3D12_VERTEX_BUFFER_VIEW quad(float z, const float color[3]) {
        // Each row is x, y, u, v. Clip-space y points up and v points down, so the bottom corners
        // have v = 1 and the first row of texels lands at the top of the picture.
        const float corners[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
        float vertices[44];
        for (int i = 0; i < 4; ++i) {
            // Same order as layout0. With w = 1 and a transform that leaves z alone, z is the
            // depth that reaches the depth buffer.
            const float v[11] = {
                corners[i][0], corners[i][1], z, corners[i][2], corners[i][3], color[0], color[1], color[2], 0, 0, 1};
            std::memcpy(vertices + 11 * i, v, sizeof v);
        }
        ID3D12Resource* b = own(buffer(D3D12_HEAP_TYPE_UPLOAD, sizeof vertices, D3D12_RESOURCE_STATE_GENERIC_READ));
        upload(b, vertices, sizeof vertices);
        // The view carries only an address, the size of 176 bytes and the stride of 44; the buffer
        // behind it stays alive through owned.
        return {b->GetGPUVirtualAddress(), sizeof vertices, 44};
    }

    D3D12_INDEX_BUFFER_VIEW quadIndices() {
        // Two triangles sharing the diagonal from corner 0 to corner 2, both counter-clockwise and
        // so both front faces.
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        ID3D12Resource* b = own(buffer(D3D12_HEAP_TYPE_UPLOAD, sizeof indices, D3D12_RESOURCE_STATE_GENERIC_READ));
        upload(b, indices, sizeof indices);
        return {b->GetGPUVirtualAddress(), sizeof indices, DXGI_FORMAT_R32_UINT};
    }

    // Records all the state that outlives a single draw. It has to be called again after each
    // finish(), because resetting the list drops its bindings. The target must be in the
    // render-target state, and prepareScene must have run.
    void beginFrame(const float clearColor[4]) {
        D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        D3D12_CPU_DESCRIPTOR_HANDLE dsv = dsvHeap->GetCPUDescriptorHandleForHeapStart();
        list->ClearRenderTargetView(rtv, clearColor, 0, nullptr);
        // Depth 1 is the far end, so under less-or-equal the first quad drawn passes everywhere.
        // Clearing also keeps one case's depths from reaching the next.
        list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
        ID3D12DescriptorHeap* heaps[] = {views, samplers};
        list->SetDescriptorHeaps(2, heaps);
        list->SetGraphicsRootSignature(rootSignature.Get());
        D3D12_VIEWPORT viewport = {0, 0, float(size), float(size), 0, 1};
        D3D12_RECT scissor = {0, 0, LONG(size), LONG(size)};
        list->RSSetViewports(1, &viewport);
        list->RSSetScissorRects(1, &scissor);
        list->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        D3D12_GPU_DESCRIPTOR_HANDLE srvTable = views->GetGPUDescriptorHandleForHeapStart();
        srvTable.ptr += 2 * viewSize;
        // Parameters 1 and 2 are unit 0's t0 and s0 in rendererRootSignature. The tables of the
        // other five units stay unset, since the shaders drawn with here use unit 0 only.
        list->SetGraphicsRootDescriptorTable(1, srvTable);
        list->SetGraphicsRootDescriptorTable(2, samplers->GetGPUDescriptorHandleForHeapStart());
    }

    void draw(ID3D12PipelineState* state, const D3D12_VERTEX_BUFFER_VIEW& vbv, const D3D12_INDEX_BUFFER_VIEW& ibv,
              UINT constantSlot) {
        list->SetPipelineState(state);
        D3D12_GPU_DESCRIPTOR_HANDLE table = views->GetGPUDescriptorHandleForHeapStart();
        // Picks the constants by moving the start of the table, not by changing the buffer, so two
        // draws in one list can use different tints.
        table.ptr += constantSlot * viewSize;
        list->SetGraphicsRootDescriptorTable(0, table);
        list->IASetVertexBuffers(0, 1, &vbv);
        list->IASetIndexBuffer(&ibv);
        // Indices are 32 bits wide, so the 24 bytes of quadIndices() give a count of 6.
        list->DrawIndexedInstanced(ibv.SizeInBytes / 4, 1, 0, 0, 0);
    }

    std::vector<uint8_t> finish() {
        // Leaves the target in the copy-source state. A test that draws again must first record
        // the barrier back to the render-target state.
        barrier(target, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
        return readPixels(target);
    }
};

// One pixel to check, counted from the top left, with its channels on the 0 to 255 scale. The text
// names the pixel in a failure message.
struct Probe {
    const char* where;
    UINT x, y;
    int r, g, b, a;
};

static void expectPixels(const std::vector<uint8_t>& pixels, const Probe* probes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Probe& p = probes[i];
        // Rows are packed, four bytes a pixel and 64 pixels a row: the probe at (40, 8) starts at
        // byte (8 * 64 + 40) * 4 = 2208.
        const uint8_t* px = &pixels[(p.y * D3D12Drawing::size + p.x) * 4];
        // One step of tolerance covers the rounding of values between two bytes: half of 255 is
        // 127.5 and may be stored as 127 or 128.
        EXPECT_NEAR(px[0], p.r, 1) << p.where;
        EXPECT_NEAR(px[1], p.g, 1) << p.where;
        EXPECT_NEAR(px[2], p.b, 1) << p.where;
        EXPECT_NEAR(px[3], p.a, 1) << p.where;
    }
}

static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
static const float white[3] = {1, 1, 1};

// VSMain declares NORMAL but never reads it, and its element is still required. The same call with
// all four elements must succeed first, which shows that the missing one is the reason for the
// refusal.
TEST_F(D3D12Drawing, PipelineNeedsAnElementForEveryShaderInput) {
    ID3D12PipelineState* state = nullptr;
    ASSERT_EQ(makePipeline(layout0, 4, TRUE, &state), S_OK);
    // makePipeline does not put its result into owned, so it is released by hand here.
    state->Release();
    state = nullptr;
    EXPECT_EQ(makePipeline(layout0, 3, TRUE, &state), E_INVALIDARG); // NORMAL is missing
    EXPECT_EQ(state, nullptr);
}

// A 2 by 2 texture: red, green / blue, white. The transform (column-major, translation at 12 and 13)
// halves the quad and moves it by (0.5, 0.5): it covers x and y from 0 to 1, the top right of the
// target. The tint halves green.
static const uint8_t quadTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
// The corner (-1, -1) goes to -0.5 + 0.5 = 0 on both axes, the centre of the target, and (1, 1)
// stays at (1, 1). In pixels the quad fills x 32 to 63 and y 0 to 31.
static const float quadTransform[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
// The second tint is opaque black, so a draw that used slot 1 cannot be mistaken for one that used
// slot 0.
static const float quadTints[2][4] = {{1, 0.5f, 1, 1}, {0, 0, 0, 1}};
// Each texel covers 16 by 16 pixels: red starts at (32, 0), green at (48, 0), blue at (32, 16) and
// white at (48, 16). The probes sit in the middle of these blocks and of the three quarters that
// only the clear reaches.
static const Probe quadProbes[] = {
    {"clear, top left", 10, 10, 64, 128, 191, 255},
    {"clear, bottom right", 50, 50, 64, 128, 191, 255},
    {"clear, bottom left", 10, 50, 64, 128, 191, 255},
    {"red texel", 40, 8, 255, 0, 0, 255},
    {"green texel, tinted by half", 56, 8, 0, 128, 0, 255},
    {"blue texel", 40, 24, 0, 0, 255, 255},
    {"white texel", 56, 24, 255, 128, 255, 255},
};

TEST_F(D3D12Drawing, TexturedQuadLandsInTheTopRightQuadrant) {
    prepareScene(quadTexels, 2, 2, quadTransform, quadTints);
    ID3D12PipelineState* state = pipeline(TRUE);
    D3D12_VERTEX_BUFFER_VIEW vbv = quad(0.5f, white);
    EXPECT_EQ(vbv.SizeInBytes, 176u); // 4 vertices of 11 floats
    D3D12_INDEX_BUFFER_VIEW ibv = quadIndices();
    const float clearColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    beginFrame(clearColor);
    draw(state, vbv, ibv, 0);
    // Nothing has run on the GPU since prepareScene until this call, which executes the clear and
    // the draw and then reads the target.
    std::vector<uint8_t> pixels = finish();
    expectPixels(pixels, quadProbes, std::size(quadProbes));
}

// Draws the same scene as the test before, but into a swap chain buffer. The pixels are checked by
// readback first and then on the screen, so a failure tells drawing from presenting.
TEST_F(D3D12Drawing, TexturedQuadInABackBufferReachesTheWindow) {
    TestWindow test;
    test.open(queue, size, size);
    ASSERT_NE(test.swapChain, nullptr);
    ID3D12Resource* backBuffer = nullptr;
    ASSERT_EQ(test.swapChain->GetBuffer(test.swapChain->GetCurrentBackBufferIndex(), IID_PPV_ARGS(&backBuffer)), S_OK);
    // Only recorded here. The execute() at the end of prepareScene runs it, so the buffer is a
    // render target by the time beginFrame clears it.
    barrier(backBuffer, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    prepareScene(quadTexels, 2, 2, quadTransform, quadTints, backBuffer);
    ID3D12PipelineState* state = pipeline(TRUE);
    const float clearColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    beginFrame(clearColor);
    draw(state, quad(0.5f, white), quadIndices(), 0);
    // Read before Present: with a flip-discard swap chain the contents of a buffer are not kept
    // once it has been presented.
    std::vector<uint8_t> pixels = finish();
    expectPixels(pixels, quadProbes, std::size(quadProbes));
    // finish() left the buffer in the copy-source state, and Present needs it in the present
    // state. The barrier has to be executed first, since Present goes to the queue and not to the
    // list.
    barrier(backBuffer, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_PRESENT);
    execute();
    EXPECT_EQ(test.swapChain->Present(1, 0), S_OK);
    // Closing the window requires an idle GPU, and Present has just queued more work.
    waitForGpu();
    const bool screenReadable = TestWindow::canReadScreen();
    if (screenReadable) {
        // The red texel's centre. It differs from the clear colour around the quad, so it shows
        // that the drawn frame arrived and not just a cleared one.
        EXPECT_EQ(test.waitUntilShown(40, 8, {255, 0, 0}), (std::vector<uint8_t>{255, 0, 0}));
    }
    // The scene only borrowed this buffer, so TearDown will not release it. The reference is given
    // up before the swap chain it belongs to.
    backBuffer->Release();
    test.close();
    // GTEST_SKIP returns from the test, so it comes after the readback checks and after the window
    // is closed.
    if (!screenReadable)
        GTEST_SKIP() << "xwd or ImageMagick is missing";
}

// The far quad is drawn second on purpose: without a depth test the later draw wins, so the two
// cases end in different colours. Drawing the far one first would give white in both.
TEST_F(D3D12Drawing, DepthTestKeepsTheNearerQuadOnlyWhenEnabled) {
    // A near white quad drawn with constant slot 0, then a far one tinted blue with slot 1.
    const uint8_t texel[4] = {255, 255, 255, 255};
    const float tints[2][4] = {{1, 1, 1, 1}, {0, 0, 1, 1}};
    prepareScene(texel, 1, 1, identity, tints);
    struct Case {
        const char* name;
        BOOL depthTest;
        Probe centre;
    } cases[] = {
        {"depth test on: the far quad is hidden", TRUE, {"centre", 32, 32, 255, 255, 255, 255}},
        {"depth test off: the later quad covers", FALSE, {"centre", 32, 32, 0, 0, 255, 255}},
    };
    D3D12_VERTEX_BUFFER_VIEW nearQuad = quad(0.25f, white);
    D3D12_VERTEX_BUFFER_VIEW farQuad = quad(0.75f, white);
    D3D12_INDEX_BUFFER_VIEW ibv = quadIndices();
    for (const Case& c : cases) {
        ID3D12PipelineState* state = pipeline(c.depthTest);
        const float black[4] = {0, 0, 0, 1};
        beginFrame(black);
        draw(state, nearQuad, ibv, 0);
        draw(state, farQuad, ibv, 1);
        std::vector<uint8_t> pixels = finish();
        // Recorded on the list that finish() reopened, ahead of the next case's clear. After the
        // last case it is simply never submitted.
        barrier(target, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET);
        SCOPED_TRACE(c.name);
        expectPixels(pixels, &c.centre, 1);
    }
}

// Two quads covering the view, with the depth test on: a near green one (constant slot 0, depth
// 0.25) and a white one behind it (slot 1, depth 0.5), for clears between their draws.
class D3D12Clears : public D3D12Drawing {
protected:
    ID3D12PipelineState* state = nullptr;
    D3D12_VERTEX_BUFFER_VIEW nearQuad = {}, middleQuad = {};
    D3D12_INDEX_BUFFER_VIEW ibv = {};
    // The same two descriptors that beginFrame binds, kept so that tests can clear the views while
    // they are bound.
    D3D12_CPU_DESCRIPTOR_HANDLE rtv = {}, dsv = {};

    void SetUp() override {
        D3D12Drawing::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so it is checked here
        // before the device and shaders are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const uint8_t texel[4] = {255, 255, 255, 255};
        const float tints[2][4] = {{0, 1, 0, 1}, {1, 1, 1, 1}};
        prepareScene(texel, 1, 1, identity, tints);
        state = pipeline(TRUE);
        nearQuad = quad(0.25f, white);
        middleQuad = quad(0.5f, white);
        ibv = quadIndices();
        rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        dsv = dsvHeap->GetCPUDescriptorHandleForHeapStart();
    }
};

// Clears of the bound target and depth buffer between draws (a pass over the whole bound set) clear
// what they name, where they name it, and nothing else.
TEST_F(D3D12Clears, ClearsOfBoundViewsBetweenDrawsClearOnlyWhatTheyName) {
    const float black[4] = {0, 0, 0, 1}, blue[4] = {0, 0, 1, 1}, red[4] = {1, 0, 0, 1};
    beginFrame(black);
    draw(state, nearQuad, ibv, 0); // green, depth 0.25 everywhere
    list->ClearRenderTargetView(rtv, blue, 0, nullptr);
    draw(state, middleQuad, ibv, 1); // behind the depth the colour clear kept: hidden
    // The right and bottom edges are exclusive, so this covers x 0 to 31 and the full height.
    const D3D12_RECT leftHalf = {0, 0, LONG(size / 2), LONG(size)};
    list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 1, &leftHalf);
    // The quad's depth of 0.5 passes against the 1.0 just written on the left and fails against
    // the 0.25 still there on the right, so blue remains on the right.
    draw(state, middleQuad, ibv, 1); // white where the depth was cleared
    const D3D12_RECT topRight = {LONG(size / 2), 0, LONG(size), LONG(size / 2)};
    list->ClearRenderTargetView(rtv, red, 1, &topRight);
    std::vector<uint8_t> pixels = finish();
    // One probe in the middle of each quarter. Together they show that each rectangle was honoured
    // and that the colour and depth clears left each other's view alone.
    const Probe probes[] = {
        {"left half: depth cleared, white drawn", 16, 48, 255, 255, 255, 255},
        {"left half, top", 16, 16, 255, 255, 255, 255},
        {"bottom right: blue clear, white hidden", 48, 48, 0, 0, 255, 255},
        {"top right: red box", 48, 16, 255, 0, 0, 255},
    };
    expectPixels(pixels, probes, std::size(probes));
}

// A clear whose rectangle covers the whole view, or more, is done as a whole clear: it clears that
// view everywhere, between draws, and leaves the other bound view as it was.
TEST_F(D3D12Clears, ClearsOfRectanglesOverTheWholeViewClearItAll) {
    const float black[4] = {0, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    // The second rectangle runs from -8 to 72 and so overshoots the 64 by 64 view by 8 pixels on
    // each side.
    const D3D12_RECT exact = {0, 0, LONG(size), LONG(size)}, beyond = {-8, -8, LONG(size) + 8, LONG(size) + 8};
    struct Case {
        const char* name;
        bool colour; // else the depth buffer
        D3D12_RECT rect;
        // A colour clear turns green to blue and keeps depth 0.25, which hides the white quad at
        // 0.5. A depth clear resets the depth to 1, so the white quad covers the green.
        int r, g, b; // everywhere once the white quad behind the green one is drawn
    } cases[] = {
        {"colour, the exact view: blue, depth kept", true, exact, 0, 0, 255},
        {"colour, beyond the view: blue, depth kept", true, beyond, 0, 0, 255},
        {"depth, the exact view: the white quad shows", false, exact, 255, 255, 255},
        {"depth, beyond the view: the white quad shows", false, beyond, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame(black);
        draw(state, nearQuad, ibv, 0); // green, depth 0.25 everywhere
        if (c.colour)
            list->ClearRenderTargetView(rtv, blue, 1, &c.rect);
        else
            list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 1, &c.rect);
        draw(state, middleQuad, ibv, 1);
        std::vector<uint8_t> pixels = finish();
        barrier(target, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET);
        const UINT last = size - 1;
        // Opposite corners and the centre: a clear that stopped short of an edge would leave
        // green, or hide the white quad, at one of the corners.
        const Probe probes[] = {
            {"top left", 0, 0, c.r, c.g, c.b, 255},
            {"bottom right", last, last, c.r, c.g, c.b, 255},
            {"centre", size / 2, size / 2, c.r, c.g, c.b, 255},
        };
        expectPixels(pixels, probes, std::size(probes));
    }
}

TEST(D3D12ShaderCompiler, BindingsReadAreThoseTheCodeTouches) {
    // Bindings: bN at N, tN at 16 + N, sN at 32 + N.
    const char* declaredOnly = R"(
cbuffer Constants : register(b0) { float4 tint; };
Texture2D picture : register(t1);
SamplerState pictureSampler : register(s1);
float4 PSMain(float4 p : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }
)";
    // Uses texture and sampler registers that differ from zero and from each other: t2 is 16 + 2 =
    // 18 and s3 is 32 + 3 = 35, so a mix-up of the offsets cannot go unnoticed.
    const char* textureOnly = R"(
cbuffer Constants : register(b0) { float4 tint; };
Texture2D picture : register(t2);
SamplerState pictureSampler : register(s3);
float4 PSMain(float4 p : SV_Position) : SV_Target { return picture.Sample(pictureSampler, p.xy); }
)";
    struct Case {
        const char* name;
        const char* source;
        const char* entry;
        const char* target;
        std::vector<uint32_t> read;
    } cases[] = {
        {"vertex stage reads the constants", quadShader, "VSMain", "vs_5_0", {0}},
        {"pixel stage reads constants, texture and sampler", quadShader, "PSMain", "ps_5_0", {0, 16, 32}},
        {"declared but never read", declaredOnly, "PSMain", "ps_5_0", {}},
        {"texture read, constants not", textureOnly, "PSMain", "ps_5_0", {18, 35}},
    };
    for (const Case& c : cases) {
        ComPtr<ID3DBlob> code = compile(c.source, c.entry, c.target);
        ASSERT_NE(code.Get(), nullptr) << c.name;
        d3d12vk::ShaderBlob blob;
        ASSERT_TRUE(d3d12vk::decodeShaderBlob(code->GetBufferPointer(), code->GetBufferSize(), &blob)) << c.name;
        // Vectors are compared element by element, so the bindings must come in ascending order
        // and without duplicates.
        EXPECT_EQ(d3d12vk::bindingsUsed(blob.spirv), c.read) << c.name;
    }
    // Three words that do not form a module give an empty list, which is also the answer for a
    // shader that reads nothing.
    EXPECT_TRUE(d3d12vk::bindingsUsed({1, 2, 3}).empty()); // not SPIR-V
}

// Descriptors are pushed again only where they changed: each draw must still see every table it
// was given, across constant changes, a descriptor rewritten in place and pipelines whose stages
// read different bindings.
TEST_F(D3D12Drawing, EachDrawSeesItsTablesWhateverChangedBetweenDraws) {
    // Declares the constants but does not read tint, so only its texture and sampler matter. With
    // it, a texel keeps its own colour whichever constant slot is bound.
    const char* untinted = R"(
cbuffer Constants : register(b0) { float4x4 transform; float4 tint; };
Texture2D picture : register(t0);
SamplerState pictureSampler : register(s0);
float4 PSMain(float4 position : SV_Position, float3 color : COLOR, float2 uv : TEXCOORD) : SV_Target {
    return picture.Sample(pictureSampler, uv);
}
)";
    prepareScene(quadTexels, 2, 2, quadTransform, quadTints);
    // Both draws of a list cover the same pixels at the same depth. With the depth test off the
    // second replaces the first, so the probes see the second draw alone.
    ID3D12PipelineState* tinted = pipeline(FALSE);
    ComPtr<ID3DBlob> tintedCode = ps;
    // pipeline() takes its pixel shader from the member ps, so the other shader is swapped in for
    // one call and the tinted one put back afterwards.
    ps = compile(untinted, "PSMain", "ps_5_0");
    ASSERT_NE(ps.Get(), nullptr);
    ID3D12PipelineState* plain = pipeline(FALSE);
    ps = tintedCode;
    D3D12_VERTEX_BUFFER_VIEW vbv = quad(0.5f, white);
    D3D12_INDEX_BUFFER_VIEW ibv = quadIndices();
    const Probe blackQuad = {"tinted black", 40, 8, 0, 0, 0, 255};
    const Probe plainGreen = {"green texel, untinted", 56, 8, 0, 255, 0, 255};
    const Probe halfGreen = {"green texel, tinted by half", 56, 8, 0, 128, 0, 255};
    const float clearColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    D3D12_CPU_DESCRIPTOR_HANDLE slot1 = views->GetCPUDescriptorHandleForHeapStart();
    slot1.ptr += viewSize;

    // After a first draw that pushes everything (tinted, slot 0), a second draw in the same list.
    struct Step {
        const char* name;
        ID3D12PipelineState* state;
        UINT constantSlot;
        bool rewriteSlot1; // descriptor 1 made to view slot 0's constants before the second draw
        Probe expected;
    };
    const Step steps[] = {
        {"only the constants change", tinted, 1, false, blackQuad},
        {"another pipeline, texture kept", plain, 1, false, plainGreen},
        {"descriptor 1 rewritten in place", tinted, 1, true, halfGreen},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        beginFrame(clearColor);
        draw(tinted, vbv, ibv, 1);
        if (step.rewriteSlot1) {
            // Descriptor 1 now points at slot 0's constants. The table offset given to the draw is
            // the same as before, so halved green instead of black shows that the new contents of
            // the descriptor were used.
            D3D12_CONSTANT_BUFFER_VIEW_DESC cbv = {constants->GetGPUVirtualAddress(), 256};
            device->CreateConstantBufferView(&cbv, slot1);
        }
        draw(step.state, vbv, ibv, step.constantSlot);
        std::vector<uint8_t> pixels = finish();
        barrier(target, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET);
        expectPixels(pixels, &step.expected, 1);
        // Undone after finish() has run the list, so the next step finds slot 1's black tint
        // behind descriptor 1 again.
        D3D12_CONSTANT_BUFFER_VIEW_DESC cbv = {constants->GetGPUVirtualAddress() + 256, 256};
        device->CreateConstantBufferView(&cbv, slot1); // back to slot 1's own constants
    }
    // Back to the first pipeline after the other: constants and texture are there again.
    beginFrame(clearColor);
    // The plain pipeline reads no constants, while the tinted one after it needs them. Halved
    // green requires both slot 0's tint and the texture to be in place for the second draw.
    draw(plain, vbv, ibv, 1);
    draw(tinted, vbv, ibv, 0);
    std::vector<uint8_t> pixels = finish();
    expectPixels(pixels, &halfGreen, 1);
}

// Query heaps around the quads of D3D12Drawing: a near quad and a far one, each over the whole
// target, the far one hidden by the depth test when it is on.
class D3D12Queries : public D3D12Drawing {
public:
    // 64 * 64 = 4096; the target has one sample a pixel, so this is also a full quad's sample
    // count.
    static constexpr UINT64 covered = size * size; // pixels of one quad
    ID3D12QueryHeap* occlusion = nullptr;
    ID3D12QueryHeap* statistics = nullptr;
    ID3D12Resource* results = nullptr; // readback: two occlusion counts, then one set of statistics

    void SetUp() override {
        D3D12Drawing::SetUp();
        D3D12_QUERY_HEAP_DESC desc = {D3D12_QUERY_HEAP_TYPE_OCCLUSION, 2, 0};
        ASSERT_EQ(device->CreateQueryHeap(&desc, IID_PPV_ARGS(&occlusion)), S_OK);
        own(occlusion);
        desc = {D3D12_QUERY_HEAP_TYPE_PIPELINE_STATISTICS, 1, 0};
        ASSERT_EQ(device->CreateQueryHeap(&desc, IID_PPV_ARGS(&statistics)), S_OK);
        own(statistics);
        // The two occlusion counts take 8 bytes each, at offsets 0 and 8, and the statistics
        // follow at 16. Both kinds are multiples of 8 bytes, so the offsets stay aligned as
        // resolves need them.
        results = own(buffer(D3D12_HEAP_TYPE_READBACK, 16 + sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS),
                             D3D12_RESOURCE_STATE_COPY_DEST));
        const uint8_t texel[4] = {255, 255, 255, 255};
        const float tints[2][4] = {{1, 1, 1, 1}, {0, 0, 1, 1}};
        prepareScene(texel, 1, 1, identity, tints);
    }

    // The offset is in bytes from the start of results. Call it only after finish() has run the
    // list with the resolve; before that the buffer does not hold the counts. A failed Map gives a
    // zeroed value along with the test failure.
    template <class T> T readResult(UINT64 offset) {
        T value = {};
        void* data = nullptr;
        EXPECT_EQ(results->Map(0, nullptr, &data), S_OK);
        if (data)
            std::memcpy(&value, static_cast<uint8_t*>(data) + offset, sizeof value);
        results->Unmap(0, nullptr);
        return value;
    }

    // A list that must fail to close: closes it and opens it again for the next case.
    HRESULT closeAndReopen() {
        const HRESULT hr = list->Close();
        // The allocator can be reset without a wait because the spoiled list was never submitted.
        // The reset must also work after a failed Close, or the cases that follow would record
        // into a broken list.
        EXPECT_EQ(allocator->Reset(), S_OK);
        EXPECT_EQ(list->Reset(allocator, nullptr), S_OK);
        return hr;
    }
};

TEST_F(D3D12Queries, OcclusionCountsTheSamplesThatPassTheDepthTest) {
    const struct Case {
        const char* name;
        BOOL depthTest;
        UINT64 nearSamples, farSamples;
    } cases[] = {
        {"depth test on: the far quad passes no sample", TRUE, covered, 0},
        {"depth test off: both quads pass every sample", FALSE, covered, covered},
    };
    const D3D12_VERTEX_BUFFER_VIEW nearQuad = quad(0.25f, white), farQuad = quad(0.75f, white);
    const D3D12_INDEX_BUFFER_VIEW ibv = quadIndices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ID3D12PipelineState* state = pipeline(c.depthTest);
        const float black[4] = {0, 0, 0, 1};
        beginFrame(black);
        // The second query spans a clear of the depth buffer, which passes no sample.
        list->BeginQuery(occlusion, D3D12_QUERY_TYPE_OCCLUSION, 0);
        draw(state, nearQuad, ibv, 0);
        list->EndQuery(occlusion, D3D12_QUERY_TYPE_OCCLUSION, 0);
        list->BeginQuery(occlusion, D3D12_QUERY_TYPE_OCCLUSION, 1);
        draw(state, farQuad, ibv, 1);
        list->EndQuery(occlusion, D3D12_QUERY_TYPE_OCCLUSION, 1);
        // Resolves both queries at once into consecutive 8-byte counts. It is recorded in the same
        // list, after the queries have ended, and finish() then runs the whole.
        list->ResolveQueryData(occlusion, D3D12_QUERY_TYPE_OCCLUSION, 0, 2, results, 0);
        finish();
        barrier(target, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET);
        EXPECT_EQ(readResult<uint64_t>(0), c.nearSamples);
        EXPECT_EQ(readResult<uint64_t>(8), c.farSamples);
    }
}

TEST_F(D3D12Queries, PipelineStatisticsLandInTheirFields) {
    ID3D12PipelineState* state = pipeline(FALSE);
    const float black[4] = {0, 0, 0, 1};
    beginFrame(black);
    list->BeginQuery(statistics, D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
    draw(state, quad(0.25f, white), quadIndices(), 0);
    draw(state, quad(0.75f, white), quadIndices(), 1);
    list->EndQuery(statistics, D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
    // Offset 16 skips the space of the two occlusion counts, matching the offset read back below.
    list->ResolveQueryData(statistics, D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0, 1, results, 16);
    finish();
    const auto s = readResult<D3D12_QUERY_DATA_PIPELINE_STATISTICS>(16);
    EXPECT_EQ(s.IAPrimitives, 4u); // two triangles a quad
    EXPECT_EQ(s.CInvocations, 4u);
    // Each quad has 4 distinct vertices, so 8 is the least. A driver that reuses fewer results may
    // shade up to once per index, 12 in all, so no exact count is asked for.
    EXPECT_GE(s.VSInvocations, 8u);
    // A driver may shade helper pixels along the triangles' edges, here the quads' diagonals.
    EXPECT_GE(s.PSInvocations, 2 * covered);
    // Two full quads are 8192 invocations; the allowance of a quarter quad, 1024, puts the limit
    // at 9216.
    EXPECT_LE(s.PSInvocations, 2 * covered + covered / 4);
    // The pipeline has no geometry or tessellation stage and nothing is dispatched, so each of
    // these counts must be zero. A value in the sum would mean that a count landed in the wrong
    // field.
    EXPECT_EQ(s.GSInvocations + s.GSPrimitives + s.HSInvocations + s.DSInvocations + s.CSInvocations, 0u);
}

TEST_F(D3D12Queries, MisusedQueriesSpoilTheList) {
    const struct Case {
        const char* name;
        // A plain function pointer: the lambdas capture nothing and get the fixture as their
        // argument.
        void (*record)(D3D12Queries&);
    } cases[] = {
        {"end without a begin", [](D3D12Queries& t) { t.list->EndQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 0); }},
        {"resolve of a query that a spoiled list ended: that list never runs",
         [](D3D12Queries& t) {
             // The begin and the first end are well formed, so only the second end is at fault.
             // Query 1 has then been ended solely in a list that never runs, which the later case
             // that resolves it builds on. The order of these two cases matters.
             t.list->BeginQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 1);
             t.list->EndQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 1);
             t.list->EndQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 1); // spoils it
         }},
        {"begun twice",
         [](D3D12Queries& t) {
             t.list->BeginQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 0);
             t.list->BeginQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 0);
             t.list->EndQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 0);
         }},
        {"closed while begun", [](D3D12Queries& t) { t.list->BeginQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 1); }},
        {"index beyond the heap",
         [](D3D12Queries& t) { t.list->BeginQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 2); }},
        {"binary occlusion, not offered",
         [](D3D12Queries& t) { t.list->BeginQuery(t.occlusion, D3D12_QUERY_TYPE_BINARY_OCCLUSION, 0); }},
        {"type of another heap",
         [](D3D12Queries& t) { t.list->BeginQuery(t.statistics, D3D12_QUERY_TYPE_OCCLUSION, 0); }},
        {"resolve of query 1, never ended but by the spoiled list: it would never be ready",
         [](D3D12Queries& t) {
             // Taken alone the call is valid: index 1 exists and one count fits at offset 0. It is
             // refused because no executed list has ended that query.
             t.list->ResolveQueryData(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 1, 1, t.results, 0);
         }},
        {"resolve past the buffer's end",
         [](D3D12Queries& t) {
             t.list->BeginQuery(t.statistics, D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
             t.list->EndQuery(t.statistics, D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
             // The statistics are 11 counts of 8 bytes, 88 in all, and the buffer has 16 + 88 =
             // 104. From offset 24 they would end at 112. The query itself is begun and ended
             // properly, so only the offset is wrong.
             t.list->ResolveQueryData(t.statistics, D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0, 1, t.results, 24);
         }},
        {"resolve to an offset not a multiple of 8",
         [](D3D12Queries& t) {
             t.list->BeginQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 0);
             t.list->EndQuery(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 0);
             // The count would fit, ending at byte 12, so alignment alone is what this case tests.
             t.list->ResolveQueryData(t.occlusion, D3D12_QUERY_TYPE_OCCLUSION, 0, 1, t.results, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.record(*this);
        // The recording calls return nothing, so a misuse first shows in the result of Close.
        // Reopening the list each time gives the next case a fresh one.
        EXPECT_EQ(closeAndReopen(), E_NOTIMPL);
    }
}

TEST_F(D3D12Queries, HeapsOfOtherTypesOrNoQueriesAreRefused) {
    const struct Case {
        const char* name;
        // The fields are heap type, query count and node mask. A mask of 2 names a second GPU
        // node.
        D3D12_QUERY_HEAP_DESC desc;
        HRESULT expected;
    } cases[] = {
        {"timestamps", {D3D12_QUERY_HEAP_TYPE_TIMESTAMP, 4, 0}, E_NOTIMPL},
        {"no query", {D3D12_QUERY_HEAP_TYPE_OCCLUSION, 0, 0}, E_INVALIDARG},
        {"a second node", {D3D12_QUERY_HEAP_TYPE_OCCLUSION, 1, 2}, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a non-null pointer that is never used as a heap, so the check for null below
        // passes only if the refused call itself cleared the output.
        ID3D12QueryHeap* heap = reinterpret_cast<ID3D12QueryHeap*>(this); // must be cleared
        EXPECT_EQ(device->CreateQueryHeap(&c.desc, IID_PPV_ARGS(&heap)), c.expected);
        EXPECT_EQ(heap, nullptr);
    }
}
