// Root signatures (serialised to a blob of our own and read back by the device) and graphics
// pipeline states. A root signature becomes one push-descriptor set layout: every register of every
// table gets its own binding (bN at N, tN at 16 + N, sN at 32 + N), which keeps one set bound
// whatever the number of parameters.
#include "engine/d3d12_on_vulkan/Objects.h"
#include "engine/d3d12_on_vulkan/ShaderBlob.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

using namespace d3d12vk;

// ---- Serialisation ----

static constexpr uint32_t rootSignatureMagic = 0x32475352; // "RSG2"

// Checks one range and says what is wrong with it, or returns null.
static const char* rangeProblem(const D3D12_DESCRIPTOR_RANGE& r) {
    // The device runs this check too, on range types cast from raw blob words. It is what lets
    // translateRange treat whatever is neither CBV nor SRV as a sampler range.
    if (r.RangeType != D3D12_DESCRIPTOR_RANGE_TYPE_CBV && r.RangeType != D3D12_DESCRIPTOR_RANGE_TYPE_SRV &&
        r.RangeType != D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER)
        return "only constant-buffer, shader-resource and sampler ranges are supported";
    if (r.RegisterSpace != 0)
        return "only register space 0 is supported";
    // Testing the base first keeps the subtraction from wrapping, and comparing against the
    // remainder avoids the sum base + count, which could overflow. With 16 registers, base 12
    // leaves 4: a count of 4 passes and 5 fails. An unbounded range, whose count is UINT_MAX,
    // fails here as well.
    if (r.NumDescriptors == 0 || r.BaseShaderRegister >= registersPerClass ||
        r.NumDescriptors > registersPerClass - r.BaseShaderRegister)
        return "registers 0 to 15 of each class are supported";
    return nullptr;
}

// The same for a static sampler.
static const char* staticSamplerProblem(const D3D12_STATIC_SAMPLER_DESC& s) {
    if (s.RegisterSpace != 0)
        return "only register space 0 is supported";
    // One sampler takes one register, so a plain upper bound is enough; no count has to be added.
    if (s.ShaderRegister >= registersPerClass)
        return "sampler registers 0 to 15 are supported";
    // readStaticSampler uses this value as an index into its three-row colour table, so the bound
    // must match the number of rows there.
    if (s.BorderColor > D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE)
        return "static border colours: transparent black, opaque black or opaque white";
    return nullptr;
}

