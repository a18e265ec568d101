/*
 * Descriptions go in as plain structs and objects come out as abstract interfaces.
 * D3D12CreateDevice gives the device, whose Create methods make the other device objects; its view
 * calls write descriptors at CPU handles taken from a heap, and command lists later name those
 * records by CPU or GPU handle. A list is recorded, closed and handed to the queue, whose Signal
 * then moves a fence past that work. The CPU waits on that fence before it resets the allocator.
 * Enum values follow the platform's interface, so gaps in the numbering must stay.
 */
#pragma once
// The Direct3D 12 subset our Direct3D renderer calls: device, command queue and lists, resources on
// default, upload and readback heaps, descriptor heaps and views, root signature, pipeline states and
// fences, declared with the names and values of the real interface and implemented over Vulkan 1.2
// (see VulkanDevice.h for how the concepts map). It does not offer bundles, compute, tiled or placed
// resources, unordered-access views, root constants or root descriptors, queries or stencil.
#include "engine/platform/d3d12/ComBase.h"
#include "engine/platform/d3d12/DxgiFormat.h"

// Declared ahead because the structs below hold pointers to interfaces that are defined at the
// end.
struct ID3D12CommandAllocator;
struct ID3D12CommandList;
struct ID3D12CommandQueue;
struct ID3D12DescriptorHeap;
struct ID3D12Fence;
struct ID3D12GraphicsCommandList;
struct ID3D12PipelineState;
struct ID3D12Resource;
struct ID3D12RootSignature;

using D3D12_GPU_VIRTUAL_ADDRESS = UINT64;

// D3D12CreateDevice takes exactly these two and answers E_INVALIDARG to any other value.
enum D3D_FEATURE_LEVEL { D3D_FEATURE_LEVEL_11_0 = 0xb000, D3D_FEATURE_LEVEL_12_0 = 0xc000 };

// ---- Blobs (compiled shaders, serialised root signatures, messages) ----

struct ID3DBlob : IUnknown {
    // The ids in this header are short numbers in place of the platform's GUIDs, and no two
    // interfaces here share one; a new interface needs an unused number. Base names the parent, so
    // code given just a type can walk up to IUnknown.
    static constexpr IID iid{0x0101};
    using Base = IUnknown;
    virtual void* GetBufferPointer() = 0;
    virtual SIZE_T GetBufferSize() = 0;
};
using ID3D10Blob = ID3DBlob;

// ---- Command queue ----

enum D3D12_COMMAND_LIST_TYPE { D3D12_COMMAND_LIST_TYPE_DIRECT = 0 };
enum D3D12_COMMAND_QUEUE_FLAGS { D3D12_COMMAND_QUEUE_FLAG_NONE = 0 };
enum D3D12_COMMAND_QUEUE_PRIORITY { D3D12_COMMAND_QUEUE_PRIORITY_NORMAL = 0 };

struct D3D12_COMMAND_QUEUE_DESC {
    D3D12_COMMAND_LIST_TYPE Type;
    INT Priority;
    D3D12_COMMAND_QUEUE_FLAGS Flags;
    UINT NodeMask;
};

// ---- Heaps and resources ----

enum D3D12_HEAP_TYPE { D3D12_HEAP_TYPE_DEFAULT = 1, D3D12_HEAP_TYPE_UPLOAD = 2, D3D12_HEAP_TYPE_READBACK = 3 };
enum D3D12_CPU_PAGE_PROPERTY { D3D12_CPU_PAGE_PROPERTY_UNKNOWN = 0 };
enum D3D12_MEMORY_POOL { D3D12_MEMORY_POOL_UNKNOWN = 0 };
enum D3D12_HEAP_FLAGS { D3D12_HEAP_FLAG_NONE = 0 };

struct D3D12_HEAP_PROPERTIES {
    D3D12_HEAP_TYPE Type;
    // With the three heap types above, caching and pool follow from Type, and the interface wants
    // UNKNOWN here and in MemoryPoolPreference.
    D3D12_CPU_PAGE_PROPERTY CPUPageProperty;
    D3D12_MEMORY_POOL MemoryPoolPreference;
    UINT CreationNodeMask;
    UINT VisibleNodeMask;
};

