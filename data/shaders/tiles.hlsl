// Textured sprite: tiles, people, planes, markers. The texture tinted by the vertex colour (white on
// the sprite quad).
cbuffer Constants : register(b0) {
    float4x4 mvMat;   // words 0-15
    float4x4 projMat; // words 16-31
};
Texture2D image : register(t0);
SamplerState imageSampler : register(s0);

#include "spriteVertex.hlsli"

float4 PSMain(PixelIn i) : SV_Target {
    return image.Sample(imageSampler, i.uv) * float4(i.color, 1.0);
}
