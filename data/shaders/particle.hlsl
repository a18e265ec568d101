// Textured sprite that fades: smoke puffs. The texture's opacity is multiplied by alpha (1 opaque,
// 0 invisible).
cbuffer Constants : register(b0) {
    float4x4 mvMat;   // words 0-15
    float4x4 projMat; // words 16-31
    float alpha;      // word 32
};
Texture2D image : register(t0);
SamplerState imageSampler : register(s0);

#include "spriteVertex.hlsli"

float4 PSMain(PixelIn i) : SV_Target {
    float4 texel = image.Sample(imageSampler, i.uv);
    return float4(texel.rgb * i.color, texel.a * alpha);
}