enum D3D12_RESOURCE_DIMENSION {
    D3D12_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D12_RESOURCE_DIMENSION_BUFFER = 1,
    D3D12_RESOURCE_DIMENSION_TEXTURE2D = 3,
};
// Buffers take ROW_MAJOR; textures take UNKNOWN, which leaves the texel order to the driver.
enum D3D12_TEXTURE_LAYOUT { D3D12_TEXTURE_LAYOUT_UNKNOWN = 0, D3D12_TEXTURE_LAYOUT_ROW_MAJOR = 1 };
enum D3D12_RESOURCE_FLAGS {
    D3D12_RESOURCE_FLAG_NONE = 0,
    // CreateRenderTargetView refuses a texture made without this flag, and CreateDepthStencilView
    // one without the flag below, so the use must be known at creation.
    D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET = 0x1,
    D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL = 0x2,
    D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE = 0x8,
};
// Or-ing two plain enum values gives an int, which C++ does not turn back into the enum for a
// Flags field. The cast does: 0x2 | 0x8 gives 0xa, a depth texture that shaders do not read.
inline D3D12_RESOURCE_FLAGS operator|(D3D12_RESOURCE_FLAGS a, D3D12_RESOURCE_FLAGS b) {
    return D3D12_RESOURCE_FLAGS(int(a) | int(b));
}

struct D3D12_RESOURCE_DESC {
    D3D12_RESOURCE_DIMENSION Dimension;
    UINT64 Alignment;
    // Bytes for a buffer, texels for a texture. bufferAt uses it as the length of the buffer's
    // address range.
    UINT64 Width;
    UINT Height;
    // For a 2D texture the number of layers, against which CreateShaderResourceView checks its
    // slices.
    UINT16 DepthOrArraySize;
    UINT16 MipLevels; // 0: the whole chain down to 1 by 1
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D12_TEXTURE_LAYOUT Layout;
    D3D12_RESOURCE_FLAGS Flags;
};

enum D3D12_RESOURCE_STATES {
    D3D12_RESOURCE_STATE_COMMON = 0,
    // Read states are bits that may be combined; a write state such as RENDER_TARGET, DEPTH_WRITE
    // or COPY_DEST stands alone.
    D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER = 0x1,
    D3D12_RESOURCE_STATE_INDEX_BUFFER = 0x2,
    D3D12_RESOURCE_STATE_RENDER_TARGET = 0x4,
    D3D12_RESOURCE_STATE_DEPTH_WRITE = 0x10,
    D3D12_RESOURCE_STATE_DEPTH_READ = 0x20,
    // Every stage but the pixel shader; a texture read in both kinds of stage needs this bit and
    // the next.
    D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE = 0x40,
    D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE = 0x80,
    D3D12_RESOURCE_STATE_COPY_DEST = 0x400,
    D3D12_RESOURCE_STATE_COPY_SOURCE = 0x800,
    // 0xac3 in total. The bit 0x200 is the indirect-argument state, which has no name in this
    // enum. Buffers on upload heaps stay in this state.
    D3D12_RESOURCE_STATE_GENERIC_READ = 0x1 | 0x2 | 0x40 | 0x80 | 0x200 | 0x800,
    // The same value as COMMON, so the two cannot be told apart.
    D3D12_RESOURCE_STATE_PRESENT = 0,
};

struct D3D12_DEPTH_STENCIL_VALUE {
    FLOAT Depth;
    UINT8 Stencil;
};
struct D3D12_CLEAR_VALUE {
    DXGI_FORMAT Format;
    union {
        FLOAT Color[4];
        D3D12_DEPTH_STENCIL_VALUE DepthStencil;
    };
};

struct D3D12_RANGE {
    SIZE_T Begin;
    SIZE_T End; // one past the last byte; Begin == End reads nothing
};

struct D3D12_SUBRESOURCE_FOOTPRINT {
    DXGI_FORMAT Format;
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT RowPitch; // bytes, a multiple of D3D12_TEXTURE_DATA_PITCH_ALIGNMENT
};
struct D3D12_PLACED_SUBRESOURCE_FOOTPRINT {
    UINT64 Offset; // bytes, a multiple of D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT
    D3D12_SUBRESOURCE_FOOTPRINT Footprint;
};
// Rows in a buffer are padded to this: 100 texels of 4 bytes are 400 bytes, so RowPitch is 512.
constexpr UINT D3D12_TEXTURE_DATA_PITCH_ALIGNMENT = 256;
// Where one subresource ends off this grid the next one moves up: after 3 rows of 256 bytes, 768,
// the next footprint starts at 1024.
constexpr UINT D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT = 512;

struct D3D12_SUBRESOURCE_DATA {
    const void* pData;
    // The source's own spacing, which need not be a multiple of 256; where it differs from the
    // buffer's RowPitch the rows have to be copied one at a time.
    LONG_PTR RowPitch;   // bytes from one row to the next in pData
    LONG_PTR SlicePitch; // bytes from one depth slice to the next
};