// Carries a float through the blob's 32-bit words bit for bit, so 1.0f is stored as 0x3F800000.
// Copying the bytes avoids the undefined behaviour of reading a float through an integer pointer.
static uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The inverse of floatBits; the pair gives back the same value, infinities included.
static float bitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Flattens the description into 32-bit words: magic, flags and parameter count, then for each
// table its visibility, range count and five words per range, then the sampler count and thirteen
// words per static sampler. One table with one range and no samplers takes 3 + 2 + 5 + 1 = 11
// words, or 44 bytes. readTable, readRange and readStaticSampler consume the words in this same
// order, so a change here needs the matching change there.
extern "C" HRESULT WINAPI D3D12SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* desc,
                                                      D3D_ROOT_SIGNATURE_VERSION version, ID3DBlob** blob,
                                                      ID3DBlob** errorBlob) {
    // Both outputs are cleared before any check, so a caller that releases them after a failure
    // finds null and not a stale pointer.
    if (blob)
        *blob = nullptr;
    if (errorBlob)
        *errorBlob = nullptr;
    // Gives the caller a text for limits of this layer. Missing pointers and a wrong version
    // return E_INVALIDARG without one.
    auto fail = [&](const std::string& message) {
        if (errorBlob)
            *errorBlob = BlobImpl::fromText(message);
        return E_INVALIDARG;
    };
    if (!desc || !blob || version != D3D_ROOT_SIGNATURE_VERSION_1)
        return E_INVALIDARG;
    if (desc->NumStaticSamplers > registersPerClass)
        return fail("at most 16 static samplers");
    // A null array is accepted as long as its count is zero; the parameters below follow the same
    // rule.
    if (desc->NumStaticSamplers > 0 && !desc->pStaticSamplers)
        return E_INVALIDARG;
    // CreateRootSignature applies the same limit of 64 when reading, so the two numbers have to
    // move together.
    if (desc->NumParameters > 64)
        return fail("at most 64 root parameters");
    if (desc->NumParameters > 0 && !desc->pParameters)
        return E_INVALIDARG;
    std::vector<uint32_t> words = {rootSignatureMagic, uint32_t(desc->Flags), desc->NumParameters};
    for (UINT p = 0; p < desc->NumParameters; ++p) {
        const D3D12_ROOT_PARAMETER& parameter = desc->pParameters[p];
        // Root constants and root descriptors stop here. This test must come before
        // DescriptorTable is read, because that member shares a union with the other parameter
        // kinds.
        if (parameter.ParameterType != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
            return fail("root parameter " + std::to_string(p) + ": only descriptor tables are supported");
        const D3D12_ROOT_DESCRIPTOR_TABLE& table = parameter.DescriptorTable;
        // readTable enforces the same 1 to 16 ranges on the way back.
        if (table.NumDescriptorRanges == 0 || !table.pDescriptorRanges || table.NumDescriptorRanges > 16)
            return fail("root parameter " + std::to_string(p) + ": a table needs 1 to 16 ranges");
        words.push_back(uint32_t(parameter.ShaderVisibility));
        words.push_back(table.NumDescriptorRanges);
        for (UINT r = 0; r < table.NumDescriptorRanges; ++r) {
            const D3D12_DESCRIPTOR_RANGE& range = table.pDescriptorRanges[r];
            if (const char* problem = rangeProblem(range))
                return fail("root parameter " + std::to_string(p) + ": " + problem);
            // The offset is stored as given, so the append marker goes into the blob unresolved;
            // translateRange turns it into a real offset.
            words.insert(words.end(), {uint32_t(range.RangeType), range.NumDescriptors, range.BaseShaderRegister,
                                       range.RegisterSpace, range.OffsetInDescriptorsFromTableStart});
        }
    }
    // Written even when it is zero, since the reader refuses a blob that ends before this word.
    words.push_back(desc->NumStaticSamplers);
    for (UINT i = 0; i < desc->NumStaticSamplers; ++i) {
        const D3D12_STATIC_SAMPLER_DESC& sampler = desc->pStaticSamplers[i];
        if (const char* problem = staticSamplerProblem(sampler))
            return fail("static sampler " + std::to_string(i) + ": " + problem);
        // The order of these thirteen words is the order in which readStaticSampler picks w[0] to
        // w[12].
        words.insert(words.end(), {uint32_t(sampler.Filter), uint32_t(sampler.AddressU), uint32_t(sampler.AddressV),
                                   uint32_t(sampler.AddressW), floatBits(sampler.MipLODBias), sampler.MaxAnisotropy,
                                   uint32_t(sampler.ComparisonFunc), uint32_t(sampler.BorderColor),
                                   floatBits(sampler.MinLOD), floatBits(sampler.MaxLOD), sampler.ShaderRegister,
                                   sampler.RegisterSpace, uint32_t(sampler.ShaderVisibility)});
    }
    // Four bytes per word, in the machine's own byte order; the device copies them back into words
    // the same way.
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    *blob = new BlobImpl(std::move(bytes));
    return S_OK;
}

// ---- Root signature ----

namespace {

// A cursor over words that it does not own; the array must outlive it. At the end, next returns
// false and leaves the target untouched, so a variable that started at zero stays zero.
struct WordReader {
    const uint32_t* words;
    size_t count;
    size_t at = 0;
    bool next(uint32_t* value) {
        if (at >= count)
            return false;
        *value = words[at++];
        return true;
    }
};

// Visibility is not validated when a blob is read: all values other than vertex and pixel,
// D3D12_SHADER_VISIBILITY_ALL among them, give both stages.
VkShaderStageFlags stagesFor(uint32_t visibility) {
    switch (visibility) {
    case D3D12_SHADER_VISIBILITY_VERTEX: return VK_SHADER_STAGE_VERTEX_BIT;
    case D3D12_SHADER_VISIBILITY_PIXEL: return VK_SHADER_STAGE_FRAGMENT_BIT;
    default: return VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    }
}

// One push-descriptor set and the pipeline layout around it.
bool createPushLayout(VulkanDevice& vk, const std::vector<VkDescriptorSetLayoutBinding>& bindings,
                      VkDescriptorSetLayout* setLayout, VkPipelineLayout* layout) {
    // Used for the root signature and again for each pipeline state. If the second creation fails,
    // *setLayout already holds a live handle. Both callers pass members of their object, whose
    // destructor then destroys it.
    VkDescriptorSetLayoutCreateInfo setInfo =
        vkInit<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    // With this flag the descriptors are written straight into the command buffer, so no
    // descriptor pool or set has to be allocated for this layout.
    setInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
    setInfo.bindingCount = uint32_t(bindings.size());
    setInfo.pBindings = bindings.data();
    if (vkCreateDescriptorSetLayout(vk.device, &setInfo, nullptr, setLayout) != VK_SUCCESS)
        return false;
    VkPipelineLayoutCreateInfo layoutInfo =
        vkInit<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = setLayout;
    return vkCreatePipelineLayout(vk.device, &layoutInfo, nullptr, layout) == VK_SUCCESS;
}

} // namespace

namespace {

// Reads the five words of one range in the serialiser's order and returns false if the blob ends
// early, in which case the range may be half filled.
bool readRange(WordReader& in, D3D12_DESCRIPTOR_RANGE* range) {
    uint32_t type = 0;
    if (!in.next(&type) || !in.next(&range->NumDescriptors) || !in.next(&range->BaseShaderRegister) ||
        !in.next(&range->RegisterSpace) || !in.next(&range->OffsetInDescriptorsFromTableStart))
        return false;
    // The cast accepts any number, so the caller has to pass the range through rangeProblem before
    // translating it.
    range->RangeType = D3D12_DESCRIPTOR_RANGE_TYPE(type);
    return true;
}

// A checked range as push-descriptor bindings; tableEnd is where the table's previous range ended.
RootSignatureImpl::Range translateRange(const D3D12_DESCRIPTOR_RANGE& range, uint32_t tableEnd) {
    RootSignatureImpl::Range mapped;
    // Each register class starts at its own base, which keeps equal register numbers of different
    // classes apart: b2, t2 and s2 become bindings 2, 18 and 34.
    switch (range.RangeType) {
    case D3D12_DESCRIPTOR_RANGE_TYPE_CBV:
        mapped.kind = Descriptor::ConstantBuffer;
        mapped.type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        mapped.binding = constantBufferBindingBase;
        break;
    case D3D12_DESCRIPTOR_RANGE_TYPE_SRV:
        mapped.kind = Descriptor::Texture;
        mapped.type = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        mapped.binding = textureBindingBase;
        break;
    // Only sampler ranges reach this case, as rangeProblem has refused the remaining types.
    default:
        mapped.kind = Descriptor::Sampler;
        mapped.type = VK_DESCRIPTOR_TYPE_SAMPLER;
        mapped.binding = samplerBindingBase;
        break;
    }
    mapped.binding += range.BaseShaderRegister;
    mapped.count = range.NumDescriptors;
    uint32_t offset = range.OffsetInDescriptorsFromTableStart;
    // An appended range starts where the previous one ended, and the first starts at 0. For two
    // constant buffers followed by three appended textures, the offsets are 0 and 2, and the table
    // then ends at 5.
    mapped.offsetInTable = offset == D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND ? tableEnd : offset;
    return mapped;
}

// Reads one descriptor table, checks it and appends its ranges' bindings (each register once over
// the whole signature, tracked in used).
bool readTable(WordReader& in, RootSignatureImpl::Parameter* parameter,
               std::vector<VkDescriptorSetLayoutBinding>* bindings, std::set<uint32_t>* used) {
    // The range count is bounded before the loop, so a damaged blob cannot ask for a huge number
    // of iterations.
    uint32_t visibility = 0, rangeCount = 0;
    if (!in.next(&visibility) || !in.next(&rangeCount) || rangeCount == 0 || rangeCount > 16)
        return false;
    uint32_t tableEnd = 0;
    for (uint32_t r = 0; r < rangeCount; ++r) {
        D3D12_DESCRIPTOR_RANGE range;
        if (!readRange(in, &range))
            return false;
        // The blob's bytes come from the caller and need not have passed through the serialiser,
        // so the ranges are checked again.
        if (const char* problem = rangeProblem(range)) {
            logError("root signature: %s", problem);
            return false;
        }
        RootSignatureImpl::Range mapped = translateRange(range, tableEnd);
        // The bound also keeps the next sum small: the end is at most 1000000 plus 16, far from
        // wrapping.
        if (mapped.offsetInTable > 1000000) // no heap is larger
            return false;
        tableEnd = mapped.offsetInTable + mapped.count;
        // Samplers live in sampler heaps, everything else in view heaps: a table holds one kind.
        if (!parameter->ranges.empty() &&
            (parameter->ranges[0].kind == Descriptor::Sampler) != (mapped.kind == Descriptor::Sampler)) {
            logError("root signature: a table mixes samplers with other descriptors");
            return false;
        }
        for (uint32_t k = 0; k < mapped.count; ++k) {
            // insert reports false for a number already in the set. Because the set holds binding
            // numbers, b0 and t0 do not collide, while t0 to t3 in one table and t3 in another do.
            if (!used->insert(mapped.binding + k).second) {
                logError("root signature: a register appears in two ranges");
                return false;
            }
            // A range becomes single-descriptor bindings and not one array: t4 with a count of 2
            // gives bindings 20 and 21. That makes the size of the binding list equal to the
            // number of descriptors pushed, which CreateRootSignature compares with the driver's
            // limit.
            bindings->push_back({mapped.binding + k, mapped.type, 1, stagesFor(visibility), nullptr});
        }
        parameter->ranges.push_back(mapped);
    }
    return true;
}

// Reads one static sampler and makes its Vulkan sampler and binding.
bool readStaticSampler(WordReader& in, VulkanDevice& vk, RootSignatureImpl* signature, std::set<uint32_t>* used) {
    // All thirteen words are read before any is used, so a truncated blob creates no sampler.
    uint32_t w[13];
    for (uint32_t& word : w)
        if (!in.next(&word))
            return false;
    D3D12_STATIC_SAMPLER_DESC s = {D3D12_FILTER(w[0]),
                                   D3D12_TEXTURE_ADDRESS_MODE(w[1]),
                                   D3D12_TEXTURE_ADDRESS_MODE(w[2]),
                                   D3D12_TEXTURE_ADDRESS_MODE(w[3]),
                                   bitsFloat(w[4]),
                                   w[5],
                                   D3D12_COMPARISON_FUNC(w[6]),
                                   D3D12_STATIC_BORDER_COLOR(w[7]),
                                   bitsFloat(w[8]),
                                   bitsFloat(w[9]),
                                   w[10],
                                   w[11],
                                   D3D12_SHADER_VISIBILITY(w[12])};
    // Must come before the border colour is used as an index below.
    if (const char* problem = staticSamplerProblem(s)) {
        logError("root signature: %s", problem);
        return false;
    }
    // The set already holds the registers of the tables' sampler ranges, so a static sampler
    // cannot take a register that a table uses: s1 in both places would claim binding 33 twice.
    if (!used->insert(samplerBindingBase + s.ShaderRegister).second) {
        logError("root signature: a register appears in two ranges");
        return false;
    }
    // Rows follow the enum's order: transparent black, opaque black, opaque white, each as RGBA.
    static constexpr FLOAT borders[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    // A static sampler names its border colour, whereas D3D12_SAMPLER_DESC wants four floats. The
    // braces leave them zero until the copy below fills them in.
    D3D12_SAMPLER_DESC desc = {s.Filter,        s.AddressU,       s.AddressV, s.AddressW, s.MipLODBias,
                               s.MaxAnisotropy, s.ComparisonFunc, {},         s.MinLOD,   s.MaxLOD};
    std::memcpy(desc.BorderColor, borders[s.BorderColor], sizeof(desc.BorderColor));
    VkSampler sampler = createSampler(vk.device, desc);
    if (!sampler)
        return false;
    // Handing the sampler to the signature at once makes its destructor responsible, even if a
    // later sampler fails. The two lists grow together, so the same index in both means the same
    // static sampler.
    signature->staticSamplers.push_back(sampler);
    signature->staticSamplerBindings.push_back({samplerBindingBase + s.ShaderRegister, VK_DESCRIPTOR_TYPE_SAMPLER, 1,
                                                stagesFor(uint32_t(s.ShaderVisibility)), nullptr});
    return true;
}

} // namespace

// Also runs on half-built signatures, when CreateRootSignature returns early, hence the tests for
// handles that were never made. It goes through device, which therefore has to be set before any
// such return.
RootSignatureImpl::~RootSignatureImpl() {
    VkDevice d = device->vk->device;
    for (VkSampler sampler : staticSamplers)
        vkDestroySampler(d, sampler, nullptr);
    if (layout)
        vkDestroyPipelineLayout(d, layout, nullptr);
    if (setLayout)
        vkDestroyDescriptorSetLayout(d, setLayout, nullptr);
}

// Reads the blob back, makes the static samplers and then builds the Vulkan layouts. Parsing
// checks everything again, so a blob that did not come from the serialiser is refused and not
// misread.
HRESULT DeviceImpl::CreateRootSignature(UINT, const void* blob, SIZE_T length, REFIID riid, void** out) {
    if (out) // a failure leaves no object behind
        *out = nullptr;
    // Twelve bytes are the three header words, which is why the results of the first three reads
    // below can be ignored.
    if (!blob || length % 4 != 0 || length < 12)
        return E_INVALIDARG;
    // Copying into a vector gives properly aligned words, whatever the alignment of the caller's
    // pointer.
    std::vector<uint32_t> words(length / 4);
    std::memcpy(words.data(), blob, length);
    WordReader in{words.data(), words.size()};
    uint32_t magic = 0, flags = 0, parameterCount = 0;
    in.next(&magic);
    in.next(&flags);
    in.next(&parameterCount);
    if (magic != rootSignatureMagic || parameterCount > 64)
        return E_INVALIDARG;

    // The owner takes a reference of its own, and Release gives up the one that came with new.
    // From here on the owner alone keeps the signature alive, so a plain return destroys it
    // together with whatever it has collected.
    auto* signature = new RootSignatureImpl();
    signature->device = this;
    Ref<RootSignatureImpl> owner(signature); // ends it on every early return
    signature->Release();
    // One set for all tables and static samplers, because they share a single descriptor set in
    // which a binding number may occur once.
    std::set<uint32_t> used;
    for (uint32_t p = 0; p < parameterCount; ++p) {
        RootSignatureImpl::Parameter parameter;
        if (!readTable(in, &parameter, &signature->bindings, &used))
            return E_INVALIDARG;
        signature->parameters.push_back(parameter);
    }
    uint32_t samplerCount = 0;
    // The same bound as in the serialiser; it also limits the reservation that follows.
    if (!in.next(&samplerCount) || samplerCount > registersPerClass)
        return E_INVALIDARG;
    // Room for all the handles up front, so storing a freshly made sampler needs no reallocation.
    signature->staticSamplers.reserve(samplerCount);
    for (uint32_t i = 0; i < samplerCount; ++i)
        if (!readStaticSampler(in, *vk, signature, &used))
            return E_INVALIDARG;
    // Static samplers are pushed like a table's samplers, once per layout a list pushes through
    // (software drivers ignore immutable samplers in push-descriptor layouts).
    for (const VkDescriptorSetLayoutBinding& binding : signature->staticSamplerBindings)
        signature->bindings.push_back(binding);
    // A word left over means that the blob does not have the layout its counts promise, so the
    // read is expected to fail here.
    uint32_t trailing = 0;
    if (in.next(&trailing))
        return E_INVALIDARG;
    // Has to follow the merge above, since static samplers use up push descriptors too. A table of
    // 30 textures and samplers with 3 static samplers counts as 33.
    if (signature->bindings.size() > vk->maxPushDescriptors) {
        logError("root signature: %zu descriptors, the driver pushes at most %u", signature->bindings.size(),
                 vk->maxPushDescriptors);
        return E_INVALIDARG;
    }

    if (!createPushLayout(*vk, signature->bindings, &signature->setLayout, &signature->layout))
        return E_OUTOFMEMORY;
    signature->AddRef(); // for the caller; the local owner lets go below
    return handOver(signature, riid, out);
}

// ---- Pipeline state ----

PipelineStateImpl::~PipelineStateImpl() {
    // The layouts destroyed here belong to the state itself; the root signature has its own pair.
    // Handles are tested because creation can stop before the pipeline, or even the layouts,
    // exist.
    VkDevice d = device->vk->device;
    if (pipeline)
        vkDestroyPipeline(d, pipeline, nullptr);
    if (layout)
        vkDestroyPipelineLayout(d, layout, nullptr);
    if (setLayout)
        vkDestroyDescriptorSetLayout(d, setLayout, nullptr);
}

namespace {

// Factors without a case of their own, D3D12_BLEND_ONE among them, become ONE.
VkBlendFactor blendFactor(D3D12_BLEND blend) {
    switch (blend) {
    case D3D12_BLEND_ZERO: return VK_BLEND_FACTOR_ZERO;
    case D3D12_BLEND_SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    case D3D12_BLEND_INV_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case D3D12_BLEND_SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case D3D12_BLEND_INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case D3D12_BLEND_DEST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case D3D12_BLEND_INV_DEST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case D3D12_BLEND_DEST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case D3D12_BLEND_INV_DEST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    default: return VK_BLEND_FACTOR_ONE;
    }
}

// D3D12_BLEND_OP_ADD and values not listed become ADD.
VkBlendOp blendOp(D3D12_BLEND_OP op) {
    switch (op) {
    case D3D12_BLEND_OP_SUBTRACT: return VK_BLEND_OP_SUBTRACT;
    case D3D12_BLEND_OP_REV_SUBTRACT: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case D3D12_BLEND_OP_MIN: return VK_BLEND_OP_MIN;
    case D3D12_BLEND_OP_MAX: return VK_BLEND_OP_MAX;
    default: return VK_BLEND_OP_ADD;
    }
}

// Direct3D semantics ignore case, so the layout's name is raised to upper case before the
// comparison; the shader's name has to be in upper case already. "Texcoord" with index 1 matches
// TEXCOORD with index 1. A null name matches nothing.
bool sameSemantic(const char* name, UINT index, const ShaderVariable& v) {
    if (!name || index != v.index)
        return false;
    std::string upper(name);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper == v.semantic;
}

// Owns a module for the length of buildPipeline; Vulkan no longer needs it once the pipeline
// exists. Pass it by pointer, since a copy would destroy the same module a second time.
struct ShaderModule {
    VkDevice device = VK_NULL_HANDLE;
    VkShaderModule module = VK_NULL_HANDLE;
    ~ShaderModule() {
        if (module)
            vkDestroyShaderModule(device, module, nullptr);
    }
};

bool makeModule(VkDevice device, const std::vector<uint32_t>& spirv, ShaderModule* out) {
    VkShaderModuleCreateInfo info = vkInit<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    // Vulkan wants the size in bytes, while the vector counts 32-bit words.
    info.codeSize = spirv.size() * 4;
    info.pCode = spirv.data();
    out->device = device;
    return vkCreateShaderModule(device, &info, nullptr, &out->module) == VK_SUCCESS;
}

// Either a null pointer or a zero length marks a stage as absent.
bool emptyStage(const D3D12_SHADER_BYTECODE& code) { return !code.pShaderBytecode || code.BytecodeLength == 0; }

// ---- Checks ----

// Decodes both shaders; false, with a message, for what the layer does not support or cannot bind.
bool checkPipelineDesc(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc, const RootSignatureImpl* root, ShaderBlob* vs,
                       ShaderBlob* ps) {
    // The order counts: a stage is looked at only after its blob has been decoded. root is null
    // both when the caller gave none and when the object is not a RootSignatureImpl.
    if (!root || !decodeShaderBlob(desc.VS.pShaderBytecode, desc.VS.BytecodeLength, vs) ||
        vs->stage != ShaderBlob::Vertex || !decodeShaderBlob(desc.PS.pShaderBytecode, desc.PS.BytecodeLength, ps) ||
        ps->stage != ShaderBlob::Pixel) {
        logError("pipeline state: a root signature, a vertex and a pixel shader of D3DCompile are needed");
        return false;
    }
    // buildPipeline relies on these limits. Its arrays for blend states and colour formats have
    // eight entries, and it sets fill mode, topology and sample count to fixed values.
    if (!emptyStage(desc.DS) || !emptyStage(desc.HS) || !emptyStage(desc.GS) || desc.StreamOutput.NumEntries ||
        desc.NumRenderTargets > 8 || desc.SampleDesc.Count != 1 ||
        desc.PrimitiveTopologyType != D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE ||
        desc.RasterizerState.FillMode != D3D12_FILL_MODE_SOLID || desc.DepthStencilState.StencilEnable) {
        logError("pipeline state: only vertex and pixel shaders, solid triangles, one sample, no stencil");
        return false;
    }
    // Shaders name their resources by binding number, so the comparison is between plain numbers:
    // a shader that reads t2 needs binding 18 in the root signature. Checking here gives a
    // readable message before Vulkan is asked to build anything.
    std::set<uint32_t> bound; // tables' registers and static samplers
    for (const VkDescriptorSetLayoutBinding& b : root->bindings)
        bound.insert(b.binding);
    for (const ShaderBlob* shader : {vs, ps})
        for (uint32_t binding : shader->bindings)
            if (!bound.count(binding)) {
                logError("pipeline state: the shader reads binding %u, which the root signature does not have",
                         binding);
                return false;
            }
    return true;
}

// ---- Translation ----

struct VertexInputPlan {
    // One attribute per input of the vertex shader, but one binding per slot up to the highest one
    // used.
    std::vector<VkVertexInputAttributeDescription> attributes;
    std::vector<VkVertexInputBindingDescription> bindings;
    uint32_t slotEnd[16] = {}; // each slot's stride: the end of its last element
    // The highest slot used plus one, not the number of slots in use.
    uint32_t slotCount = 0;
};

// Elements are matched to the vertex shader's inputs by semantic; offsets append.
bool translateVertexInput(const D3D12_INPUT_LAYOUT_DESC& layout, const ShaderBlob& vs, VertexInputPlan* plan) {
    // Resolved offsets, kept per element because the append marker in the description cannot be
    // handed to Vulkan.
    std::vector<uint32_t> offsets(layout.NumElements);
    for (UINT i = 0; i < layout.NumElements; ++i) {
        const D3D12_INPUT_ELEMENT_DESC& e = layout.pInputElementDescs[i];
        uint32_t size = formatBytes(e.Format);
        // The slot is tested before it indexes slotEnd, which has 16 entries. A size of zero marks
        // a format that cannot be used for vertices here.
        if (e.InputSlot >= 16 || size == 0 || e.InputSlotClass != D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA) {
            logError("pipeline state: input element %u (%s) is not supported", i, e.SemanticName ? e.SemanticName : "");
            return false;
        }
        // An appended element starts at the current end of its own slot. A 12-byte element
        // followed by an appended 8-byte one gets offsets 0 and 12, and the slot's stride becomes
        // 20.
        offsets[i] =
            e.AlignedByteOffset == D3D12_APPEND_ALIGNED_ELEMENT ? plan->slotEnd[e.InputSlot] : e.AlignedByteOffset;
        // The maximum is needed because explicit offsets may come in any order: an element at 0
        // listed after one at 12 must not shrink the stride.
        plan->slotEnd[e.InputSlot] = std::max(plan->slotEnd[e.InputSlot], offsets[i] + size);
        plan->slotCount = std::max(plan->slotCount, e.InputSlot + 1);
    }
    // The loop runs over the shader's inputs, not the layout. Elements that the shader does not
    // read get no attribute yet still count towards the stride, while an input without an element
    // is an error.
    for (const ShaderVariable& input : vs.inputs) {
        // NumElements stands for "not found"; the loop condition stops at the first match.
        UINT found = layout.NumElements;
        for (UINT i = 0; i < layout.NumElements && found == layout.NumElements; ++i)
            if (sameSemantic(layout.pInputElementDescs[i].SemanticName, layout.pInputElementDescs[i].SemanticIndex,
                             input))
                found = i;
        if (found == layout.NumElements) {
            logError("pipeline state: the input layout has no element for %s%u", input.semantic.c_str(), input.index);
            return false;
        }
        const D3D12_INPUT_ELEMENT_DESC& e = layout.pInputElementDescs[found];
        plan->attributes.push_back({input.location, e.InputSlot, vulkanFormat(e.Format), offsets[found]});
    }
    // Slots skipped by the layout get a binding as well, with stride 0: using slots 0 and 2 yields
    // three bindings. This keeps binding numbers equal to slot numbers.
    for (uint32_t slot = 0; slot < plan->slotCount; ++slot)
        plan->bindings.push_back({slot, plan->slotEnd[slot], VK_VERTEX_INPUT_RATE_VERTEX});
    return true;
}

// The pixel shader's inputs take the locations of the vertex shader's outputs of the same semantic.
void linkStageLocations(const ShaderBlob& vs, ShaderBlob* ps) {
    // The two shaders are compiled separately, so the same semantic can have different locations
    // in each. If TEXCOORD0 leaves the vertex shader at location 1 but the pixel shader expects 0,
    // the word holding that 0 is overwritten with 1. An input without a matching output keeps its
    // location. The SPIR-V is changed in place, so this has to happen before the shader module is
    // made.
    for (const ShaderVariable& input : ps->inputs)
        for (const ShaderVariable& output : vs.outputs)
            if (input.semantic == output.semantic && input.index == output.index &&
                input.locationWord < ps->spirv.size())
                ps->spirv[input.locationWord] = output.location;
}

VkPipelineRasterizationStateCreateInfo rasterizationFor(const D3D12_RASTERIZER_DESC& r) {
    VkPipelineRasterizationStateCreateInfo raster =
        vkInit<VkPipelineRasterizationStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = r.CullMode == D3D12_CULL_MODE_BACK    ? VK_CULL_MODE_BACK_BIT
                      : r.CullMode == D3D12_CULL_MODE_FRONT ? VK_CULL_MODE_FRONT_BIT
                                                            : VK_CULL_MODE_NONE;
    // With the flipped viewport, Vulkan sees triangles on the target as Direct3D does.
    raster.frontFace = r.FrontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    // A clamp alone does not switch the bias on, since with both other terms at zero there is
    // nothing to clamp.
    raster.depthBiasEnable = r.DepthBias != 0 || r.SlopeScaledDepthBias != 0.0f;
    raster.depthBiasConstantFactor = float(r.DepthBias);
    raster.depthBiasClamp = r.DepthBiasClamp;
    raster.depthBiasSlopeFactor = r.SlopeScaledDepthBias;
    // Vulkan requires 1.0 unless the wide-lines feature is enabled, even when only triangles are
    // drawn.
    raster.lineWidth = 1.0f;
    return raster;
}

// Stencil is not translated, because checkPipelineDesc refuses descriptions that enable it.
VkPipelineDepthStencilStateCreateInfo depthFor(const D3D12_DEPTH_STENCIL_DESC& ds) {
    VkPipelineDepthStencilStateCreateInfo depth =
        vkInit<VkPipelineDepthStencilStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
    depth.depthTestEnable = ds.DepthEnable ? VK_TRUE : VK_FALSE;
    // Writes need the depth test as well as the mask: with DepthEnable off, depth stays untouched
    // even if the mask says ALL.
    depth.depthWriteEnable = ds.DepthEnable && ds.DepthWriteMask == D3D12_DEPTH_WRITE_MASK_ALL ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = compareOp(ds.DepthFunc);
    return depth;
}

// Colour and alpha have separate factors and operations in both APIs, so the translation goes
// field by field.
VkPipelineColorBlendAttachmentState blendFor(const D3D12_RENDER_TARGET_BLEND_DESC& b) {
    VkPipelineColorBlendAttachmentState blend = {};
    blend.blendEnable = b.BlendEnable ? VK_TRUE : VK_FALSE;
    blend.srcColorBlendFactor = blendFactor(b.SrcBlend);
    blend.dstColorBlendFactor = blendFactor(b.DestBlend);
    blend.colorBlendOp = blendOp(b.BlendOp);
    blend.srcAlphaBlendFactor = blendFactor(b.SrcBlendAlpha);
    blend.dstAlphaBlendFactor = blendFactor(b.DestBlendAlpha);
    blend.alphaBlendOp = blendOp(b.BlendOpAlpha);
    blend.colorWriteMask = b.RenderTargetWriteMask & 0xF; // the same four bits in both APIs
    return blend;
}

// The root signature's bindings, each given only to the stages that read it; a binding that neither
// stage reads keeps its stages.
std::vector<VkDescriptorSetLayoutBinding> descriptorsReadBy(const RootSignatureImpl& root, const ShaderBlob& vs,
                                                            const ShaderBlob& ps) {
    // Taken from the SPIR-V itself, so the result reflects what the code refers to and not what
    // the root signature makes visible.
    std::vector<uint32_t> vsReads = bindingsUsed(vs.spirv), psReads = bindingsUsed(ps.spirv);
    // A copy, because other pipeline states use the same root signature and may read different
    // bindings.
    std::vector<VkDescriptorSetLayoutBinding> descriptors = root.bindings;
    for (VkDescriptorSetLayoutBinding& b : descriptors) {
        VkShaderStageFlags reading = 0;
        if (std::count(vsReads.begin(), vsReads.end(), b.binding))
            reading |= VK_SHADER_STAGE_VERTEX_BIT;
        if (std::count(psReads.begin(), psReads.end(), b.binding))
            reading |= VK_SHADER_STAGE_FRAGMENT_BIT;
        // Flags are only ever narrowed. A texture visible to both stages but read by the pixel
        // shader alone ends up with the fragment bit. If the overlap is empty the flags stay as
        // they were, so they never become zero through this step.
        if (b.stageFlags & reading)
            b.stageFlags &= reading;
    }
    return descriptors;
}

// ---- Construction ----

bool buildPipeline(VulkanDevice& vk, const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc, const ShaderBlob& vs,
                   const ShaderBlob& ps, const VertexInputPlan& input, VkPipelineLayout layout, VkPipeline* out) {
    // Both modules are destroyed on return, whether or not the pipeline was made. If the second
    // creation fails, the first module is still released.
    ShaderModule vsModule, psModule;
    if (!makeModule(vk.device, vs.spirv, &vsModule) || !makeModule(vk.device, ps.spirv, &psModule))
        return false;
    // The create structures hold plain pointers to locals and to the decoded shaders, entry-point
    // names included; all of these have to stay alive until the create call at the end.
    VkPipelineShaderStageCreateInfo stages[2] = {};
    stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                 nullptr,
                 0,
                 VK_SHADER_STAGE_VERTEX_BIT,
                 vsModule.module,
                 vs.entryPoint.c_str(),
                 nullptr};
    stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                 nullptr,
                 0,
                 VK_SHADER_STAGE_FRAGMENT_BIT,
                 psModule.module,
                 ps.entryPoint.c_str(),
                 nullptr};

    VkPipelineVertexInputStateCreateInfo vertexInput =
        vkInit<VkPipelineVertexInputStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
    vertexInput.vertexBindingDescriptionCount = uint32_t(input.bindings.size());
    vertexInput.pVertexBindingDescriptions = input.bindings.data();
    vertexInput.vertexAttributeDescriptionCount = uint32_t(input.attributes.size());
    vertexInput.pVertexAttributeDescriptions = input.attributes.data();
    VkPipelineInputAssemblyStateCreateInfo assembly =
        vkInit<VkPipelineInputAssemblyStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
    // The list topology fits the triangle type that checkPipelineDesc demands. Where topology is
    // dynamic, see below, the value set while recording replaces it within that same class.
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport =
        vkInit<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
    // The rectangles themselves are dynamic, but their number is part of the pipeline, so the
    // counts are needed without any pointers.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster = rasterizationFor(desc.RasterizerState);

    VkPipelineMultisampleStateCreateInfo multisample =
        vkInit<VkPipelineMultisampleStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    // Vulkan takes the mask as an array of 32-bit words. One word is enough for one sample, and it
    // needs a variable whose address stays valid.
    VkSampleMask sampleMask = desc.SampleMask;
    multisample.pSampleMask = &sampleMask;
    multisample.alphaToCoverageEnable = desc.BlendState.AlphaToCoverageEnable ? VK_TRUE : VK_FALSE;
    VkPipelineDepthStencilStateCreateInfo depth = depthFor(desc.DepthStencilState);

    VkPipelineColorBlendAttachmentState blends[8] = {};
    // Without independent blending Direct3D uses the first target's description for all targets,
    // so the later entries must be ignored.
    for (UINT i = 0; i < desc.NumRenderTargets; ++i)
        blends[i] = blendFor(desc.BlendState.RenderTarget[desc.BlendState.IndependentBlendEnable ? i : 0]);
    VkPipelineColorBlendStateCreateInfo blend =
        vkInit<VkPipelineColorBlendStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
    blend.attachmentCount = desc.NumRenderTargets;
    blend.pAttachments = blends;

    // With dynamic strides, the stride and topology given here are replaced by values set while
    // recording. Without them, the strides worked out by translateVertexInput are baked into the
    // pipeline.
    std::vector<VkDynamicState> dynamic = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    if (vk.dynamicStrides) {
        dynamic.push_back(VK_DYNAMIC_STATE_VERTEX_INPUT_BINDING_STRIDE_EXT);
        dynamic.push_back(VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY_EXT);
    }
    VkPipelineDynamicStateCreateInfo dynamicInfo =
        vkInit<VkPipelineDynamicStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
    dynamicInfo.dynamicStateCount = uint32_t(dynamic.size());
    dynamicInfo.pDynamicStates = dynamic.data();

    // Only the first NumRenderTargets entries are filled, and the count passed below keeps Vulkan
    // from reading further.
    VkFormat colorFormats[8];
    for (UINT i = 0; i < desc.NumRenderTargets; ++i)
        colorFormats[i] = vulkanFormat(desc.RTVFormats[i]);
    // With dynamic rendering there is no render pass to name the attachment formats, so they are
    // chained to the create info through pNext.
    VkPipelineRenderingCreateInfoKHR rendering =
        vkInit<VkPipelineRenderingCreateInfoKHR>(VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO_KHR);
    rendering.colorAttachmentCount = desc.NumRenderTargets;
    rendering.pColorAttachmentFormats = colorFormats;
    rendering.depthAttachmentFormat = vulkanFormat(desc.DSVFormat);

    VkGraphicsPipelineCreateInfo info =
        vkInit<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
    info.pNext = &rendering;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamicInfo;
    info.layout = layout;
    // No pipeline cache is passed.
    return vkCreateGraphicsPipelines(vk.device, VK_NULL_HANDLE, 1, &info, nullptr, out) == VK_SUCCESS;
}

} // namespace

