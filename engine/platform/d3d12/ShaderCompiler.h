#pragma once
// D3DCompile over glslang's HLSL front end: HLSL source in, a blob that our pipeline states accept
// out (SPIR-V for Vulkan plus the vertex inputs' semantics), and the compiler's messages as text.
// Registers map to bindings of descriptor set 0 the way our root signatures bind them:
// bN at binding N, tN at 16 + N, sN at 32 + N (register space 0 only).
// Targets vs_5_0 and ps_5_0 (any vs_/ps_ profile); no compile flags. #include goes through the
// given handler: D3D_COMPILE_STANDARD_FILE_INCLUDE reads files beside sourceName (a path), then
// from the current folder; null refuses every #include.
#include "engine/platform/d3d12/Direct3D12.h"

struct D3D_SHADER_MACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
enum D3D_INCLUDE_TYPE { D3D_INCLUDE_LOCAL = 0, D3D_INCLUDE_SYSTEM = 1 };

// Supplies the text of an #include: Open gives the file's bytes (valid until the matching Close).
struct ID3DInclude {
    virtual HRESULT Open(D3D_INCLUDE_TYPE type, LPCSTR fileName, LPCVOID parentData, LPCVOID* data, UINT* bytes) = 0;
    virtual HRESULT Close(LPCVOID data) = 0;
};
#define D3D_COMPILE_STANDARD_FILE_INCLUDE (reinterpret_cast<ID3DInclude*>(uintptr_t(1)))

HRESULT D3DCompile(LPCVOID sourceData, SIZE_T sourceSize, LPCSTR sourceName, const D3D_SHADER_MACRO* defines,
                   ID3DInclude* include, LPCSTR entryPoint, LPCSTR target, UINT flags1, UINT flags2, ID3DBlob** code,
                   ID3DBlob** errorMessages);
