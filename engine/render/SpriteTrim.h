#pragma once
// Shrinks a sprite quad to the part of its image that can show: where every texel the sampler may
// read is fully transparent, blending (source alpha, one minus source alpha) leaves the frame as it
// is, so those pixels need no work. Large smoke puffs are mostly such pixels.
// The kept box covers the texels with alpha above zero, widened by the reach of bilinear filtering
// at the coarsest mip level the sprite's size can select (half a level of margin for the driver's
// level estimate). Only a quad whose four sides all move inwards is trimmed: an edge of the original
// quad rebuilt from interpolated corners could round differently and flip pixels.
// A mesh whose window box holds no pixel centre of the viewport yields no fragment at all and need
// not be drawn: most sprites of a tiny window, and any outside it.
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

// True when no triangle of the vertices (11 floats each, position first) can cover a pixel centre of
// a viewport of that size. False whenever a vertex lies behind the eye.
bool coversNoPixelCentre(const float* vertices, unsigned vertexCount, const float* mvp, float viewportWidth,
                         float viewportHeight);