struct D3D12_BOX {
    // right, bottom and back are one past the end, so a box in a 2D texture has front 0 and back
    // 1.
    UINT left, top, front, right, bottom, back;
};

// ---- Descriptors and views ----

enum D3D12_DESCRIPTOR_HEAP_TYPE {
    // One type for constant buffers, shader resources and unordered access. descriptorAt compares
    // the type exactly, so a sampler handle is refused where this type is wanted.
    D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV = 0,
    D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER = 1,
    D3D12_DESCRIPTOR_HEAP_TYPE_RTV = 2,
    D3D12_DESCRIPTOR_HEAP_TYPE_DSV = 3,
};
enum D3D12_DESCRIPTOR_HEAP_FLAGS {
    D3D12_DESCRIPTOR_HEAP_FLAG_NONE = 0,
    // Needed for a heap that shaders read through GPU handles; CreateDescriptorHeap refuses it for
    // RTV and DSV.
    D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE = 0x1,
};
struct D3D12_DESCRIPTOR_HEAP_DESC {
    D3D12_DESCRIPTOR_HEAP_TYPE Type;
    UINT NumDescriptors;
    D3D12_DESCRIPTOR_HEAP_FLAGS Flags;
    UINT NodeMask;
};

// A CPU handle is the address of a descriptor record; a GPU handle of a shader-visible heap names the
// same record. Both advance by GetDescriptorHandleIncrementSize.
struct D3D12_CPU_DESCRIPTOR_HANDLE {
    // Record i is at the heap's start plus i times the increment; descriptorAt refuses a value
    // between two records.
    SIZE_T ptr;
};
struct D3D12_GPU_DESCRIPTOR_HANDLE {
    UINT64 ptr;
};

struct D3D12_RENDER_TARGET_VIEW_DESC; // only null is accepted: the resource's own format, mip 0

enum D3D12_DSV_DIMENSION { D3D12_DSV_DIMENSION_TEXTURE2D = 3 };
enum D3D12_DSV_FLAGS { D3D12_DSV_FLAG_NONE = 0 };
struct D3D12_TEX2D_DSV {
    UINT MipSlice;
};
struct D3D12_DEPTH_STENCIL_VIEW_DESC {
    // CreateDepthStencilView takes DXGI_FORMAT_D32_FLOAT alone and does not read Flags; a null
    // description means mip 0.
    DXGI_FORMAT Format;
    D3D12_DSV_DIMENSION ViewDimension;
    D3D12_DSV_FLAGS Flags;
    union {
        D3D12_TEX2D_DSV Texture2D;
    };
};

enum D3D12_SRV_DIMENSION { D3D12_SRV_DIMENSION_TEXTURE2D = 4, D3D12_SRV_DIMENSION_TEXTURE2DARRAY = 5 };
// Components in order r, g, b, a, three bits each, and bit 12 set: the identity swizzle.
constexpr UINT D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING = 0x1688;
struct D3D12_TEX2D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels; // UINT(-1): all levels from MostDetailedMip on
    // CreateShaderResourceView does not read this field or the next, here or in the array form.
    UINT PlaneSlice;
    FLOAT ResourceMinLODClamp;
};
struct D3D12_TEX2D_ARRAY_SRV {
    UINT MostDetailedMip;
    UINT MipLevels; // UINT(-1): all levels from MostDetailedMip on
    UINT FirstArraySlice;
    UINT ArraySize;
    UINT PlaneSlice;
    FLOAT ResourceMinLODClamp;
};
struct D3D12_SHADER_RESOURCE_VIEW_DESC {
    // Must be the texture's own format, except that DXGI_FORMAT_R32_FLOAT also stands for the
    // format of a depth texture.
    DXGI_FORMAT Format;
    D3D12_SRV_DIMENSION ViewDimension;
    UINT Shader4ComponentMapping;
    union {
        D3D12_TEX2D_SRV Texture2D;
        D3D12_TEX2D_ARRAY_SRV Texture2DArray;
    };
};

struct D3D12_CONSTANT_BUFFER_VIEW_DESC {
    D3D12_GPU_VIRTUAL_ADDRESS BufferLocation;
    // A struct of 300 bytes needs 512: (300 + 255) & ~255.
    UINT SizeInBytes; // a multiple of 256
};

