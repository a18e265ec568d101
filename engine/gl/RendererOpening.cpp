// The frame's opening kept as a picture (engine/batching/OpeningRecord.h): what the OpenGL renderer
// records, and its copies to and from the picture, a texture.
#include "engine/gl/Renderer.h"
#include "engine/gl/gli.h"
#include "engine/shell/glwindow.h"

#include <SDL.h>

// Not among the entry points the renderer needs: a driver without it keeps no picture.
static PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

void Renderer::resetOpening() {
    opening.reset();
    openingPicture = {}; // its names belonged to an earlier context, if any
    blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
    if (!blitFramebuffer)
        blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebufferEXT"));
}

void Renderer::noteOpeningClear(bool colour) {
    if (!opening.open)
        return;
    int32_t width = 0, height = 0;
    if (window && window->windowHandle)
        SDL_GL_GetDrawableSize(window->windowHandle, &width, &height);
    float clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    const bool whole =
        !scissorSet || (scissorBox[0] <= 0 && scissorBox[1] <= 0 && scissorBox[2] >= width && scissorBox[3] >= height);
    const int32_t none[4] = {};
    opening.noteClear(colour, whole, scissorSet ? scissorBox : none, clearColour);
}

// Copies the whole default frame to the picture (keep) or back; false when it cannot.
// The picture is a texture specified from BGRA bytes, which lets a driver store it as it stores the
// window's pixels, and both copies turn it upside down: Mesa keeps a window's rows bottom-up, so
// that a copy between the window and a picture of the same layout in its own row order is a plain
// memory copy, where a copy that keeps the rows' GL order draws every pixel (3 ms against 0.3 ms a
// frame at 1280 x 720 on llvmpipe). Turned twice, the restored frame is the kept one, pixel for pixel.
bool Renderer::copyOpening(bool keep, int32_t width, int32_t height) {
    OpeningPicture& p = openingPicture;
    if (keep && (!p.framebuffer || p.width != width || p.height != height)) {
        if (!p.framebuffer) {
            gli::glGenFramebuffers(1, &p.framebuffer);
            glGenTextures(1, &p.texture);
        }
        GLint gameTexture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &gameTexture);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, (GLuint)gameTexture);
        gli::glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
        gli::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.texture, 0);
        const bool complete = gli::glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gli::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        p.width = complete ? width : 0;
        p.height = complete ? height : 0;
        if (!complete)
            return false;
    }
    // A copy is clipped by the scissor box like a draw.
    glDisable(GL_SCISSOR_TEST);
    gli::glBindFramebuffer(keep ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, p.framebuffer);
    blitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gli::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    return true;
}

void Renderer::drawOpeningRun() {
    int32_t width = 0, height = 0;
    GLint drawFramebuffer = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    if (window && window->windowHandle)
        SDL_GL_GetDrawableSize(window->windowHandle, &width, &height);
    // The picture holds colour only: with the depth test on, depth would decide pixels too.
    const bool keepable = opening.enabled && blitFramebuffer && opening.clearedWhole && drawFramebuffer == 0 &&
                          width > 0 && height > 0 && !depthTest && viewportSet && scissorSet;
    const size_t moved = opening.beginRun(sprites, keepable, (float)viewportWidth, (float)viewportHeight);
    noteDraw();
    if (moved == 0) {
        batchDraw.draw(sprites);
        return;
    }
    const uint8_t op = OpeningRecord::RunOp;
    const TextureArrays::Group* group =
        sprites.key.program == BatchDraw::Textured ? &textureArrays.groups[sprites.key.texture] : nullptr;
    const uint32_t pixels[2] = {textureArrays.generation, group ? group->version : 0};
    const int32_t state[6] = {width, height, viewportX, viewportY, viewportWidth, viewportHeight};
    opening.append(&op, 1);
    opening.append(state, sizeof state);
    opening.append(scissorBox, sizeof scissorBox);
    opening.append(&sprites.key, sizeof sprites.key);
    opening.append(pixels, sizeof pixels);
    opening.drawRun(
        moved, [&](size_t first, size_t count) { batchDraw.draw(sprites, first, count); },
        [&](bool keep) { return copyOpening(keep, width, height); });
}
