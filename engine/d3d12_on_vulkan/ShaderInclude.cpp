/*
 * Finds the text of each #include while glslang preprocesses a shader. The bridge turns both kinds
 * of request into one Open call on the ID3DInclude and wraps the returned block in an
 * IncludeResult; when glslang releases that result, the block goes back to the same handler's
 * Close. The standard handler reads files from disk into new[] blocks, which its Close deletes, so
 * each block must return to the handler that made it.
 */
#include "engine/d3d12_on_vulkan/ShaderInclude.h"

#include <cstdio>
#include <cstring>

using namespace d3d12vk;

StandardFileInclude::StandardFileInclude(const char* sourceName) {
    std::string name = sourceName ? sourceName : "";
    size_t slash = name.rfind('/');
    // Keeps the slash, so a file name can be appended directly: "shaders/main.hlsl" gives
    // "shaders/". A name without a slash leaves the folder empty.
    if (slash != std::string::npos)
        sourceFolder = name.substr(0, slash + 1);
}

// The whole file in a new[] block, or null when it cannot be read or is too large.
static char* readWhole(const std::string& path, UINT* bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    char* data = nullptr;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size >= 0 && size <= StandardFileInclude::maxIncludeBytes && std::fseek(file, 0, SEEK_SET) == 0) {
        // The extra byte is never filled in and is no terminator; readers must go by the byte
        // count.
        data = new char[size_t(size) + 1];
        if (std::fread(data, 1, size_t(size), file) != size_t(size)) {
            delete[] data;
            data = nullptr;
        } else {
            *bytes = UINT(size);
        }
    }
    std::fclose(file);
    return data;
}

HRESULT StandardFileInclude::Open(D3D_INCLUDE_TYPE, LPCSTR fileName, LPCVOID, LPCVOID* data, UINT* bytes) {
    if (!fileName || !*fileName || !data || !bytes)
        return E_INVALIDARG;
    char* text = nullptr;
    // An absolute path skips the folder, and so does a source without one. If nothing is read
    // here, the name is tried as given.
    if (fileName[0] != '/' && !sourceFolder.empty())
        text = readWhole(sourceFolder + fileName, bytes);
    if (!text)
        text = readWhole(fileName, bytes);
    *data = text;
    return text ? S_OK : E_FAIL;
}

HRESULT StandardFileInclude::Close(LPCVOID data) {
    delete[] static_cast<const char*>(data);
    return S_OK;
}

glslang::TShader::Includer::IncludeResult* IncludeBridge::includeLocal(const char* headerName, const char*,
                                                                       size_t depth) {
    return open(D3D_INCLUDE_LOCAL, headerName, depth);
}

glslang::TShader::Includer::IncludeResult* IncludeBridge::includeSystem(const char* headerName, const char*,
                                                                        size_t depth) {
    return open(D3D_INCLUDE_SYSTEM, headerName, depth);
}

glslang::TShader::Includer::IncludeResult* IncludeBridge::open(D3D_INCLUDE_TYPE type, const char* headerName,
                                                               size_t depth) {
    if (!handler || depth > maxDepth)
        return nullptr;
    LPCVOID data = nullptr;
    UINT bytes = 0;
    // A null block is accepted only with zero bytes, as an empty file. The parent data passed is
    // always null, so a handler cannot tell which file asked.
    if (FAILED(handler->Open(type, headerName, nullptr, &data, &bytes)) || (!data && bytes > 0))
        return nullptr;
    // The handler's block is handed back to it by releaseInclude.
    return new IncludeResult(headerName, static_cast<const char*>(data), bytes, const_cast<void*>(data));
}

void IncludeBridge::releaseInclude(IncludeResult* result) {
    if (!result)
        return;
    // Called for an empty include's null block too, so each successful Open is paired with one
    // Close.
    if (handler)
        handler->Close(result->userData);
    delete result;
}
