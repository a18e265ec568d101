// Text mesh placed in the scene like a sprite. The glyph atlas (one channel) gives coverage, the
// vertex colour gives the colour.
cbuffer Constants : register(b0) {
    float4x4 mvMat;   // words 0-15
    float4x4 projMat; // words 16-31
};
Texture2D atlas : register(t0);
SamplerState atlasSampler : register(s0);

#include "spriteVertex.hlsli"

float4 PSMain(PixelIn i) : SV_Target {
    return float4(i.color, atlas.Sample(atlasSampler, i.uv).r);
}
