#pragma once
// Draws a SpriteBatch with one OpenGL call. Two renderer-internal programs stand in for the game's
// sprite shaders, the model-view matrix an attribute instead of a uniform: texel x vertex colour from
// a texture-array layer (textured and fading sprites), and the vertex colour alone (heat tints,
// gauges). Their sources are files beside the game's shaders, named by the sprite-run table
// (engine/batching/SpriteRunTable.h). Vertices and indices stream through buffer pairs re-specified
// in turn. Each program and the buffers are made on first use after Renderer::init; the GL state
// that drawing changes (program, vertex arrays, array buffer, sampler object on unit 0) is the
// caller's to restore.
#include "engine/batching/SpriteBatch.h"

#include <cstddef>
#include <cstdint>
#include <string>

class BatchDraw {
public:
    enum Program { Textured = 0, Flat = 1, programCount = 2 };
    // The matrix takes four locations, one a column.
    static constexpr uint32_t positionLocation = 0, texCoordLocation = 1, colourLocation = 2, modelViewLocation = 3;

    uint32_t programs[programCount] = {};
    int32_t projectionLocations[programCount] = {-1, -1};
    // No run writes a buffer pair that one of the last `restingRuns` runs drew from, so that no run
    // overwrites what an earlier draw still reads (a software driver may have to draw first, and
    // did cost more): a pair comes round again only frames later, when its draws are done.
    // A pair keeps its storage and is written in place when the run fits it (fits). Specifying new
    // storage for every run made the software driver allocate, zero and fault in a fresh block each
    // time: megabytes a frame in a crowd.
    static constexpr uint32_t bufferPairs = 32;
    static constexpr uint64_t restingRuns = 16;
    static constexpr size_t smallestStorage = 4096; // bytes
    uint32_t vertexBuffers[bufferPairs] = {};
    uint32_t indexBuffers[bufferPairs] = {};
    size_t vertexStorage[bufferPairs] = {}; // bytes each buffer holds
    size_t indexStorage[bufferPairs] = {};
    uint64_t lastRun[bufferPairs] = {}; // the run that last drew from the pair, counted from 1
    uint64_t runs = 0;
    bool failed[programCount] = {}; // the program did not build: its runs stay off for this context
    bool buffersMade = false;

    // Forgets the objects of an earlier context.
    void init();
    // Builds the program from standIn + ".vert" and ".frag" on first use (a failure is reported on
    // standard error once); false when it cannot be built (the sprites then draw one by one).
    bool ready(Program program, const std::string& standIn);
    // With the run's texture array bound to unit 0 when the run samples one. Draws `count` of the
    // run's indices from `first` (all of them from there by default).
    void draw(const SpriteBatch& batch, size_t first = 0, size_t count = SIZE_MAX);

    // The pair for the next run, of these sizes, now marked as drawn from: of the pairs at rest, the
    // longest resting one whose storage fits, else the longest resting one.
    uint32_t takePair(size_t vertexBytes, size_t indexBytes);
    // Storage for `bytes`: whole powers of two, so that runs of similar sizes share it.
    static size_t storageFor(size_t bytes);
    // Whether a run of `bytes` may use that storage: it holds the run and, unless it is the smallest
    // storage, no more than four times the run, so that small runs do not keep large blocks.
    static bool fits(size_t storage, size_t bytes) {
        return storage >= bytes && (storage <= smallestStorage || storage / 4 <= bytes);
    }
};