enum D3D12_FILTER {
    D3D12_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D12_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
};
enum D3D12_TEXTURE_ADDRESS_MODE {
    D3D12_TEXTURE_ADDRESS_MODE_WRAP = 1,
    D3D12_TEXTURE_ADDRESS_MODE_MIRROR = 2,
    D3D12_TEXTURE_ADDRESS_MODE_CLAMP = 3,
    D3D12_TEXTURE_ADDRESS_MODE_BORDER = 4,
};
enum D3D12_COMPARISON_FUNC {
    D3D12_COMPARISON_FUNC_NEVER = 1,
    D3D12_COMPARISON_FUNC_LESS = 2,
    D3D12_COMPARISON_FUNC_EQUAL = 3,
    D3D12_COMPARISON_FUNC_LESS_EQUAL = 4,
    D3D12_COMPARISON_FUNC_GREATER = 5,
    D3D12_COMPARISON_FUNC_NOT_EQUAL = 6,
    D3D12_COMPARISON_FUNC_GREATER_EQUAL = 7,
    D3D12_COMPARISON_FUNC_ALWAYS = 8,
};
// The largest finite float; as MaxLOD it sets no upper bound on the mip.
constexpr FLOAT D3D12_FLOAT32_MAX = 3.402823466e+38f;
struct D3D12_SAMPLER_DESC {
    D3D12_FILTER Filter;
    D3D12_TEXTURE_ADDRESS_MODE AddressU;
    D3D12_TEXTURE_ADDRESS_MODE AddressV;
    D3D12_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    // Not read by CreateSampler, which gives linear filtering instead.
    UINT MaxAnisotropy;
    D3D12_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};

// ---- Root signature ----

enum D3D_ROOT_SIGNATURE_VERSION { D3D_ROOT_SIGNATURE_VERSION_1 = 1 };
enum D3D12_ROOT_SIGNATURE_FLAGS {
    D3D12_ROOT_SIGNATURE_FLAG_NONE = 0,
    D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT = 0x1,
};
enum D3D12_DESCRIPTOR_RANGE_TYPE {
    D3D12_DESCRIPTOR_RANGE_TYPE_SRV = 0,
    D3D12_DESCRIPTOR_RANGE_TYPE_UAV = 1,
    D3D12_DESCRIPTOR_RANGE_TYPE_CBV = 2,
    D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER = 3,
};
// The range starts where the one before it ends: after a range of 2 descriptors at offset 0 it
// starts at 2.
constexpr UINT D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND = 0xffffffffu;
struct D3D12_DESCRIPTOR_RANGE {
    D3D12_DESCRIPTOR_RANGE_TYPE RangeType;
    UINT NumDescriptors;
    // The first of NumDescriptors consecutive registers: base 4 with 3 descriptors covers 4, 5 and
    // 6.
    UINT BaseShaderRegister;
    UINT RegisterSpace;
    UINT OffsetInDescriptorsFromTableStart;
};
struct D3D12_ROOT_DESCRIPTOR_TABLE {
    UINT NumDescriptorRanges;
    // Sampler ranges cannot share a table with the other types, because samplers live in a heap of
    // their own.
    const D3D12_DESCRIPTOR_RANGE* pDescriptorRanges;
};
enum D3D12_ROOT_PARAMETER_TYPE { D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE = 0 };
enum D3D12_SHADER_VISIBILITY {
    D3D12_SHADER_VISIBILITY_ALL = 0,
    D3D12_SHADER_VISIBILITY_VERTEX = 1,
    D3D12_SHADER_VISIBILITY_PIXEL = 5,
};
struct D3D12_ROOT_PARAMETER {
    D3D12_ROOT_PARAMETER_TYPE ParameterType;
    union {
        D3D12_ROOT_DESCRIPTOR_TABLE DescriptorTable;
    };
    D3D12_SHADER_VISIBILITY ShaderVisibility;
};
struct D3D12_STATIC_SAMPLER_DESC; // none are supported: NumStaticSamplers must be 0
struct D3D12_ROOT_SIGNATURE_DESC {
    UINT NumParameters;
    const D3D12_ROOT_PARAMETER* pParameters;
    UINT NumStaticSamplers;
    const D3D12_STATIC_SAMPLER_DESC* pStaticSamplers;
    D3D12_ROOT_SIGNATURE_FLAGS Flags;
};

// The first of two steps: the blob's pointer and size go on to CreateRootSignature. errorBlob may
// receive a message on failure.
HRESULT D3D12SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* rootSignature, D3D_ROOT_SIGNATURE_VERSION version,
                                    ID3DBlob** blob, ID3DBlob** errorBlob);

// ---- Pipeline state ----

struct D3D12_SHADER_BYTECODE {
    const void* pShaderBytecode;
    SIZE_T BytecodeLength;
};
struct D3D12_SO_DECLARATION_ENTRY;
struct D3D12_STREAM_OUTPUT_DESC { // must stay empty
    const D3D12_SO_DECLARATION_ENTRY* pSODeclaration;
    UINT NumEntries;
    const UINT* pBufferStrides;
    UINT NumStrides;
    UINT RasterizedStream;
};

