// The vertex stage of everything placed in the scene: include it after a constant buffer that declares
// float4x4 mvMat and projMat.
#include "spriteInput.hlsli"

// The matrices arrive as 16 column-major floats; HLSL reads them column-major too, so mul(matrix,
// vector) applies them as the OpenGL program does.
PixelIn VSMain(VertexIn v) {
    PixelIn o;
    o.position = mul(projMat, mul(mvMat, float4(v.position, 1.0)));
    o.uv = v.uv;
    o.color = v.color;
    return o;
}
