// The renderer's stand-in for the textured and fading sprite shaders: the texel of the sprite's
// layer x the vertex colour, whose alpha carries a fading sprite's alpha.
#include "spriteRunVertex.hlsli"

float4 PSMain(PixelIn i) : SV_Target {
    return image.Sample(imageSampler, i.uv) * i.colour;
}