enum D3D12_BLEND {
    D3D12_BLEND_ZERO = 1,
    D3D12_BLEND_ONE = 2,
    D3D12_BLEND_SRC_COLOR = 3,
    D3D12_BLEND_INV_SRC_COLOR = 4,
    D3D12_BLEND_SRC_ALPHA = 5,
    D3D12_BLEND_INV_SRC_ALPHA = 6,
    D3D12_BLEND_DEST_ALPHA = 7,
    D3D12_BLEND_INV_DEST_ALPHA = 8,
    D3D12_BLEND_DEST_COLOR = 9,
    D3D12_BLEND_INV_DEST_COLOR = 10,
};
enum D3D12_BLEND_OP {
    D3D12_BLEND_OP_ADD = 1,
    D3D12_BLEND_OP_SUBTRACT = 2,
    D3D12_BLEND_OP_REV_SUBTRACT = 3,
    // MIN and MAX compare the unscaled colours; the blend factors have no effect on them.
    D3D12_BLEND_OP_MIN = 4,
    D3D12_BLEND_OP_MAX = 5,
};
enum D3D12_LOGIC_OP { D3D12_LOGIC_OP_CLEAR = 0, D3D12_LOGIC_OP_NOOP = 4 };
enum D3D12_COLOR_WRITE_ENABLE {
    D3D12_COLOR_WRITE_ENABLE_RED = 1,
    D3D12_COLOR_WRITE_ENABLE_GREEN = 2,
    D3D12_COLOR_WRITE_ENABLE_BLUE = 4,
    D3D12_COLOR_WRITE_ENABLE_ALPHA = 8,
    D3D12_COLOR_WRITE_ENABLE_ALL = 15,
};
struct D3D12_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable;
    BOOL LogicOpEnable; // must be FALSE
    // Ordinary transparency is SRC_ALPHA, INV_SRC_ALPHA and ADD: a source of 1 with alpha 0.25
    // over 0.2 gives 0.25 × 1 + 0.75 × 0.2 = 0.4.
    D3D12_BLEND SrcBlend;
    D3D12_BLEND DestBlend;
    D3D12_BLEND_OP BlendOp;
    D3D12_BLEND SrcBlendAlpha;
    D3D12_BLEND DestBlendAlpha;
    D3D12_BLEND_OP BlendOpAlpha;
    D3D12_LOGIC_OP LogicOp;
    // Applies with blending off as well, so a zeroed struct writes no colour.
    UINT8 RenderTargetWriteMask;
};
struct D3D12_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    // When FALSE, RenderTarget[0] holds for all targets and the other entries are ignored.
    BOOL IndependentBlendEnable;
    D3D12_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

enum D3D12_FILL_MODE { D3D12_FILL_MODE_WIREFRAME = 2, D3D12_FILL_MODE_SOLID = 3 };
enum D3D12_CULL_MODE { D3D12_CULL_MODE_NONE = 1, D3D12_CULL_MODE_FRONT = 2, D3D12_CULL_MODE_BACK = 3 };
enum D3D12_CONSERVATIVE_RASTERIZATION_MODE { D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF = 0 };
struct D3D12_RASTERIZER_DESC {
    D3D12_FILL_MODE FillMode;
    D3D12_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
    UINT ForcedSampleCount;
    D3D12_CONSERVATIVE_RASTERIZATION_MODE ConservativeRaster;
};

enum D3D12_DEPTH_WRITE_MASK { D3D12_DEPTH_WRITE_MASK_ZERO = 0, D3D12_DEPTH_WRITE_MASK_ALL = 1 };
enum D3D12_STENCIL_OP { D3D12_STENCIL_OP_KEEP = 1 };
struct D3D12_DEPTH_STENCILOP_DESC {
    D3D12_STENCIL_OP StencilFailOp;
    D3D12_STENCIL_OP StencilDepthFailOp;
    D3D12_STENCIL_OP StencilPassOp;
    D3D12_COMPARISON_FUNC StencilFunc;
};
constexpr UINT8 D3D12_DEFAULT_STENCIL_READ_MASK = 0xff;
constexpr UINT8 D3D12_DEFAULT_STENCIL_WRITE_MASK = 0xff;
struct D3D12_DEPTH_STENCIL_DESC {
    // FALSE stops depth writes too, whatever the mask. To test without writing, keep this TRUE and
    // set DepthWriteMask to ZERO.
    BOOL DepthEnable;
    D3D12_DEPTH_WRITE_MASK DepthWriteMask;
    D3D12_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable; // must be FALSE
    UINT8 StencilReadMask;
    UINT8 StencilWriteMask;
    D3D12_DEPTH_STENCILOP_DESC FrontFace;
    D3D12_DEPTH_STENCILOP_DESC BackFace;
};

