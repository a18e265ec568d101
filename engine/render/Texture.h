#pragma once
// The Texture of the program being built, chosen at build time: Direct3D 12 in cendrak_dx12
// (CENDRAK_DX12), OpenGL in cendrak_gl (CENDRAK_GL). Code shared by both programs includes this header.
#if defined(CENDRAK_DX12)
#include "engine/dx12/Texture.h"
#elif defined(CENDRAK_GL)
#include "engine/gl/Texture.h"
#else
#error "No renderer chosen: define CENDRAK_GL or CENDRAK_DX12 (the cendrak_gl_core or cendrak_dx12_core library does)"
#endif
