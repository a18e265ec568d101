// D3DCompile over glslang's HLSL front end, and the blob it fills (SPIR-V plus the semantics that
// Direct3D matches by name and Vulkan by location). glslang places explicit registers with its
// binding shifts: bN at N, tN at 16 + N, sN at 32 + N of set 0, as our root signatures bind them;
// resources without a register get the next free binding of their class. HLSL's default
// column-major matrices come out decorated RowMajor in SPIR-V, which keeps their memory layout.
#include "engine/d3d12_on_vulkan/D3DCompiler.h"

#include "engine/d3d12_on_vulkan/Objects.h"
#include "engine/d3d12_on_vulkan/ShaderBlob.h"
#include "engine/d3d12_on_vulkan/ShaderInclude.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

using namespace d3d12vk;

// ---- Blob encoding ----

static constexpr uint32_t shaderBlobMagic = 0x56505343; // "CSPV"

namespace {

// Builds the blob as a flat run of bytes. Words are copied in the machine's own byte order, and a
// text is its length as a word followed by its characters, with no terminator and no padding.
// "main" takes 4 + 4 = 8 bytes, "VSMain" takes 10, so words after a text may lie at any address.
struct ByteWriter {
    std::vector<uint8_t> bytes;
    void word(uint32_t value) {
        uint8_t b[4];
        std::memcpy(b, &value, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void text(const std::string& s) {
        word(uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

// The mirror of ByteWriter over memory it does not own. It keeps at <= size, so size - at cannot
// wrap below zero, and both reads compare against that remainder rather than adding to at, which a
// huge length could overflow.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool word(uint32_t* value) {
        if (size - at < 4)
            return false;
        // Copied rather than read through a uint32_t pointer, because texts leave later words
        // unaligned.
        std::memcpy(value, data + at, 4);
        at += 4;
        return true;
    }
    bool text(std::string* s) {
        uint32_t length = 0;
        if (!word(&length) || length > size - at)
            return false;
        s->assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        return true;
    }
};

constexpr uint32_t maxVariables = 64; // far above any stage's inputs or outputs

void writeVariables(ByteWriter& out, const std::vector<ShaderVariable>& variables) {
    out.word(uint32_t(variables.size()));
    for (const ShaderVariable& v : variables) {
        out.text(v.semantic);
        out.word(v.index);
        out.word(v.location);
        out.word(v.locationWord);
    }
}

// Takes the fields in the order writeVariables puts them; a change to one needs the same change in
// the other.
bool readVariables(ByteReader& in, std::vector<ShaderVariable>* variables) {
    uint32_t count = 0;
    // The limit is checked before the resize, so a damaged count cannot ask for gigabytes.
    if (!in.word(&count) || count > maxVariables)
        return false;
    variables->resize(count);
    for (ShaderVariable& v : *variables)
        if (!in.text(&v.semantic) || !in.word(&v.index) || !in.word(&v.location) || !in.word(&v.locationWord))
            return false;
    return true;
}

} // namespace

// The layout is magic, stage, entry point, inputs, outputs, bindings, then SPIR-V, where each list
// is preceded by its element count. There is no version field, so a change of layout has to be
// made in decodeShaderBlob too.
std::vector<uint8_t> d3d12vk::encodeShaderBlob(const ShaderBlob& blob) {
    ByteWriter out;
    out.word(shaderBlobMagic);
    out.word(blob.stage);
    out.text(blob.entryPoint);
    writeVariables(out, blob.inputs);
    writeVariables(out, blob.outputs);
    out.word(uint32_t(blob.bindings.size()));
    for (uint32_t b : blob.bindings)
        out.word(b);
    out.word(uint32_t(blob.spirv.size()));
    for (uint32_t w : blob.spirv)
        out.word(w);
    return out.bytes;
}

// Fills the blob as it reads, so after a false return it may hold some of the fields; callers must
// use it only on true.
bool d3d12vk::decodeShaderBlob(const void* data, size_t size, ShaderBlob* blob) {
    if (!data)
        return false;
    ByteReader in{static_cast<const uint8_t*>(data), size};
    uint32_t magic = 0, stage = 0, count = 0;
    // The stage is tested as a plain number before it is cast to the enum.
    if (!in.word(&magic) || magic != shaderBlobMagic || !in.word(&stage) || stage > ShaderBlob::Pixel)
        return false;
    blob->stage = ShaderBlob::Stage(stage);
    if (!in.text(&blob->entryPoint) || blob->entryPoint.empty() || !readVariables(in, &blob->inputs) ||
        !readVariables(in, &blob->outputs))
        return false;
    // Bindings share the limit of the variable lists, again checked before memory is taken.
    if (!in.word(&count) || count > maxVariables)
        return false;
    blob->bindings.resize(count);
    for (uint32_t& b : blob->bindings)
        if (!in.word(&b))
            return false;
    // The SPIR-V comes last and must fill the rest exactly: with 20 bytes left only a count of 5
    // passes. Both a truncated blob and one with trailing bytes fail here. Five words is the
    // length of the SPIR-V header, so spirv[0] below exists.
    if (!in.word(&count) || count < 5 || count != (size - in.at) / 4 || (size - in.at) % 4 != 0)
        return false;
    blob->spirv.resize(count);
    // These reads cannot run out, since the count was just matched to the bytes left.
    for (uint32_t& w : blob->spirv)
        in.word(&w);
    // Only the first word is tested; the instructions themselves are not walked here.
    return blob->spirv[0] == 0x07230203; // the SPIR-V magic number
}

// ---- SPIR-V reflection ----

namespace {

// SPIR-V opcodes, decorations and storage classes read here.
enum : uint32_t {
    OpExtension = 10,
    OpEntryPoint = 15,
    OpFunctionCall = 57,
    OpVariable = 59,
    OpImageTexelPointer = 60,
    OpLoad = 61,
    OpStore = 62,
    OpCopyMemory = 63,
    OpAccessChain = 65,
    OpInBoundsAccessChain = 66,
    OpPtrAccessChain = 67,
    OpArrayLength = 68,
    OpDecorate = 71,
    OpCopyObject = 83,
    OpDecorateId = 332,
    OpDecorateString = 5632,
    OpMemberDecorateString = 5633,
    DecorationLocation = 30,
    DecorationBinding = 33,
    DecorationDescriptorSet = 34,
    DecorationCounterBuffer = 5634,
    DecorationUserSemantic = 5635,
    StorageUniformConstant = 0,
    StorageInput = 1,
    StorageUniform = 2,
    StorageOutput = 3,
    StorageBuffer = 12,
};

// SPIR-V packs four characters to a word, lowest byte first: 0x49534F50 reads as "POSI". Reading
// stops at the zero byte, or after count words if there is none.
std::string literalString(const uint32_t* words, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) {
            char c = char((words[i] >> (8 * b)) & 0xFF);
            if (c == 0)
                return s;
            s += c;
        }
    return s;
}

// Calls visit(opcode, first word index, word count) for every instruction; false if malformed.
template <class Visit> bool forEachInstruction(const std::vector<uint32_t>& spirv, Visit visit) {
    if (spirv.size() < 5 || spirv[0] != 0x07230203)
        return false;
    // Starts after the five header words.
    for (size_t at = 5; at < spirv.size();) {
        // The first word of an instruction has its length in the high half and its opcode in the
        // low half: 0x0004003B is an OpVariable (59) of four words. The length includes this word.
        uint32_t count = spirv[at] >> 16;
        // A length of zero would keep the loop in place for ever, and one past the end would let
        // visitors read outside the vector. Visitors may therefore read w[0] to w[count - 1], but
        // must check count before going further.
        if (count == 0 || at + count > spirv.size())
            return false;
        visit(spirv[at] & 0xFFFF, at, count);
        at += count;
    }
    return true;
}

} // namespace

// Works in two passes. The first collects the semantics while copying everything but the
// decorations to be removed; the second reads locations and bindings from the shortened code. The
// order matters: locationWord is an index into the words, and removing instructions after it was
// taken would leave it pointing elsewhere. Results are appended to the blob's lists, so those
// should start out empty.
bool d3d12vk::reflectAndStrip(ShaderBlob* blob) {
    std::vector<uint32_t>& spirv = blob->spirv;
    std::map<uint32_t, std::string> semantics;
    // The header is copied as it is, because the walk below begins after it. The minimum keeps the
    // range valid for code shorter than a header, which the walk then rejects.
    std::vector<uint32_t> stripped(spirv.begin(), spirv.begin() + std::min<size_t>(5, spirv.size()));
    bool ok = forEachInstruction(spirv, [&](uint32_t op, size_t at, uint32_t count) {
        const uint32_t* w = &spirv[at];
        bool drop = false;
        if (op == OpDecorateString || op == OpMemberDecorateString) {
            // Only semantics on whole variables are kept, by the variable's id. Those on struct
            // members are dropped unread.
            if (op == OpDecorateString && count >= 4 && w[2] == DecorationUserSemantic)
                semantics[w[1]] = literalString(w + 3, count - 3);
            drop = true;
        } else if (op == OpDecorateId && count >= 3 && w[2] == DecorationCounterBuffer) {
            drop = true;
        } else if (op == OpExtension && count >= 2) {
            // The extension declarations go with the decorations they allowed. Extensions with
            // another prefix stay.
            drop = literalString(w + 1, count - 1).rfind("SPV_GOOGLE_", 0) == 0;
        }
        if (!drop)
            stripped.insert(stripped.end(), w, w + count);
    });
    // On malformed code the blob's SPIR-V is still as it was, since the copy replaces it only
    // after a complete walk.
    if (!ok)
        return false;
    spirv = std::move(stripped);

    // Location and binding are 64 bits wide so that -1 can mean "not decorated" while every 32-bit
    // value remains possible. A variable without a set decoration counts as set 0.
    struct Decorations {
        int64_t location = -1;
        uint32_t locationWord = 0;
        int64_t binding = -1;
        uint32_t set = 0;
    };
    std::map<uint32_t, Decorations> decorations;
    // Variables are only listed here and matched with their decorations after the walk, so the
    // result does not depend on which comes first.
    std::vector<std::pair<uint32_t, uint32_t>> variables; // id, storage class
    forEachInstruction(spirv, [&](uint32_t op, size_t at, uint32_t count) {
        const uint32_t* w = &spirv[at];
        if (op == OpDecorate && count >= 4) {
            Decorations& d = decorations[w[1]];
            if (w[2] == DecorationLocation) {
                d.location = w[3];
                // The index of the location's number from the start of the module, header
                // included.
                d.locationWord = uint32_t(at + 3);
            } else if (w[2] == DecorationBinding) {
                d.binding = w[3];
            } else if (w[2] == DecorationDescriptorSet) {
                d.set = w[3];
            }
        } else if (op == OpVariable && count >= 4) {
            variables.push_back({w[2], w[3]});
        } else if (op == OpEntryPoint && count >= 4 && blob->entryPoint.empty()) {
            // The first entry point names the blob unless it already has a name. The words after
            // the name are interface ids; the string's zero byte ends the reading before them.
            blob->entryPoint = literalString(w + 3, count - 3);
        }
    });

    for (auto [id, storage] : variables) {
        auto d = decorations.find(id);
        if (d == decorations.end())
            continue;
        // Built-in variables such as the vertex position carry no location and so are left out of
        // both lists.
        if ((storage == StorageInput || storage == StorageOutput) && d->second.location >= 0) {
            ShaderVariable v;
            std::string name = semantics.count(id) ? semantics[id] : "";
            for (char& c : name)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            // Splits the trailing digits from the upper-cased name. For "TEXCOORD12" digits goes
            // from 10 down to 8, giving "TEXCOORD" and index 12; "POSITION" has none and gets
            // index 0.
            size_t digits = name.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
                --digits;
            v.semantic = name.substr(0, digits);
            v.index = digits < name.size() ? uint32_t(std::stoul(name.substr(digits))) : 0;
            v.location = uint32_t(d->second.location);
            v.locationWord = d->second.locationWord;
            (storage == StorageInput ? blob->inputs : blob->outputs).push_back(v);
        } else if ((storage == StorageUniformConstant || storage == StorageUniform || storage == StorageBuffer) &&
                   d->second.binding >= 0) {
            // A binding outside set 0 is named in a way no root signature binds.
            blob->bindings.push_back(d->second.set == 0 ? uint32_t(d->second.binding) : 0xFFFFFFFFu);
        }
    }
    return !blob->entryPoint.empty();
}

// The first pass learns which ids are bound resources, the second looks for those ids among
// pointer operands. The set makes the result ascending and free of duplicates, even when two
// variables share a binding.
std::vector<uint32_t> d3d12vk::bindingsUsed(const std::vector<uint32_t>& spirv) {
    std::map<uint32_t, uint32_t> bindingOf; // variable id -> its binding
    std::set<uint32_t> otherSet;            // variables outside set 0
    forEachInstruction(spirv, [&](uint32_t op, size_t at, uint32_t count) {
        const uint32_t* w = &spirv[at];
        if (op == OpDecorate && count >= 4 && w[2] == DecorationBinding)
            bindingOf[w[1]] = w[3];
        else if (op == OpDecorate && count >= 4 && w[2] == DecorationDescriptorSet && w[3] != 0)
            otherSet.insert(w[1]);
    });
    // A resource is read through a pointer to it: loaded, indexed into, copied or handed to a
    // function. Other instructions mention ids among literals and are left alone.
    std::set<uint32_t> used;
    forEachInstruction(spirv, [&](uint32_t op, size_t at, uint32_t count) {
        // Positions count from the opcode word. Instructions with a result have its type in word 1
        // and its id in word 2, so their first operand is word 3.
        uint32_t first = 0, last = 0; // operand words that may be a resource's pointer
        switch (op) {
        case OpLoad:
        case OpAccessChain:
        case OpInBoundsAccessChain:
        case OpPtrAccessChain:
        case OpArrayLength:
        case OpImageTexelPointer:
        case OpCopyObject: first = last = 3; break;
        case OpStore:
        // These two have no result, so their operands begin at word 1.
        case OpCopyMemory: first = 1, last = 2; break;
        // Word 3 is the called function and the arguments follow. A call without arguments has
        // four words, so last is 3, below first, and the loop does not run.
        case OpFunctionCall: first = 4, last = count - 1; break;
        default: return;
        }
        // The second condition keeps an instruction shorter than expected from reading into the
        // next one.
        for (uint32_t i = first; i <= last && i < count; ++i) {
            auto b = bindingOf.find(spirv[at + i]);
            if (b != bindingOf.end() && !otherSet.count(b->first))
                used.insert(b->second);
        }
    });
    return std::vector<uint32_t>(used.begin(), used.end());
}

// ---- D3DCompile ----

// Flags that only ask for debugging help, optimisation or strictness, which glslang's output does not
// depend on, and hints that leave the meaning of the code alone.
constexpr UINT acceptedCompileFlags =
    D3DCOMPILE_DEBUG | D3DCOMPILE_SKIP_VALIDATION | D3DCOMPILE_SKIP_OPTIMIZATION | D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR |
    D3DCOMPILE_PARTIAL_PRECISION | D3DCOMPILE_AVOID_FLOW_CONTROL | D3DCOMPILE_PREFER_FLOW_CONTROL |
    D3DCOMPILE_ENABLE_STRICTNESS | D3DCOMPILE_IEEE_STRICTNESS | D3DCOMPILE_OPTIMIZATION_LEVEL0 |
    D3DCOMPILE_OPTIMIZATION_LEVEL3 | D3DCOMPILE_WARNINGS_ARE_ERRORS | D3DCOMPILE_RESOURCES_MAY_ALIAS |
    D3DCOMPILE_ALL_RESOURCES_BOUND | D3DCOMPILE_DEBUG_NAME_FOR_SOURCE | D3DCOMPILE_DEBUG_NAME_FOR_BINARY;

// Checks the arguments, then parses, links, translates to SPIR-V and reflects. Messages of every
// step gather in one log, which goes back to the caller on failure and on success alike. The code
// blob is set only at the very end, so a failed call leaves it null.
extern "C" HRESULT WINAPI D3DCompile(LPCVOID sourceData, SIZE_T sourceSize, LPCSTR sourceName,
                                     const D3D_SHADER_MACRO* defines, ID3DInclude* include, LPCSTR entryPoint,
                                     LPCSTR target, UINT flags1, UINT flags2, ID3DBlob** code,
                                     ID3DBlob** errorMessages) {
    // Cleared before any check, so that every early return leaves the caller with null instead of
    // an old pointer.
    if (code)
        *code = nullptr;
    if (errorMessages)
        *errorMessages = nullptr;
    auto fail = [&](const std::string& messages) {
        if (errorMessages && !messages.empty())
            *errorMessages = BlobImpl::fromText(messages);
        return E_FAIL;
    };
    if (!sourceData || !entryPoint || !target || !code)
        return E_INVALIDARG;
    // glslang takes the length of a source as an int.
    if (sourceSize > size_t(INT32_MAX))
        return fail("source too large\n");
    // Unknown flags are refused rather than ignored, because some change what the code means. The
    // message gives only the offending bits of flags1.
    if ((flags1 & ~acceptedCompileFlags) || flags2)
        return fail("unsupported compile flags " + std::to_string(flags1 & ~acceptedCompileFlags) + ", " +
                    std::to_string(flags2) + " (row-major packing, effects and the like)\n");
    EShLanguage language;
    ShaderBlob blob;
    // Only the prefix selects the stage; the shader model after it is not looked at, so "vs_5_0"
    // and "vs_5_1" compile alike.
    if (std::strncmp(target, "vs_", 3) == 0) {
        language = EShLangVertex;
        blob.stage = ShaderBlob::Vertex;
    } else if (std::strncmp(target, "ps_", 3) == 0) {
        language = EShLangFragment;
        blob.stage = ShaderBlob::Pixel;
    } else {
        return fail(std::string("unsupported target ") + target + ": vertex (vs_) and pixel (ps_) shaders only\n");
    }

    static std::once_flag initialised;
    // glslang needs its process-wide set-up once before the first shader, also when several
    // threads compile at the same time.
    std::call_once(initialised, [] { glslang::InitializeProcess(); });

    std::string preamble;
    // The list ends at the first entry with a null name. {"COUNT", "4"} becomes "#define COUNT 4",
    // and a null definition gives an empty macro.
    for (const D3D_SHADER_MACRO* d = defines; d && d->Name; ++d)
        preamble += std::string("#define ") + d->Name + " " + (d->Definition ? d->Definition : "") + "\n";

    glslang::TShader shader(language);
    // The shader keeps pointers to these arrays and to the preamble's text rather than copies, so
    // they must stay alive and unchanged until parsing is over.
    const char* strings[] = {static_cast<const char*>(sourceData)};
    const int lengths[] = {int(sourceSize)};
    const char* names[] = {sourceName ? sourceName : "shader"};
    shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
    shader.setPreamble(preamble.c_str());
    // The first call sets the name in the SPIR-V, the second the HLSL function to start from. Both
    // get the caller's name, which reflectAndStrip later reads back.
    shader.setEntryPoint(entryPoint);
    shader.setSourceEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_2);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_5);
    shader.setEnvTargetHlslFunctionality1(); // semantics as decorations, removed again by reflectAndStrip
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
    shader.setShiftBinding(glslang::EResUbo, constantBufferBindingBase);
    shader.setShiftBinding(glslang::EResTexture, textureBindingBase);
    shader.setShiftBinding(glslang::EResSampler, samplerBindingBase);
    auto messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets);

    std::string log;
    StandardFileInclude standardInclude(sourceName);
    // The standard include value is a marker, not an object to call, so it is replaced by the
    // local handler. Any other value, null included, goes to the bridge as it is.
    IncludeBridge includer(include == D3D_COMPILE_STANDARD_FILE_INCLUDE ? &standardInclude : include);
    bool parsed = shader.parse(GetDefaultResources(), 100, false, messages, includer);
    log += shader.getInfoLog();
    if (!parsed)
        return fail(log);
    // Declared after the shader, so it is destroyed before it, as glslang requires of a program
    // and its shaders.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO applies the binding shifts and automatic bindings, and needs the intermediate code of
    // a successful link.
    bool linked = program.link(messages) && program.mapIO();
    log += program.getInfoLog();
    if (!linked)
        return fail(log);

    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    options.disableOptimizer = true;
    glslang::GlslangToSpv(*program.getIntermediate(language), blob.spirv, &logger, &options);
    log += logger.getAllMessages();
    // Any text in the log counts as a warning here, whichever step wrote it.
    if ((flags1 & D3DCOMPILE_WARNINGS_ARE_ERRORS) && !log.empty())
        return fail(log);
    if (!reflectAndStrip(&blob))
        return fail(log + "the compiler produced no usable SPIR-V\n");

    *code = new BlobImpl(encodeShaderBlob(blob));
    if (errorMessages && !log.empty()) // warnings come back with a successful compile too
        *errorMessages = BlobImpl::fromText(log);
    return S_OK;
}
