#pragma once
// Shrinks a sprite quad to the part of its image that can show: where every texel the sampler may
// read is fully transparent, blending (source alpha, one minus source alpha) leaves the frame as it
// is, so those pixels need no work. Large smoke puffs are mostly such pixels.
// The kept box covers the texels with alpha above zero, widened by the reach of bilinear filtering
// at the coarsest mip level the sprite's size can select (half a level of margin for the driver's
// level estimate). Only a quad whose four sides all move inwards is trimmed: an edge of the original
// quad rebuilt from interpolated corners could round differently and flip pixels.
#include <cstdint>

struct SpriteTrimInput {
    const float* vertices; // 4 vertices of 11 floats: position, uv, colour, normal
    const float* mvp;      // projection x model-view, column-major
    float viewportWidth;   // in pixels
    float viewportHeight;
    int32_t imageWidth; // texels
    int32_t imageHeight;
    int32_t x0, y0, x1, y1; // texels with alpha above zero, inclusive; x0 > x1 when none
};

enum class SpriteTrim { Unchanged, Trimmed, Invisible };

// Writes the 4 trimmed vertices (same order and triangles as the input) when Trimmed.
SpriteTrim trimSprite(const SpriteTrimInput& in, float* out);
