#pragma once
// Whether a sprite quad paints every pixel of a window box, so that a sprite of one opaque colour can
// be a clear of that box instead: the same pixels, no shading. The background under the map is such
// a sprite, and on a software rasteriser it costs as much as a layer of tiles.
#include <cstdint>

// In window pixels from the viewport's lower-left corner; x0 < x1 and y0 < y1.
struct WindowBox {
    float x0, y0, x1, y1;
};

// Where the clip volume's depth range starts: at -w in OpenGL, at 0 in Direct3D.
enum class ClipDepth { FromMinusW, FromZero };

// The mesh must be one quad: 4 vertices (11 floats each, position first) in two front-facing
// (counter-clockwise) triangles that share a diagonal, inside the clip volume's depth range and in
// front of the eye, and their union must hold the whole box. False for anything else.
bool quadCoversBox(const float* vertices, unsigned vertexCount, const uint32_t* indices, unsigned indexCount,
                   const float* mvp, float viewportWidth, float viewportHeight, const WindowBox& box,
                   ClipDepth depth = ClipDepth::FromMinusW);

// What a sprite quad of the game's sprite programs writes at every pixel, when that is one opaque
// colour which the blend (source alpha, one minus source alpha) leaves as it is and which the
// framebuffer stores as the bytes a clear to it stores. texel: the one texel (RGBA) its texture samples
// as, or null for the flat program, which paints flatColour; alpha: the fading program's, 1 otherwise.
// The 4 vertices' colours must all be the same, each channel 0 or 1, so that texel times colour is
// exact. False for anything else.
bool spritePaintsOneColour(const float* vertices, const uint8_t* texel, const float* flatColour, float alpha,
                           float* rgba);
