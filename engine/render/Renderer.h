#pragma once
// The Renderer of the program being built: Direct3D 12 in cendrak_dx12 (CENDRAK_DX12), OpenGL in
// cendrak_gl. Code shared by both programs includes this header.
#ifdef CENDRAK_DX12
#include "engine/dx12/Renderer.h"
#else
#include "engine/gl/Renderer.h"
#endif
