#pragma once
// The frame's opening, kept as a picture by both renderers. A frame of a 2D game begins the same way
// frame after frame: a clear, a background fill, then the map's tiles in the first sprite run. A
// renderer records that opening as it is drawn (clears, fills, and the run's sprites of fully opaque
// images that no earlier sprite of the run touches, which it draws first); when a frame's record
// equals the last frame's, it copies the frame as it stands after those sprites into a picture of its
// own, and later frames with the same record copy the picture back instead of drawing them. Copies
// are exact, so the frame is the same pixel for pixel; any difference in what the record holds
// (sizes, boxes, colours, state, matrices, vertices, the images' pixels) draws the opening again.
// Blending and colour masks, which the renderers set once, are not in the record; the depth test
// must be off. Does not talk to any graphics API: the renderer draws and copies.
#include "engine/batching/SpriteBatch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class OpeningRecord {
public:
    // A sprite of the frame's first run, by its place in the run.
    struct Sprite {
        uint32_t firstVertex, vertexCount;
        uint32_t firstIndex, indexCount;
        bool opaque; // a fully opaque image at full opacity: may move ahead of the run's others
    };
    enum Op : uint8_t { ClearOp = 1, FillOp = 2, RunOp = 3 };

    // Below this many pixels under the moved sprites, drawing them costs less than a copy, which
    // also waits for the driver to finish what comes before it: a tiny window keeps no picture.
    int64_t minimumPixels = 256 * 256;
    bool enabled = true;           // off: every frame draws its opening (tests compare both ways)
    bool open = false;             // nothing but clears and fills drawn since the frame began
    bool clearedWhole = false;     // the frame began with a colour clear of the whole frame
    bool ranFirstRun = false;      // this frame's opening reached its first run
    bool pictureKept = false;      // the renderer holds the picture of `kept`
    std::vector<uint8_t> record;   // this frame's opening so far
    std::vector<uint8_t> previous; // the last frame's, empty when it had none
    std::vector<uint8_t> kept;     // the kept picture's
    std::vector<Sprite> sprites;   // of the pending run while the opening is open
    uint32_t restores = 0;         // frames whose opening was copied back
    int64_t movedPixels = 0;       // under the boxes of the sprites moved first, overlaps counted twice

    // Forgets the picture (a new device or context) but not the settings.
    void reset();
    // At the start of a frame.
    void begin();
    void append(const void* bytes, size_t size);
    // A clear (colour or depth only) of the box, or of the whole frame when `whole`.
    void noteClear(bool colour, bool whole, const int32_t* box, const float* rgba);
    void noteFill(const int32_t* box, const float* rgba);
    // A sprite just added to the run (indices and vertices beyond the counts given).
    void noteSprite(const SpriteBatch& run, uint32_t vertexCount, uint32_t indexCount, bool opaque);
    // The opening's first run is about to be drawn: ends the opening and, when the renderer's state
    // lets a picture stand for part of the run (keepable), moves its opaque sprites first. Returns
    // their index count, 0 when no picture is to be kept or used this frame (too few pixels moved).
    size_t beginRun(SpriteBatch& run, bool keepable, float viewportWidth, float viewportHeight);
    // Draws the run of a frame whose opening can be kept (moved: the index count beginRun returned;
    // the renderer's state appended to the record): the moved sprites from the picture or
    // drawn and then kept, then the others. Callbacks: draw(first, count) draws a range of the
    // run's indices, copy(keep) copies the frame into the picture (keep) or back, false if it cannot.
    template <class Draw, class Copy> void drawRun(size_t moved, Draw draw, Copy copy);

private:
    // Reorders the run's indices: first the opaque sprites whose pixels no earlier sprite left behind
    // may cover (drawing them earlier changes nothing), then the others in their order. Appends what
    // decides the moved sprites' pixels to the record. Returns the moved sprites' index count.
    size_t moveOpaqueSpritesFirst(SpriteBatch& run, float viewportWidth, float viewportHeight);

    std::vector<uint32_t> moved, stayed; // scratch of the split, kept to spare allocations
    std::vector<int32_t> stayedBoxes;
};

template <class Draw, class Copy> void OpeningRecord::drawRun(size_t movedCount, Draw draw, Copy copy) {
    if (pictureKept && record == kept && copy(false)) {
        restores++;
    } else {
        draw(size_t(0), movedCount);
        // Kept only once two frames in a row open alike: an opening that changes every frame (a
        // scrolling map) would pay a copy each frame for nothing.
        if (record == previous) {
            pictureKept = copy(true);
            kept = record;
        }
    }
    draw(movedCount, SIZE_MAX);
    previous.swap(record);
}
