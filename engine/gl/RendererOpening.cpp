// The frame's opening kept as a picture (OpeningCache.h): what the renderer records while the opening
// is drawn, how the first run is split, and the copies to and from the kept picture.
#include "engine/gl/Renderer.h"
#include "engine/gl/gli.h"
#include "engine/math/matrixMath.h"
#include "engine/shell/glwindow.h"

#include <SDL.h>
#include <algorithm>

namespace {

// Not among the entry points the renderer needs: a driver without it keeps no picture.
PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

enum Op : uint8_t { ClearOp = 1, FillOp = 2, RunOp = 3 };

bool overlaps(const int32_t* a, const int32_t* b) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

} // namespace

void Renderer::resetOpening() {
    // The names belonged to an earlier context, if any.
    const bool enabled = opening.enabled;
    const int64_t minimumPixels = opening.minimumPixels;
    opening = OpeningCache();
    opening.enabled = enabled;
    opening.minimumPixels = minimumPixels;
    blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
    if (!blitFramebuffer)
        blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebufferEXT"));
    beginOpening();
}

void Renderer::beginOpening() {
    if (!opening.ranFirstRun)
        opening.previous.clear();
    opening.open = true;
    opening.clearedWhole = false;
    opening.ranFirstRun = false;
    opening.record.clear();
    opening.sprites.clear();
}

void Renderer::noteOpeningClear(bool colour) {
    if (!opening.open)
        return;
    int32_t width = 0, height = 0;
    float clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    if (window && window->windowHandle)
        SDL_GL_GetDrawableSize(window->windowHandle, &width, &height);
    const bool whole =
        !scissorSet || (scissorBox[0] <= 0 && scissorBox[1] <= 0 && scissorBox[2] >= width && scissorBox[3] >= height);
    if (opening.record.empty())
        opening.clearedWhole = colour && whole;
    const uint8_t op = ClearOp;
    opening.append(&op, 1);
    opening.append(&colour, sizeof colour);
    opening.append(&scissorSet, sizeof scissorSet);
    opening.append(scissorBox, sizeof scissorBox);
    opening.append(clearColour, sizeof clearColour);
}

void Renderer::noteOpeningFill(const int32_t* box, const float* rgba) {
    if (!opening.open)
        return;
    const uint8_t op = FillOp;
    opening.append(&op, 1);
    opening.append(box, 4 * sizeof(int32_t));
    opening.append(rgba, 4 * sizeof(float));
}