// Runs in a fixed order: check and decode the shaders, plan the vertex input, link the stages,
// then create the layouts and the pipeline. The first three touch no Vulkan objects, so a refused
// description costs nothing to undo.
HRESULT DeviceImpl::CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                void** out) {
    if (out) // a failure leaves no object behind
        *out = nullptr;
    if (!desc)
        return E_INVALIDARG;
    // Gives null for a null pointer or a foreign object; checkPipelineDesc turns that into a
    // failure.
    auto* root = dynamic_cast<RootSignatureImpl*>(desc->pRootSignature);
    ShaderBlob vs, ps;
    VertexInputPlan input;
    // translateVertexInput needs the decoded vertex shader, and the short circuit skips it when
    // decoding has failed.
    if (!checkPipelineDesc(*desc, root, &vs, &ps) || !translateVertexInput(desc->InputLayout, vs, &input))
        return E_INVALIDARG;
    linkStageLocations(vs, &ps);

    auto* state = new PipelineStateImpl();
    // The same hand-over of references as in CreateRootSignature: after Release the local owner
    // alone keeps the state alive.
    Ref<PipelineStateImpl> owner(state); // ends it on every early return
    state->Release();
    state->device = this;
    state->rootSignature = root;
    state->slotCount = input.slotCount;
    // Copies all 16 slots; those the layout does not use hold 0.
    std::copy(input.slotEnd, input.slotEnd + 16, state->fixedStride);
    // The state gets layouts of its own because their stage flags depend on its two shaders. They
    // can therefore differ from the root signature's layouts, though the binding numbers are the
    // same.
    if (!createPushLayout(*vk, descriptorsReadBy(*root, vs, ps), &state->setLayout, &state->layout))
        return E_OUTOFMEMORY;
    // On failure the owner destroys the state, and with it the layouts made just above.
    if (!buildPipeline(*vk, *desc, vs, ps, input, state->layout, &state->pipeline)) {
        logError("pipeline state: vkCreateGraphicsPipelines failed");
        return E_INVALIDARG;
    }
    state->AddRef(); // for the caller; the local owner lets go below
    return handOver(state, riid, out);
}
