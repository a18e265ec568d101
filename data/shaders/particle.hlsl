// Textured sprite that fades: smoke puffs. The texture's opacity is multiplied by alpha (1 opaque,
// 0 invisible).
cbuffer Constants : register(b0) {
    float4x4 mvMat;   // words 0-15
    float4x4 projMat; // words 16-31
    float alpha;      // word 32
};
Texture2D image : register(t0);
SamplerState imageSampler : register(s0);

struct VertexIn {
    float3 position : POSITION;
    float2 uv : TEXCOORD;
    float3 color : COLOR;
    float3 normal : NORMAL;
};
struct PixelIn {
    float4 position : SV_Position;
    float2 uv : TEXCOORD;
    float3 color : COLOR;
};

// The matrices arrive as 16 column-major floats; HLSL reads them column-major too, so mul(matrix,
// vector) applies them as the OpenGL program does.
PixelIn VSMain(VertexIn v) {
    PixelIn o;
    o.position = mul(projMat, mul(mvMat, float4(v.position, 1.0)));
    o.uv = v.uv;
    o.color = v.color;
    return o;
}

float4 PSMain(PixelIn i) : SV_Target {
    float4 texel = image.Sample(imageSampler, i.uv);
    return float4(texel.rgb * i.color, texel.a * alpha);
}