enum D3D12_INPUT_CLASSIFICATION { D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA = 0 };
// Places an element right after the previous one in its slot: following three floats at offset 0,
// it lands at 12.
constexpr UINT D3D12_APPEND_ALIGNED_ELEMENT = 0xffffffffu;
struct D3D12_INPUT_ELEMENT_DESC {
    LPCSTR SemanticName; // matched without regard to case, as HLSL semantics are
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D12_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};
struct D3D12_INPUT_LAYOUT_DESC {
    const D3D12_INPUT_ELEMENT_DESC* pInputElementDescs;
    UINT NumElements;
};

enum D3D12_INDEX_BUFFER_STRIP_CUT_VALUE { D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED = 0 };
enum D3D12_PRIMITIVE_TOPOLOGY_TYPE { D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE = 3 };
enum D3D12_PIPELINE_STATE_FLAGS { D3D12_PIPELINE_STATE_FLAG_NONE = 0 };
struct D3D12_CACHED_PIPELINE_STATE {
    const void* pCachedBlob;
    SIZE_T CachedBlobSizeInBytes;
};

struct D3D12_GRAPHICS_PIPELINE_STATE_DESC {
    ID3D12RootSignature* pRootSignature;
    D3D12_SHADER_BYTECODE VS;
    D3D12_SHADER_BYTECODE PS;
    D3D12_SHADER_BYTECODE DS; // the stages below must stay empty
    D3D12_SHADER_BYTECODE HS;
    D3D12_SHADER_BYTECODE GS;
    D3D12_STREAM_OUTPUT_DESC StreamOutput;
    D3D12_BLEND_DESC BlendState;
    // Bits of the samples that may be written; 0 from a zeroed struct lets nothing through, so
    // 0xffffffff is the usual value.
    UINT SampleMask;
    D3D12_RASTERIZER_DESC RasterizerState;
    D3D12_DEPTH_STENCIL_DESC DepthStencilState;
    D3D12_INPUT_LAYOUT_DESC InputLayout;
    D3D12_INDEX_BUFFER_STRIP_CUT_VALUE IBStripCutValue;
    D3D12_PRIMITIVE_TOPOLOGY_TYPE PrimitiveTopologyType;
    UINT NumRenderTargets;
    // Entries from NumRenderTargets on must be DXGI_FORMAT_UNKNOWN.
    DXGI_FORMAT RTVFormats[8];
    DXGI_FORMAT DSVFormat;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT NodeMask;
    D3D12_CACHED_PIPELINE_STATE CachedPSO;
    D3D12_PIPELINE_STATE_FLAGS Flags;
};

// ---- Command list structures ----

struct D3D12_VIEWPORT {
    FLOAT TopLeftX, TopLeftY, Width, Height, MinDepth, MaxDepth;
};
struct D3D12_RECT {
    // right and bottom are one past the last pixel, unlike the viewport above, which gives a width
    // and a height.
    LONG left, top, right, bottom;
};

enum D3D12_CLEAR_FLAGS { D3D12_CLEAR_FLAG_DEPTH = 0x1, D3D12_CLEAR_FLAG_STENCIL = 0x2 };
enum D3D_PRIMITIVE_TOPOLOGY { D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5 };

struct D3D12_VERTEX_BUFFER_VIEW {
    D3D12_GPU_VIRTUAL_ADDRESS BufferLocation;
    UINT SizeInBytes;
    // The step from one vertex to the next: 1152 bytes at a stride of 32 hold 36 vertices.
    UINT StrideInBytes;
};
struct D3D12_INDEX_BUFFER_VIEW {
    D3D12_GPU_VIRTUAL_ADDRESS BufferLocation;
    UINT SizeInBytes;
    DXGI_FORMAT Format; // DXGI_FORMAT_R32_UINT only
};

