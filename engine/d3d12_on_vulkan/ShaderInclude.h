#pragma once
// #include for D3DCompile: the standard file handler, and the bridge that lets glslang's preprocessor
// ask an ID3DInclude for each included file.
#include "engine/d3d12_on_vulkan/D3DCompiler.h"

#include <glslang/Public/ShaderLang.h>

#include <string>

namespace d3d12vk {

// D3D_COMPILE_STANDARD_FILE_INCLUDE: a name is looked up beside the top-level source (sourceName
// taken as a path), then in the current folder. Files are read whole; at most maxIncludeBytes each.
class StandardFileInclude : public ID3DInclude {
public:
    static constexpr long long maxIncludeBytes = 16 << 20;
    std::string sourceFolder; // with a trailing '/', or empty

    explicit StandardFileInclude(const char* sourceName);
    HRESULT Open(D3D_INCLUDE_TYPE type, LPCSTR fileName, LPCVOID parentData, LPCVOID* data, UINT* bytes) override;
    HRESULT Close(LPCVOID data) override;
};

// Hands glslang's include requests to an ID3DInclude (null: every #include fails). Nesting deeper
// than maxDepth fails too, so a file that includes itself ends with a message, not a hang.
class IncludeBridge : public glslang::TShader::Includer {
public:
    static constexpr size_t maxDepth = 32;
    ID3DInclude* handler;

    explicit IncludeBridge(ID3DInclude* handler) : handler(handler) {}
    IncludeResult* includeLocal(const char* headerName, const char* includerName, size_t depth) override;
    IncludeResult* includeSystem(const char* headerName, const char* includerName, size_t depth) override;
    void releaseInclude(IncludeResult* result) override;

private:
    IncludeResult* open(D3D_INCLUDE_TYPE type, const char* headerName, size_t depth);
};

} // namespace d3d12vk
