// Sprites of one opaque colour over a whole box drawn as a clear of that box (Renderer.h): the
// background under the map costs a software rasteriser a full layer of textured pixels, a clear
// costs it nearly nothing.
#include "engine/gl/Renderer.h"
#include "engine/gl/Shader.h"
#include "engine/batching/SpriteFill.h"
#include "engine/gl/Texture.h"
#include "engine/gl/gli.h"
#include "engine/math/matrixMath.h"

#include <algorithm>

namespace {

// What the sprite program writes at every pixel of the quad, when that is one opaque colour.
bool paintedColour(const Shader& shader, const float* vertices, float* rgba) {
    if (shader.batchKind == Shader::ColourSprite) {
        float colour[4];
        shader.copyUniform("color", colour, 4);
        return spritePaintsOneColour(vertices, nullptr, colour, 1.0f, rgba);
    }
    const Texture* texture = Texture::bound[0];
    if (!texture || !texture->samplesOneColour() || !texture->oneColourKnown)
        return false;
    float alpha = 1.0f;
    if (shader.batchKind == Shader::FadingSprite)
        shader.copyUniform("alpha", &alpha, 1);
    return spritePaintsOneColour(vertices, texture->oneColourTexel, nullptr, alpha, rgba);
}

bool contains(const int32_t* outer, const int32_t* inner) {
    return outer[0] <= inner[0] && outer[1] <= inner[1] && outer[2] >= inner[2] && outer[3] >= inner[3];
}

} // namespace

bool Renderer::fillWithSprite(const Shader& shader, int indexBufferHandle, int vertexInputHandle) {
    if (!scissorSet || !viewportSet || vertexInputHandle < 0 || (size_t)vertexInputHandle >= vertexInputs.size() ||
        indexBufferHandle < 0 || (size_t)indexBufferHandle >= indexBuffers.size())
        return false;
    const VertexInput& input = vertexInputs[vertexInputHandle];
    const IndexBufferHandle& index = indexBuffers[indexBufferHandle];
    if (input.layout != Mesh::PositionUvColorNormal || input.copy.size() != 4 * SpriteBatch::meshFloatsPerVertex ||
        index.copy.size() != 6)
        return false;
    // What the draw may paint: the scissor box inside the viewport.
    const int32_t box[4] = {std::max(scissorBox[0], viewportX), std::max(scissorBox[1], viewportY),
                            std::min(scissorBox[2], viewportX + viewportWidth),
                            std::min(scissorBox[3], viewportY + viewportHeight)};
    if (box[0] >= box[2] || box[1] >= box[3])
        return false;
    if (depthTest && !contains(clearedDepthBox, box))
        return false; // a fragment could fail the depth test and leave its pixel as it is
    float rgba[4];
    if (!paintedColour(shader, input.copy.data(), rgba))
        return false;
    float projection[16], modelView[16], mvp[16];
    shader.copyUniform("projMat", projection, 16);
    shader.copyUniform("mvMat", modelView, 16);
    mulMat(projection, modelView, mvp);
    const WindowBox relative = {(float)(box[0] - viewportX), (float)(box[1] - viewportY), (float)(box[2] - viewportX),
                                (float)(box[3] - viewportY)};
    if (!quadCoversBox(input.copy.data(), 4, index.copy.data(), 6, mvp, (float)viewportWidth, (float)viewportHeight,
                       relative))
        return false;
    flushSprites();
    float clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glScissor(box[0], box[1], box[2] - box[0], box[3] - box[1]);
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    opening.noteFill(box, rgba);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2] - scissorBox[0], scissorBox[3] - scissorBox[1]);
    return true;
}
