/*
 * Gathers what is drawn between begin and the first run as raw bytes: clears and fills as they
 * come, then the vertices and indices of opaque sprites that can go ahead of the rest. Sprites are
 * noted only as ranges into the run until beginRun closes the record and reorders the run's
 * indices. The bytes are kept only when the moved sprites cover enough pixels.
 */
#include "engine/batching/OpeningRecord.h"

#include "engine/math/matrixMath.h"
#include "engine/batching/SpriteTrim.h"

#include <algorithm>
#include <climits>

namespace {

// Both corners are inclusive: boxes ending and starting at x = 9 share a column and overlap.
bool overlaps(const int32_t* a, const int32_t* b) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

} // namespace

void OpeningRecord::reset() {
    OpeningRecord fresh;
    fresh.enabled = enabled;
    fresh.minimumPixels = minimumPixels;
    *this = std::move(fresh);
    begin();
}

void OpeningRecord::begin() {
    // The previous bytes survive only when beginRun was called since the last begin.
    if (!ranFirstRun)
        previous.clear();
    open = true;
    clearedWhole = false;
    ranFirstRun = false;
    record.clear();
    sprites.clear();
}

void OpeningRecord::append(const void* bytes, size_t size) {
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    record.insert(record.end(), first, first + size);
}

void OpeningRecord::noteClear(bool colour, bool whole, const int32_t* box, const float* rgba) {
    if (!open)
        return;
    // Only the first operation recorded can set this; a whole clear after a fill leaves it false.
    if (record.empty())
        clearedWhole = colour && whole;
    const uint8_t op = ClearOp;
    append(&op, 1);
    append(&colour, sizeof colour);
    append(&whole, sizeof whole);
    append(box, 4 * sizeof(int32_t));
    append(rgba, 4 * sizeof(float));
}

void OpeningRecord::noteFill(const int32_t* box, const float* rgba) {
    if (!open)
        return;
    const uint8_t op = FillOp;
    append(&op, 1);
    append(box, 4 * sizeof(int32_t));
    append(rgba, 4 * sizeof(float));
}

// The counts are the run's sizes before the sprite was added: 8 vertices then and 12 now give the
// range 8, length 4.
void OpeningRecord::noteSprite(const SpriteBatch& run, uint32_t vertexCount, uint32_t indexCount, bool opaque) {
    if (open && run.indices.size() > indexCount)
        sprites.push_back({vertexCount, uint32_t(run.vertices.size()) - vertexCount, indexCount,
                           uint32_t(run.indices.size()) - indexCount, opaque});
}

size_t OpeningRecord::beginRun(SpriteBatch& run, bool keepable, float viewportWidth, float viewportHeight) {
    open = false;
    ranFirstRun = true;
    const size_t movedCount = keepable ? moveOpaqueSpritesFirst(run, viewportWidth, viewportHeight) : 0;
    if (movedCount > 0 && movedPixels >= minimumPixels)
        return movedCount;
    // The run keeps its new index order even when 0 is returned.
    record.clear();
    previous.clear();
    return 0;
}

size_t OpeningRecord::moveOpaqueSpritesFirst(SpriteBatch& run, float viewportWidth, float viewportHeight) {
    moved.clear();
    stayed.clear();
    stayedBoxes.clear();
    movedPixels = 0;
    constexpr unsigned stride = sizeof(SpriteBatch::Vertex) / sizeof(float);
    for (const Sprite& sprite : sprites) {
        const SpriteBatch::Vertex& first = run.vertices[sprite.firstVertex];
        // A sprite's vertices share its model-view matrix.
        float mvp[16];
        mulMat(run.key.projection, first.modelView, mvp);
        int32_t box[4];
        const bool known =
            windowPixelBox(first.position, sprite.vertexCount, stride, mvp, viewportWidth, viewportHeight, box);
        bool move = sprite.opaque && known;
        // Passing a stayed sprite it overlaps would change which is on top; moved sprites keep
        // their mutual order, so they need no test.
        for (size_t i = 0; move && i < stayedBoxes.size(); i += 4)
            move = !overlaps(box, &stayedBoxes[i]);
        const uint32_t* indices = run.indices.data() + sprite.firstIndex;
        if (!move) {
            stayed.insert(stayed.end(), indices, indices + sprite.indexCount);
            // An unknown extent blocks every later sprite from moving.
            const int32_t everywhere[4] = {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
            const int32_t* covered = known ? box : everywhere;
            stayedBoxes.insert(stayedBoxes.end(), covered, covered + 4);
            continue;
        }
        moved.insert(moved.end(), indices, indices + sprite.indexCount);
        // Inclusive bounds, hence the + 1: columns 10..19 by rows 0..4 count 50 pixels.
        movedPixels += int64_t(std::max(box[2] - box[0] + 1, 0)) * std::max(box[3] - box[1] + 1, 0);
        append(&first, sprite.vertexCount * sizeof(SpriteBatch::Vertex));
        for (uint32_t k = 0; k < sprite.indexCount; k++) {
            // Counted from the sprite's own first vertex, so the bytes don't depend on its place
            // in the run.
            const uint32_t local = indices[k] - sprite.firstVertex;
            append(&local, sizeof local);
        }
    }
    // The list is rebuilt from the noted sprites alone, so they must cover all of the run's
    // indices.
    run.indices.assign(moved.begin(), moved.end());
    run.indices.insert(run.indices.end(), stayed.begin(), stayed.end());
    return moved.size();
}
