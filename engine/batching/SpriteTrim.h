#pragma once
// Shrinks a sprite quad to the part of its image that can show: where every texel the sampler may
// read is fully transparent, blending (source alpha, one minus source alpha) leaves the frame as it
// is, so those pixels need no work. Large smoke puffs are mostly such pixels.
// The kept box covers the texels with alpha above zero, widened by the reach of bilinear filtering
// at the coarsest mip level the sprite's size can select (half a level of margin for the driver's
// level estimate). Only a quad whose four sides all move inwards is trimmed: an edge of the original
// quad rebuilt from interpolated corners could round differently and flip pixels. A trimmed quad's
// corners are cut off too where the image's texels with alpha keep away from them (a round puff in
// its square): the quad becomes an octagon of up to six triangles.
// A mesh whose window box holds no pixel centre of the viewport yields no fragment at all and need
// not be drawn: most sprites of a tiny window, and any outside it.
#include "engine/batching/SpriteBatch.h"

#include <cstdint>

// Texels whose alpha is above zero in an image, inclusive, at full size; x0 > x1 when there are none.
// Outside, every mip level is transparent but for the blur of filtering.
struct ImageSupport {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int32_t width = 0, height = 0; // of the image
    bool opaque = false;           // every texel's alpha is 255
    // For each corner of the image, (0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1):
    // the least sum of the column and row distances from it of a texel with alpha (0: none cut off).
    int32_t corners[4] = {};
};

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

// Cuts the corners off a quad that trimSprite trimmed (quad: its 4 vertices; in: the sprite before
// trimming) along diagonals beyond which every texel the sampler may read is transparent, by the
// image's corner distances (ImageSupport::corners). Writes the vertices in order around the quad, up
// to 8, and a fan of triangles wound as the input's; returns the vertex count, 0 when no corner is cut.
unsigned cutSpriteCorners(const SpriteTrimInput& in, const int32_t* corners, const uint32_t* indices, const float* quad,
                          float* out, uint32_t* fan);

// True when every sample of the quad (the 4 vertices of SpriteTrimInput, support unused) magnifies
// its image on any conforming OpenGL driver: the level of detail is negative at every pixel, so a
// sampler without mipmaps reads the very texels that a mipmapped one does. Only for a parallelogram
// with an axis-aligned uv box inside the image, placed without perspective; false otherwise.
bool sampleMagnifies(const SpriteTrimInput& in);

// True when no triangle of the vertices (11 floats each, position first) can cover a pixel centre of
// a viewport of that size. False whenever a vertex lies behind the eye.
bool coversNoPixelCentre(const float* vertices, unsigned vertexCount, const float* mvp, float viewportWidth,
                         float viewportHeight);

// Pixels, counted from the viewport's lower-left corner, whose centre the vertices' window box may
// hold (the same margin for the rasteriser's snapping): x0..x1 and y0..y1, inclusive, empty when x0 >
// x1 or y0 > y1. The vertices are `count` positions (3 floats) `floatsApart` floats apart. False when one
// lies behind the eye: then any pixel may be covered.
bool windowPixelBox(const float* positions, unsigned count, unsigned floatsApart, const float* mvp, float viewportWidth,
                    float viewportHeight, int32_t* box);

// Adds a sprite mesh placed by modelView to the batch, whose key holds the projection (mvp: that
// projection x modelView), as it shows in a viewport of that size: a textured quad (support: its
// image's, null for a sprite without texture) shrunk to what can show of its image. For a sprite that
// covers a pixel centre: the renderers test that first (coversNoPixelCentre), before the sprite can
// end the pending run, since most sprites of a tiny window cover none.
void addShownSprite(SpriteBatch& batch, const float* vertices, unsigned vertexCount, const uint32_t* indices,
                    unsigned indexCount, const float* modelView, const float* mvp, const SpriteBatch::Style& style,
                    const ImageSupport* support, float viewportWidth, float viewportHeight);
