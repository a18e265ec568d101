#pragma once
// D3DCompile over glslang's HLSL front end: HLSL source in, a blob that our pipeline states accept
// out (SPIR-V for Vulkan plus the vertex inputs' semantics), and the compiler's messages as text.
// Registers map to bindings of descriptor set 0 the way our root signatures bind them:
// bN at binding N, tN at 16 + N, sN at 32 + N (register space 0 only).
// Targets vs_5_0 and ps_5_0 (any vs_/ps_ profile); no include handler, no compile flags.
#include "engine/platform/d3d12/Direct3D12.h"

struct D3D_SHADER_MACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
struct ID3DInclude; // only null is accepted

HRESULT D3DCompile(LPCVOID sourceData, SIZE_T sourceSize, LPCSTR sourceName,
                   const D3D_SHADER_MACRO* defines, ID3DInclude* include, LPCSTR entryPoint,
                   LPCSTR target, UINT flags1, UINT flags2, ID3DBlob** code, ID3DBlob** errorMessages);
