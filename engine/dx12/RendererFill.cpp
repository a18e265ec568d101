// Sprites of one opaque colour over a whole box drawn as a clear of that box (Renderer.h): the
// background under the map costs a software rasteriser a full layer of textured pixels, a clear
// costs it nearly nothing.
#include "engine/dx12/Renderer.h"
#include "engine/dx12/Shader.h"
#include "engine/dx12/Texture.h"
#include "engine/math/matrixMath.h"
#include "engine/batching/SpriteFill.h"

#include <algorithm>

namespace {

// What the sprite program writes at every pixel of the quad, when that is one opaque colour.
bool paintedColour(const Shader& shader, const float* vertices, float* rgba) {
    if (shader.batchKind == Shader::ColourSprite) {
        float colour[4];
        shader.uniformValue("color", colour, 4);
        return spritePaintsOneColour(vertices, nullptr, colour, 1.0f, rgba);
    }
    const Texture* texture = Texture::bound[0];
    // Samplers 3 and 7 have a border colour, which sampling may blend in at the edges.
    if (!texture || !texture->oneColourKnown || texture->sampler % 4 == 3)
        return false;
    float alpha = 1.0f;
    if (shader.batchKind == Shader::FadingSprite)
        shader.uniformValue("alpha", &alpha, 1);
    return spritePaintsOneColour(vertices, texture->oneColourTexel, nullptr, alpha, rgba);
}

} // namespace

bool Renderer::findSpriteFill(const Shader& shader, int indexHandle, int vertexHandle, SpriteFill& fill) const {
    // Before the first swap the game's draws show nothing (frameSwapped): neither does a fill.
    if (!commandList || !frameSwapped || vertexHandle < 0 || size_t(vertexHandle) >= vertexCopies.size() ||
        indexHandle < 0 || size_t(indexHandle) >= indexCopies.size())
        return false;
    const std::vector<float>& vertices = vertexCopies[size_t(vertexHandle)];
    const std::vector<uint32_t>& indices = indexCopies[size_t(indexHandle)];
    if (vertices.size() != 4 * SpriteBatch::meshFloatsPerVertex || indices.size() != 6)
        return false;
    // What the draw may paint: the scissor box inside the viewport, in pixels from the top left.
    const float viewLeft = viewport.TopLeftX, viewTop = viewport.TopLeftY;
    const int32_t left = std::max(scissorRect.left, int32_t(viewLeft));
    const int32_t top = std::max(scissorRect.top, int32_t(viewTop));
    const int32_t right = std::min(scissorRect.right, int32_t(viewLeft + viewport.Width));
    const int32_t bottom = std::min(scissorRect.bottom, int32_t(viewTop + viewport.Height));
    if (left >= right || top >= bottom)
        return false;
    if (depthTestEnabled && !depthUntouched)
        return false; // a fragment could fail the depth test and leave its pixel as it is
    if (!paintedColour(shader, vertices.data(), fill.colour))
        return false;
    float projection[16], modelView[16], mvp[16];
    shader.uniformValue("projMat", projection, 16);
    shader.uniformValue("mvMat", modelView, 16);
    mulMat(projection, modelView, mvp);
    // The box from the viewport's lower left, as window coordinates run in OpenGL.
    const float viewBottom = viewTop + viewport.Height;
    const WindowBox box = {float(left) - viewLeft, viewBottom - float(bottom), float(right) - viewLeft,
                           viewBottom - float(top)};
    if (!quadCoversBox(vertices.data(), 4, indices.data(), 6, mvp, viewport.Width, viewport.Height, box,
                       ClipDepth::FromZero))
        return false;
    fill.box = {left, top, right, bottom};
    return true;
}

void Renderer::clearSpriteFill(const SpriteFill& fill) {
    flushSprites();
    commandList->ClearRenderTargetView(rtvHandle, fill.colour, 1, &fill.box);
    const int32_t box[4] = {fill.box.left, fill.box.top, fill.box.right, fill.box.bottom};
    opening.noteFill(box, fill.colour);
}
