// Untextured sprite quad: gauges and heat tints, the whole quad in one RGBA colour.
cbuffer Constants : register(b0) {
    float4x4 mvMat;   // words 0-15
    float4x4 projMat; // words 16-31
    float4 color;     // words 32-35
};

#include "spriteVertex.hlsli"

float4 PSMain(PixelIn i) : SV_Target {
    return color;
}