enum D3D12_RESOURCE_BARRIER_TYPE { D3D12_RESOURCE_BARRIER_TYPE_TRANSITION = 0 };
enum D3D12_RESOURCE_BARRIER_FLAGS {
    D3D12_RESOURCE_BARRIER_FLAG_NONE = 0,
    // Splits a transition: it begins here and must be ended later by a barrier with END_ONLY and
    // the same states, with the resource unused in between.
    D3D12_RESOURCE_BARRIER_FLAG_BEGIN_ONLY = 0x1,
    D3D12_RESOURCE_BARRIER_FLAG_END_ONLY = 0x2,
};
constexpr UINT D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES = 0xffffffffu;
struct D3D12_RESOURCE_TRANSITION_BARRIER {
    ID3D12Resource* pResource;
    UINT Subresource;
    // Must be the state the resource is really in, that is, the StateAfter of its last transition
    // or its initial state.
    D3D12_RESOURCE_STATES StateBefore;
    D3D12_RESOURCE_STATES StateAfter;
};
struct D3D12_RESOURCE_BARRIER {
    D3D12_RESOURCE_BARRIER_TYPE Type;
    D3D12_RESOURCE_BARRIER_FLAGS Flags;
    union {
        D3D12_RESOURCE_TRANSITION_BARRIER Transition;
    };
};

enum D3D12_TEXTURE_COPY_TYPE {
    D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX = 0,
    D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT = 1,
};
struct D3D12_TEXTURE_COPY_LOCATION {
    ID3D12Resource* pResource;
    // Tells which union member is read: a footprint for a buffer, an index for a texture.
    D3D12_TEXTURE_COPY_TYPE Type;
    union {
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT PlacedFootprint;
        // Mip 2 of slice 1 in a texture with 5 mips is 2 + 1 × 5 = 7.
        UINT SubresourceIndex; // mip + array slice × mip count
    };
};

enum D3D12_FENCE_FLAGS { D3D12_FENCE_FLAG_NONE = 0 };

// ---- Interfaces ----

struct ID3D12RootSignature : IUnknown {
    static constexpr IID iid{0x0111};
    using Base = IUnknown;
};

struct ID3D12PipelineState : IUnknown {
    static constexpr IID iid{0x0112};
    using Base = IUnknown;
};

struct ID3D12Resource : IUnknown {
    static constexpr IID iid{0x0113};
    using Base = IUnknown;
    // Buffers on upload and readback heaps only; the address stays valid until the resource ends.
    virtual HRESULT Map(UINT subresource, const D3D12_RANGE* readRange, void** data) = 0;
    virtual void Unmap(UINT subresource, const D3D12_RANGE* writtenRange) = 0;
    virtual D3D12_GPU_VIRTUAL_ADDRESS GetGPUVirtualAddress() = 0; // buffers only, 0 otherwise
    virtual D3D12_RESOURCE_DESC GetDesc() = 0;
    virtual HRESULT GetDevice(REFIID riid, void** device) = 0;
};

struct ID3D12DescriptorHeap : IUnknown {
    static constexpr IID iid{0x0114};
    using Base = IUnknown;
    virtual D3D12_DESCRIPTOR_HEAP_DESC GetDesc() = 0;
    virtual D3D12_CPU_DESCRIPTOR_HANDLE GetCPUDescriptorHandleForHeapStart() = 0;
    virtual D3D12_GPU_DESCRIPTOR_HANDLE GetGPUDescriptorHandleForHeapStart() = 0;
};

struct ID3D12Fence : IUnknown {
    static constexpr IID iid{0x0115};
    using Base = IUnknown;
    // After a device loss this is UINT64_MAX, which satisfies any wait, so success has to be
    // confirmed with GetDeviceRemovedReason.
    virtual UINT64 GetCompletedValue() = 0;
    // A null event blocks until the value is reached.
    virtual HRESULT SetEventOnCompletion(UINT64 value, HANDLE event) = 0;
    virtual HRESULT Signal(UINT64 value) = 0; // from the CPU; values only grow
};

struct ID3D12CommandAllocator : IUnknown {
    static constexpr IID iid{0x0116};
    using Base = IUnknown;
    // Only once the GPU has finished every list recorded from this allocator.
    virtual HRESULT Reset() = 0;
};

struct ID3D12CommandList : IUnknown {
    static constexpr IID iid{0x0117};
    using Base = IUnknown;
};

