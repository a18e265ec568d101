// The renderer's sprite runs (Renderer.h): which draws join the pending run and how a run is drawn
// between the game's own draws without disturbing their state.
#include "engine/dx12/Renderer.h"
#include "engine/dx12/Shader.h"
#include "engine/dx12/Texture.h"
#include "engine/math/matrixMath.h"
#include "engine/batching/SpriteTrim.h"

// True means the sprite needs no draw of its own: it joined the run or covers no pixel centre. On
// false nothing was added and the caller has to draw it.
bool Renderer::addSprite(const Shader& shader, int indexHandle, int vertexHandle) {
    if (vertexHandle < 0 || size_t(vertexHandle) >= vertexCopies.size() || indexHandle < 0 ||
        size_t(indexHandle) >= indexCopies.size())
        return false;
    const std::vector<float>& meshVertices = vertexCopies[size_t(vertexHandle)];
    const std::vector<uint32_t>& meshIndices = indexCopies[size_t(indexHandle)];
    if (meshVertices.empty() || meshIndices.empty())
        return false;
    SpriteBatch::Key key;
    SpriteBatch::Style style;
    const Texture* texture = Texture::bound[0];
    if (shader.batchKind == Shader::ColourSprite) {
        key.program = SpriteRuns::Flat;
        style.meshColour = false;
        shader.uniformValue("color", style.colour, 4);
    } else {
        // The arrays are sampled with the default sampler (linear, mirrored repeat) only.
        const int32_t group = texture ? spriteArrays.groupOf(*texture) : -1;
        if (group < 0 || texture->sampler != 0)
            return false;
        // Textures in one array group can share a key and so a run; the layer and the alpha travel
        // in each sprite's style instead.
        key.program = SpriteRuns::Textured;
        key.texture = group;
        style.layer = float(texture->arrayLayer);
        style.uScale = texture->arrayUScale;
        if (shader.batchKind == Shader::FadingSprite)
            shader.uniformValue("alpha", &style.colour[3], 1);
    }
    if (!spriteRuns.ready(SpriteRuns::Program(key.program), shader.runStandIn))
        return false;
    shader.uniformValue("projMat", key.projection, 16);
    float modelView[16], mvp[16];
    shader.uniformValue("mvMat", modelView, 16);
    mulMat(key.projection, modelView, mvp);
    const unsigned meshVertexCount = unsigned(meshVertices.size() / SpriteBatch::meshFloatsPerVertex);
    // Tested before the keys are compared, so an unseen sprite with another key does not end the
    // pending run.
    if (coversNoPixelCentre(meshVertices.data(), meshVertexCount, mvp, viewport.Width, viewport.Height))
        return true; // drawn: it yields no fragment
    // The old run is drawn before the key is replaced, since flushSprites reads sprites.key for
    // its program and texture.
    if (!(sprites.key == key))
        flushSprites();
    if (sprites.empty() && !spriteRuns.hasRoom())
        return false;
    sprites.key = key;
    const ImageSupport* support =
        key.program == SpriteRuns::Textured
            ? &spriteArrays.groups[size_t(texture->arrayGroup)].supports[size_t(texture->arrayLayer)]
            : nullptr;
    // The sizes before the append tell noteSprite where this sprite's vertices and indices begin.
    const uint32_t vertexCount = uint32_t(sprites.vertices.size()), indexCount = uint32_t(sprites.indices.size());
    addShownSprite(sprites, meshVertices.data(), meshVertexCount, meshIndices.data(), unsigned(meshIndices.size()),
                   modelView, mvp, style, support, viewport.Width, viewport.Height);
    opening.noteSprite(sprites, vertexCount, indexCount, support && support->opaque && style.colour[3] == 1.0f);
    noteDraw(); // the run will write depth
    return true;
}

// Empties the run whether or not it could be drawn, then binds the current shader and texture
// again, since drawing a run changes the command list's state.
void Renderer::flushSprites() {
    if (sprites.empty())
        return;
    if (commandList && spriteRuns.hasRoom() && frameSwapped) {
        if (sprites.key.program == SpriteRuns::Textured) {
            spriteArrays.use(sprites.key.texture, arrayViewBase + uint64_t(sprites.key.texture));
            commandList->SetGraphicsRootDescriptorTable(
                1, viewHeapGpuHandle(arrayViewBase + uint64_t(sprites.key.texture)));
            // addSprite admits textures with sampler 0 alone, so the run needs samplerHeaps[0].
            // SetDescriptorHeaps replaces the whole set of bound heaps, which is why the view heap
            // is passed along.
            if (boundSamplers[0] != 0) {
                ID3D12DescriptorHeap* heaps[2] = {cbvSrvHeap.Get(), samplerHeaps[0].Get()};
                commandList->SetDescriptorHeaps(2, heaps);
                commandList->SetGraphicsRootDescriptorTable(2, samplerHeaps[0]->GetGPUDescriptorHandleForHeapStart());
                boundSamplers[0] = 0;
            }
        }
        if (opening.open)
            drawOpeningRun();
        else
            spriteRuns.draw(sprites, runViewBase);
    }
    // Flushing a pending run closes the opening, so at most one run goes through drawOpeningRun
    // each time it is opened.
    opening.open = false;
    sprites.clear();
    if (Shader::bound)
        Shader::bound->bind();
    if (Texture::bound[0])
        Texture::bound[0]->bind(0);
}
