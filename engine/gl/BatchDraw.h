#pragma once
// Draws a SpriteBatch with one OpenGL call. Two renderer-internal programs reproduce the game's
// sprite shaders, the model-view matrix an attribute instead of a uniform: texel x vertex colour from a texture-array
// layer (textured and fading sprites), and the vertex colour alone (heat tints, gauges). Vertices and
// indices stream through buffer pairs re-specified in turn. Programs and buffers are made on
// first use after Renderer::init; the GL state that drawing changes (program, vertex arrays, array
// buffer, sampler object on unit 0) is the caller's to restore.
#include "engine/render/SpriteBatch.h"

#include <cstddef>
#include <cstdint>

class BatchDraw {
public:
    enum Program { Textured = 0, Flat = 1, programCount = 2 };
    // The matrix takes four locations, one a column.
    static constexpr uint32_t positionLocation = 0, texCoordLocation = 1, colourLocation = 2, modelViewLocation = 3;

    uint32_t programs[programCount] = {};
    int32_t projectionLocations[programCount] = {-1, -1};
    // Runs take the buffer pairs in turn, so that no run re-specifies a buffer that an earlier draw of
    // the frame still reads (a software driver may have to draw first, and did cost more). A pair
    // comes round again only frames later, when its draws are done.
    static constexpr uint32_t bufferPairs = 32;
    uint32_t vertexBuffers[bufferPairs] = {};
    uint32_t indexBuffers[bufferPairs] = {};
    uint32_t nextPair = 0;
    bool failed = false; // a program did not build: batching stays off for this context

    // Forgets the objects of an earlier context.
    void init();
    // False when the programs cannot be built (the sprites then draw one by one).
    bool ready();
    // With the run's texture array bound to unit 0 when the run samples one. Draws `count` of the
    // run's indices from `first` (all of them from there by default).
    void draw(const SpriteBatch& batch, size_t first = 0, size_t count = SIZE_MAX);
};
