// The vertex stage of the renderer's sprite runs (sprite-runs.txt): a whole run of sprites in one
// draw, each vertex carrying its sprite's model-view matrix (four float4 columns), texture-array
// layer and colour, which the sprite shaders take from their constants. The projection is the run's
// one constant. The matrix is rebuilt row by row from the columns that arrive and applied by the
// same product as the sprite shaders': the same rounding, so the same pixels.
cbuffer Constants : register(b0) {
    float4x4 projMat;
};
Texture2DArray image : register(t0);
SamplerState imageSampler : register(s0);

struct VertexIn {
    float3 position : POSITION;
    float4 modelView0 : MODELVIEW0;
    float4 modelView1 : MODELVIEW1;
    float4 modelView2 : MODELVIEW2;
    float4 modelView3 : MODELVIEW3;
    float3 uv : TEXCOORD;
    float4 colour : COLOR;
};
struct PixelIn {
    float4 position : SV_Position;
    float3 uv : TEXCOORD;
    float4 colour : COLOR;
};

PixelIn VSMain(VertexIn v) {
    float4 c0 = v.modelView0, c1 = v.modelView1, c2 = v.modelView2, c3 = v.modelView3;
    float4x4 mvMat = float4x4(c0.x, c1.x, c2.x, c3.x,
                              c0.y, c1.y, c2.y, c3.y,
                              c0.z, c1.z, c2.z, c3.z,
                              c0.w, c1.w, c2.w, c3.w);
    PixelIn o;
    o.position = mul(projMat, mul(mvMat, float4(v.position, 1.0)));
    o.uv = v.uv;
    o.colour = v.colour;
    return o;
}
