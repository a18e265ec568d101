// The renderer's stand-in for the one-colour sprite shader: the sprite's colour, carried by its
// vertices.
#include "spriteRunVertex.hlsli"

float4 PSMain(PixelIn i) : SV_Target {
    return i.colour;
}
