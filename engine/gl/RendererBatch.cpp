// The renderer's sprite runs (Renderer.h): which draws join the pending run and how a run is drawn
// between the game's own draws without disturbing their GL state.
#include "engine/gl/Renderer.h"
#include "engine/gl/Shader.h"
#include "engine/gl/Texture.h"
#include "engine/gl/gli.h"
#include "engine/math/matrixMath.h"

#include <algorithm>

bool Renderer::addSprite(const Shader& shader, int indexBufferHandle, int vertexInputHandle) {
    if (vertexInputHandle < 0 || (size_t)vertexInputHandle >= vertexInputs.size() || indexBufferHandle < 0 ||
        (size_t)indexBufferHandle >= indexBuffers.size())
        return false;
    const VertexInput& input = vertexInputs[vertexInputHandle];
    const IndexBufferHandle& index = indexBuffers[indexBufferHandle];
    if (input.copy.empty() || index.copy.empty() || input.layout != Mesh::PositionUvColorNormal)
        return false;
    SpriteBatch::Key key;
    SpriteBatch::Style style;
    if (shader.batchKind == Shader::ColourSprite) {
        key.program = BatchDraw::Flat;
        style.meshColour = false;
        shader.copyUniform("color", style.colour, 4);
    } else {
        const Texture* texture = Texture::bound[0];
        const int32_t group = texture ? textureArrays.groupOf(*texture) : -1;
        if (group < 0)
            return false;
        key.program = BatchDraw::Textured;
        key.texture = group;
        style.layer = (float)texture->arrayLayer;
        style.uScale = texture->arrayUScale;
        if (shader.batchKind == Shader::FadingSprite)
            shader.copyUniform("alpha", &style.colour[3], 1);
    }
    if (!batchDraw.ready())
        return false;
    shader.copyUniform("projMat", key.projection, 16);
    if (!(sprites.key == key))
        flushSprites();
    sprites.key = key;
    float modelView[16];
    shader.copyUniform("mvMat", modelView, 16);
    const unsigned vertexCount = (unsigned)(input.copy.size() / SpriteBatch::meshFloatsPerVertex);
    const float* vertices = input.copy.data();
    float mvp[16];
    mulMat(key.projection, modelView, mvp);
    if (coversNoPixelCentre(vertices, vertexCount, mvp, (float)viewportWidth, (float)viewportHeight))
        return true;
    float trimmed[4 * SpriteBatch::meshFloatsPerVertex];
    if (key.program == BatchDraw::Textured && vertexCount == 4 && index.copy.size() == 6) {
        switch (trim(*Texture::bound[0], vertices, mvp, trimmed)) {
        case SpriteTrim::Invisible: return true;
        case SpriteTrim::Trimmed: vertices = trimmed; break;
        case SpriteTrim::Unchanged: break;
        }
    }
    sprites.add(vertices, vertexCount, index.copy.data(), (unsigned)index.copy.size(), modelView, style);
    return true;
}

SpriteTrim Renderer::trim(const Texture& texture, const float* vertices, const float* mvp, float* out) const {
    if (viewportWidth <= 0 || viewportHeight <= 0)
        return SpriteTrim::Unchanged;
    const TextureArrays::Support& support = textureArrays.groups[texture.arrayGroup].supports[texture.arrayLayer];
    SpriteTrimInput in;
    in.vertices = vertices;
    in.mvp = mvp;
    in.viewportWidth = (float)viewportWidth;
    in.viewportHeight = (float)viewportHeight;
    in.imageWidth = support.width;
    in.imageHeight = support.height;
    in.x0 = support.x0, in.y0 = support.y0, in.x1 = support.x1, in.y1 = support.y1;
    return trimSprite(in, out);
}

void Renderer::flushSprites() {
    if (sprites.empty())
        return;
    // The arrays filter as their own parameters say, never through the nearest sampler.
    const bool nearest = unitSamplers[0] != 0;
    if (sprites.key.program == BatchDraw::Textured) {
        textureArrays.use(sprites.key.texture);
        if (nearest)
            bindSampler(0, false);
    }
    noteDraw();
    batchDraw.draw(sprites);
    sprites.clear();
    if (nearest)
        bindSampler(0, true);
    Shader* shader = Shader::bound;
    gli::glUseProgram(shader ? shader->programId() : 0);
    if (!shader)
        return;
    for (uint32_t i = 0; i < shader->inputCount; i++) {
        if (shader->inputs[i].location != -1)
            gli::glEnableVertexAttribArray(shader->inputs[i].location);
    }
}
