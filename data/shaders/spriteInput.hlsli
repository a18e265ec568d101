// The vertex every shader reads (the game's one vertex layout: position, uv, colour, normal) and what
// the vertex stage hands the pixel stage.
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
