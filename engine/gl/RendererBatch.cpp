// The renderer's sprite runs (Renderer.h): which draws join the pending run and how a run is drawn
// between the game's own draws without disturbing their GL state.
#include "engine/gl/Renderer.h"
#include "engine/gl/Shader.h"
#include "engine/gl/Texture.h"
#include "engine/gl/gli.h"
#include "engine/math/matrixMath.h"

#include <algorithm>

// Builds the sprite's key and style from the bound shader and texture, then appends its vertices
// to the run. Each refusal comes before the run is touched, so the caller can still draw the
// sprite itself.
bool Renderer::addSprite(const Shader& shader, int indexBufferHandle, int vertexInputHandle) {
    if (vertexInputHandle < 0 || (size_t)vertexInputHandle >= vertexInputs.size() || indexBufferHandle < 0 ||
        (size_t)indexBufferHandle >= indexBuffers.size())
        return false;
    const VertexInput& input = vertexInputs[vertexInputHandle];
    const IndexBufferHandle& index = indexBuffers[indexBufferHandle];
    // Meshes that are too large, released or sent as raw floats have an empty copy and cannot
    // join.
    if (input.copy.empty() || index.copy.empty() || input.layout != Mesh::PositionUvColorNormal)
        return false;
    SpriteBatch::Key key;
    SpriteBatch::Style style;
    // No texture is looked up here, so flat sprites can share a run whatever texture is bound.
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
        // Layer and scale go with the sprite, not the key, so different images of one array can
        // share a run.
        style.layer = (float)texture->arrayLayer;
        style.uScale = texture->arrayUScale;
        if (shader.batchKind == Shader::FadingSprite)
            shader.copyUniform("alpha", &style.colour[3], 1);
    }
    if (!batchDraw.ready(BatchDraw::Program(key.program), shader.runStandIn))
        return false;
    // The projection belongs to the key, while the model-view matrix is passed along with each
    // sprite.
    shader.copyUniform("projMat", key.projection, 16);
    float modelView[16], mvp[16];
    shader.copyUniform("mvMat", modelView, 16);
    mulMat(key.projection, modelView, mvp);
    const unsigned meshVertexCount = (unsigned)(input.copy.size() / SpriteBatch::meshFloatsPerVertex);
    // Tested before the key comparison, so an invisible sprite does not end the pending run.
    if (coversNoPixelCentre(input.copy.data(), meshVertexCount, mvp, (float)viewportWidth, (float)viewportHeight))
        return true; // drawn: it yields no fragment
    const Texture* texture = Texture::bound[0];
    // Textured is chosen above only with a non-null texture. Flat sprites get null, which skips
    // the level choice and marks them as not opaque below.
    const ImageSupport* support = key.program == BatchDraw::Textured
                                      ? &textureArrays.groups[texture->arrayGroup].supports[texture->arrayLayer]
                                      : nullptr;
    // The choice goes into the key because flushSprites binds one sampler for the whole run.
    if (support && levelZeroSampler && meshVertexCount == 4) {
        const SpriteTrimInput in = {
            input.copy.data(), mvp,         (float)viewportWidth, (float)viewportHeight, support->width,
            support->height,   support->x0, support->y0,          support->x1,           support->y1};
        key.levelZero = sampleMagnifies(in) ? 1 : 0;
    }
    if (!(sprites.key == key))
        flushSprites();
    // Set after the flush, which needs the old key for its texture array and sampler.
    sprites.key = key;
    // Sizes before the append mark where this sprite starts: in a run holding 4 vertices and 6
    // indices, it begins at vertex 4 and index 6.
    const uint32_t vertexCount = (uint32_t)sprites.vertices.size(), indexCount = (uint32_t)sprites.indices.size();
    addShownSprite(sprites, input.copy.data(), meshVertexCount, index.copy.data(), (unsigned)index.copy.size(),
                   modelView, mvp, style, support, (float)viewportWidth, (float)viewportHeight);
    opening.noteSprite(sprites, vertexCount, indexCount, support && support->opaque && style.colour[3] == 1.0f);
    return true;
}

// Returns before touching GL when nothing is pending, so calling it before each state change costs
// little.
void Renderer::flushSprites() {
    if (sprites.empty())
        return;
    // The arrays filter as their own parameters say (or without their mipmaps, for magnified sprites),
    // never through the sampler of the game's bound texture.
    const uint32_t gameSampler = unitSamplers[0];
    if (sprites.key.program == BatchDraw::Textured) {
        textureArrays.use(sprites.key.texture);
        bindSamplerObjectOn(0, sprites.key.levelZero ? levelZeroSampler : 0);
    }
    if (opening.open) {
        drawOpeningRun();
    } else {
        // Also empties clearedDepthBox when the run writes depth, so it must be called while the
        // depth flags still describe this run.
        noteDraw();
        batchDraw.draw(sprites);
    }
    sprites.clear();
    // The game's texture on unit 0 may need its own sampler, so the one saved above is put back.
    bindSamplerObjectOn(0, gameSampler);
    Shader* shader = Shader::bound;
    gli::glUseProgram(shader ? shader->programId() : 0);
    if (!shader)
        return;
    for (uint32_t i = 0; i < shader->inputCount; i++) {
        // Location -1 marks an input the linked program does not use; enabling it would raise a GL
        // error.
        if (shader->inputs[i].location != -1)
            gli::glEnableVertexAttribArray(shader->inputs[i].location);
    }
}