struct ID3D12GraphicsCommandList : ID3D12CommandList {
    static constexpr IID iid{0x0118};
    using Base = ID3D12CommandList;
    // Ends recording; the queue takes closed lists only.
    virtual HRESULT Close() = 0;
    // The list must be closed first. It may be reset as soon as it has been submitted, but its
    // allocator has to wait for the GPU.
    virtual HRESULT Reset(ID3D12CommandAllocator* allocator, ID3D12PipelineState* initialState) = 0;
    virtual void ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) = 0;
    virtual void CopyBufferRegion(ID3D12Resource* dst, UINT64 dstOffset, ID3D12Resource* src, UINT64 srcOffset,
                                  UINT64 numBytes) = 0;
    virtual void CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* dst, UINT dstX, UINT dstY, UINT dstZ,
                                   const D3D12_TEXTURE_COPY_LOCATION* src, const D3D12_BOX* srcBox) = 0;
    virtual void CopyResource(ID3D12Resource* dst, ID3D12Resource* src) = 0;
    virtual void RSSetViewports(UINT count, const D3D12_VIEWPORT* viewports) = 0;
    virtual void RSSetScissorRects(UINT count, const D3D12_RECT* rects) = 0;
    virtual void ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4], UINT numRects,
                                       const D3D12_RECT* rects) = 0;
    virtual void ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, D3D12_CLEAR_FLAGS flags, FLOAT depth,
                                       UINT8 stencil, UINT numRects, const D3D12_RECT* rects) = 0;
    // With singleHandleToDescriptorRange TRUE, rtvs points to one handle and the targets are
    // consecutive records from there; with FALSE it is an array of handles.
    virtual void OMSetRenderTargets(UINT numRenderTargets, const D3D12_CPU_DESCRIPTOR_HANDLE* rtvs,
                                    BOOL singleHandleToDescriptorRange, const D3D12_CPU_DESCRIPTOR_HANDLE* dsv) = 0;
    // Comes before the root tables, whose GPU handles must lie in the heaps set here.
    virtual void SetDescriptorHeaps(UINT count, ID3D12DescriptorHeap* const* heaps) = 0;
    // Changing the root signature drops the tables set before, so they are set again afterwards.
    virtual void SetGraphicsRootSignature(ID3D12RootSignature* rootSignature) = 0;
    virtual void SetGraphicsRootDescriptorTable(UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) = 0;
    virtual void SetPipelineState(ID3D12PipelineState* state) = 0;
    virtual void IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void IASetVertexBuffers(UINT startSlot, UINT count, const D3D12_VERTEX_BUFFER_VIEW* views) = 0;
    virtual void IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view) = 0;
    virtual void DrawIndexedInstanced(UINT indexCountPerInstance, UINT instanceCount, UINT startIndex, INT baseVertex,
                                      UINT startInstance) = 0;
};

struct ID3D12CommandQueue : IUnknown {
    static constexpr IID iid{0x0119};
    using Base = IUnknown;
    virtual void ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) = 0;
    // The fence takes the value once the work submitted before this call is done, which is how the
    // CPU learns that an allocator or upload buffer is free again.
    virtual HRESULT Signal(ID3D12Fence* fence, UINT64 value) = 0;
};

struct ID3D12Device : IUnknown {
    static constexpr IID iid{0x0120};
    using Base = IUnknown;
    virtual HRESULT CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** queue) = 0;
    virtual HRESULT CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** allocator) = 0;
    // The new list is already recording, so it must be closed before its first Reset.
    virtual HRESULT CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                                      ID3D12PipelineState* initialState, REFIID riid, void** list) = 0;
    virtual HRESULT CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid, void** heap) = 0;
    virtual UINT GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) = 0;
    virtual HRESULT CreateRootSignature(UINT nodeMask, const void* blob, SIZE_T blobLength, REFIID riid,
                                        void** rootSignature) = 0;
    virtual HRESULT CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                void** state) = 0;
    virtual HRESULT CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS heapFlags,
                                            const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES initialState,
                                            const D3D12_CLEAR_VALUE* optimizedClearValue, REFIID riid,
                                            void** resource) = 0;
    // The view calls return nothing: a refused description is logged and leaves an empty record.
    virtual void CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                          D3D12_CPU_DESCRIPTOR_HANDLE dest) = 0;
    virtual void CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                          D3D12_CPU_DESCRIPTOR_HANDLE dest) = 0;
    virtual void CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                        D3D12_CPU_DESCRIPTOR_HANDLE dest) = 0;
    virtual void CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                        D3D12_CPU_DESCRIPTOR_HANDLE dest) = 0;
    virtual void CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) = 0;
    virtual HRESULT CreateFence(UINT64 initialValue, D3D12_FENCE_FLAGS flags, REFIID riid, void** fence) = 0;
    // Works out the buffer layout for an upload or readback: RowPitch includes the padding,
    // rowSizeInBytes does not, as in 512 and 400 for 100 texels of 4 bytes.
    virtual void GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT firstSubresource, UINT numSubresources,
                                       UINT64 baseOffset, D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* numRows,
                                       UINT64* rowSizeInBytes, UINT64* totalBytes) = 0;
    // S_OK, or why the device was lost (DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_HUNG).
    virtual HRESULT GetDeviceRemovedReason() = 0;
};

// adapter: an IDXGIAdapter1, or null for the default adapter. With a null device pointer the call
// only tells whether a device could be made (S_FALSE).
HRESULT D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid, void** device);
