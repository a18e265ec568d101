#pragma once
// What our D3DCompile puts in its code blob (internal to engine/d3d12_on_vulkan): the SPIR-V of one
// stage with what the pipeline state needs to know about it: its entry point, the semantics and
// locations of its inputs and outputs (Direct3D matches stages and input layouts by semantic,
// Vulkan by location) and the descriptor bindings it reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d12vk {

struct ShaderVariable {
    std::string semantic; // upper case, without its index: "TEXCOORD"
    uint32_t index = 0;   // the semantic's index: 1 for "TEXCOORD1"
    uint32_t location = 0;
    uint32_t locationWord = 0; // where the location's number sits in the SPIR-V words
};

struct ShaderBlob {
    enum Stage : uint32_t { Vertex = 0, Pixel = 1 };
    Stage stage = Vertex;
    std::string entryPoint;
    std::vector<ShaderVariable> inputs;
    std::vector<ShaderVariable> outputs;
    std::vector<uint32_t> bindings; // of descriptor set 0
    std::vector<uint32_t> spirv;
};

std::vector<uint8_t> encodeShaderBlob(const ShaderBlob& blob);
// False for anything that is not a whole blob of ours.
bool decodeShaderBlob(const void* data, size_t size, ShaderBlob* blob);

// Reads semantics, locations and bindings from SPIR-V made with HLSL semantics as decorations
// (SPV_GOOGLE_hlsl_functionality1) and removes those decorations, which Vulkan drivers need not
// accept. False for malformed SPIR-V.
bool reflectAndStrip(ShaderBlob* blob);

// The bindings of set 0 that the code reads: declared resources that no instruction touches are
// left out. Empty for malformed SPIR-V.
std::vector<uint32_t> bindingsUsed(const std::vector<uint32_t>& spirv);

} // namespace d3d12vk
