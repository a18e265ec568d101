// Text laid out in pixels: clip position = vertex * scale + pos. The glyph atlas (one channel) gives
// coverage, the vertex colour gives the colour.
cbuffer Constants : register(b0) {
    float3 pos;   // words 0-2
    float3 scale; // words 4-6: a float3 does not fit behind pos in the first 16-byte register
};
Texture2D atlas : register(t0);
SamplerState atlasSampler : register(s0);

#include "spriteInput.hlsli"

PixelIn VSMain(VertexIn v) {
    PixelIn o;
    o.position = float4(v.position * scale + pos, 1.0);
    o.uv = v.uv;
    o.color = v.color;
    return o;
}

float4 PSMain(PixelIn i) : SV_Target {
    return float4(i.color, atlas.Sample(atlasSampler, i.uv).r);
}
