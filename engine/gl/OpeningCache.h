#pragma once
// The frame's opening kept as a picture (Renderer.h). A frame of a 2D game begins the same way frame
// after frame: a clear, a background fill, then the map's tiles in the first sprite run. The renderer
// records that opening as it is drawn (clears, fills, and the run's sprites of fully opaque images
// that no earlier sprite of the run touches, which it draws first); when a frame's record equals the
// last frame's, it copies the frame as it stands after those sprites into a colour renderbuffer, and
// later frames with the same record copy it back instead of drawing them. Copies are exact, so the
// frame is the same pixel for pixel; any difference in what the record holds (sizes, boxes, colours,
// state, matrices, vertices, the images' pixels) draws the opening again. Blending and colour masks,
// which the renderer sets once, are not in the record; the depth test must be off.
#include <cstddef>
#include <cstdint>
#include <vector>

struct OpeningCache {
    // A sprite of the frame's first run, by its place in the run.
    struct Sprite {
        uint32_t firstVertex, vertexCount;
        uint32_t firstIndex, indexCount;
        bool opaque; // a fully opaque image at full opacity: may move ahead of the run's others
    };

    // Below this many pixels under the moved sprites, drawing them costs less than a copy, which
    // also waits for the driver to finish what comes before it: a tiny window keeps no picture.
    int64_t minimumPixels = 256 * 256;

    bool enabled = true;                        // off: every frame draws its opening (tests compare both ways)
    bool open = false;                          // nothing but clears and fills drawn since the frame began
    bool clearedWhole = false;                  // the frame began with a colour clear of the whole frame
    bool ranFirstRun = false;                   // this frame's opening reached its first run
    std::vector<uint8_t> record;                // this frame's opening so far
    std::vector<uint8_t> previous;              // the last frame's, empty when it had none
    std::vector<uint8_t> kept;                  // the kept picture's
    std::vector<Sprite> sprites;                // of the pending run while the opening is open
    uint32_t framebuffer = 0, renderbuffer = 0; // GL names, 0 until the first copy
    int32_t width = 0, height = 0;              // of the renderbuffer's storage
    bool pictureKept = false;
    uint32_t restores = 0;   // frames whose opening was copied back
    int64_t movedPixels = 0; // under the boxes of the run's sprites moved first, overlaps counted twice
    // Scratch of the run's split, kept to spare allocations.
    std::vector<uint32_t> moved, stayed;
    std::vector<int32_t> stayedBoxes;

    void append(const void* bytes, size_t size) {
        const uint8_t* first = static_cast<const uint8_t*>(bytes);
        record.insert(record.end(), first, first + size);
    }
};