// Reorders the pending run's indices: first the opaque sprites whose pixels no earlier sprite left
// behind may cover (drawing them earlier changes nothing), then the others in their order. Appends
// what decides the moved sprites' pixels to the record. Returns the moved sprites' index count.
size_t Renderer::moveOpaqueSpritesFirst() {
    OpeningCache& o = opening;
    o.moved.clear();
    o.stayed.clear();
    o.stayedBoxes.clear();
    o.movedPixels = 0;
    constexpr unsigned stride = sizeof(SpriteBatch::Vertex) / sizeof(float);
    for (const OpeningCache::Sprite& sprite : o.sprites) {
        const SpriteBatch::Vertex& first = sprites.vertices[sprite.firstVertex];
        // A sprite's vertices share its model-view matrix.
        float mvp[16];
        mulMat(sprites.key.projection, first.modelView, mvp);
        int32_t box[4];
        const bool known = windowPixelBox(first.position, sprite.vertexCount, stride, mvp, (float)viewportWidth,
                                          (float)viewportHeight, box);
        bool move = sprite.opaque && known;
        for (size_t i = 0; move && i < o.stayedBoxes.size(); i += 4)
            move = !overlaps(box, &o.stayedBoxes[i]);
        const uint32_t* indices = sprites.indices.data() + sprite.firstIndex;
        if (!move) {
            o.stayed.insert(o.stayed.end(), indices, indices + sprite.indexCount);
            const int32_t everywhere[4] = {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
            o.stayedBoxes.insert(o.stayedBoxes.end(), known ? box : everywhere, (known ? box : everywhere) + 4);
            continue;
        }
        o.moved.insert(o.moved.end(), indices, indices + sprite.indexCount);
        o.movedPixels += (int64_t)std::max(box[2] - box[0] + 1, 0) * std::max(box[3] - box[1] + 1, 0);
        o.append(&first, sprite.vertexCount * sizeof(SpriteBatch::Vertex));
        for (uint32_t k = 0; k < sprite.indexCount; k++) {
            const uint32_t local = indices[k] - sprite.firstVertex;
            o.append(&local, sizeof local);
        }
    }
    sprites.indices.assign(o.moved.begin(), o.moved.end());
    sprites.indices.insert(sprites.indices.end(), o.stayed.begin(), o.stayed.end());
    return o.moved.size();
}

// Copies the whole default frame to the kept picture (keep) or back; false when it cannot.
bool Renderer::copyOpening(bool keep, int32_t width, int32_t height) {
    OpeningCache& o = opening;
    if (keep && (!o.framebuffer || o.width != width || o.height != height)) {
        if (!o.framebuffer) {
            gli::glGenFramebuffers(1, &o.framebuffer);
            gli::glGenRenderbuffers(1, &o.renderbuffer);
        }
        gli::glBindRenderbuffer(GL_RENDERBUFFER, o.renderbuffer);
        gli::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gli::glBindRenderbuffer(GL_RENDERBUFFER, 0);
        gli::glBindFramebuffer(GL_FRAMEBUFFER, o.framebuffer);
        gli::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, o.renderbuffer);
        const bool complete = gli::glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gli::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        o.width = complete ? width : 0;
        o.height = complete ? height : 0;
        if (!complete)
            return false;
    }
    // A copy is clipped by the scissor box like a draw.
    glDisable(GL_SCISSOR_TEST);
    gli::glBindFramebuffer(keep ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, o.framebuffer);
    blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gli::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    return true;
}

void Renderer::drawOpeningRun() {
    OpeningCache& o = opening;
    o.open = false;
    o.ranFirstRun = true;
    int32_t width = 0, height = 0;
    GLint drawFramebuffer = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    if (window && window->windowHandle)
        SDL_GL_GetDrawableSize(window->windowHandle, &width, &height);
    // The picture holds colour only: with the depth test on, depth would decide pixels too.
    const bool keepable = o.enabled && blitFramebuffer && o.clearedWhole && drawFramebuffer == 0 && width > 0 &&
                          height > 0 && !depthTest && viewportSet && scissorSet;
    const size_t movedCount = keepable ? moveOpaqueSpritesFirst() : 0;
    noteDraw();
    if (movedCount == 0 || o.movedPixels < o.minimumPixels) {
        o.record.clear();
        o.previous.clear();
        batchDraw.draw(sprites);
        return;
    }
    const uint8_t op = RunOp;
    const TextureArrays::Group* group =
        sprites.key.program == BatchDraw::Textured ? &textureArrays.groups[sprites.key.texture] : nullptr;
    const uint32_t pixels[2] = {textureArrays.generation, group ? group->version : 0};
    const int32_t state[7] = {width, height, viewportX, viewportY, viewportWidth, viewportHeight, depthMask};
    o.append(&op, 1);
    o.append(state, sizeof state);
    o.append(scissorBox, sizeof scissorBox);
    o.append(&sprites.key, sizeof sprites.key);
    o.append(pixels, sizeof pixels);
    if (o.pictureKept && o.record == o.kept && copyOpening(false, width, height)) {
        o.restores++;
    } else {
        batchDraw.draw(sprites, 0, movedCount);
        // Kept only once two frames in a row open alike: an opening that changes every frame (a
        // scrolling map) would pay a copy each frame for nothing.
        if (o.record == o.previous) {
            o.pictureKept = copyOpening(true, width, height);
            o.kept = o.record;
        }
    }
    batchDraw.draw(sprites, movedCount);
    o.previous.swap(o.record);
}
