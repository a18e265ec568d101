/*
 * Uploads indexed meshes to Renderer::renderer and draws them with whatever shader is bound. Both
 * file loaders fill the shared MeshBuilder::globalMeshBuilder, then sendBuilder passes its arrays
 * to sendToGPU, which keeps the returned handles for later draws. A draw sends its uniforms first
 * and does nothing when no shader is bound. The repeat draws pass no handles, so a full draw of
 * the wanted mesh must come before them.
 */
#include "engine/render/GPUMesh.h"

#include "engine/assets/MeshBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

#include <cstring>

GPUMesh::~GPUMesh() { removeFromGPU(); }

void GPUMesh::sendToGPU(float* vertices, unsigned vertexCount, unsigned* indices, unsigned indexCount,
                        Mesh::VertexInputDesc layout) {
    Renderer& renderer = Renderer::renderer;
    if (vertexInput == -1)
        vertexInput = (int32_t)renderer.createVertexInputBuffer(vertexCount, vertices, layout);
    else
        vertexInput = (int32_t)renderer.updateVertexInputBuffer(vertexInput, vertexCount, vertices, layout);
    if (indexBuffer == -1)
        indexBuffer = (int32_t)renderer.createIndexBuffer(indexCount, indices);
    else
        indexBuffer = (int32_t)renderer.updateIndexBuffer(indexBuffer, indexCount, indices);
}

// The load runs while this argument is evaluated, so on true the builder already holds the new
// mesh.
bool GPUMesh::sendBuilder(bool loaded) {
    if (!loaded)
        return false;
    MeshBuilder& builder = MeshBuilder::globalMeshBuilder;
    // Integer division drops the remainder: 8 indices give 8 / 3 * 3 = 6, and the last two are not
    // sent.
    unsigned indexCount = (unsigned)builder.indices.size() / 3 * 3;
    sendToGPU(builder.vertices.data(), builder.getVertexCount(), builder.indices.data(), indexCount, builder.layout);
    return true;
}

bool GPUMesh::load(const char* path) { return sendBuilder(MeshBuilder::globalMeshBuilder.load(path)); }

bool GPUMesh::loadOffseted(const char* path, vec3f offset) {
    return sendBuilder(MeshBuilder::globalMeshBuilder.loadOffseted(path, offset));
}

void GPUMesh::removeFromGPU() {
    if (vertexInput == -1)
        return;
    Renderer::renderer.deleteVertexInputBuffer((unsigned)vertexInput);
    if (indexBuffer != -1)
        Renderer::renderer.deleteIndexBuffer((unsigned)indexBuffer);
    // Back at -1, a second call, such as the destructor's after an explicit release, returns
    // early, and a later sendToGPU creates new buffers instead of updating deleted ones.
    vertexInput = -1;
    indexBuffer = -1;
}

// Sends the three matrices to the bound shader; false when no shader is bound.
bool GPUMesh::sendUniforms(float* modelMatrix, float* mvpMatrix) {
    Shader* shader = Shader::bound;
    if (!shader)
        return false;
    shader->sendMatrix4x4("modelMat", modelMatrix);
    float model3x3[9];
    float inverseModel[9];
    matrix4x4ToMatrix3x3(modelMatrix, model3x3);
    // A singular 3x3 leaves the output untouched: the matrix goes out as it is.
    std::memcpy(inverseModel, model3x3, sizeof inverseModel);
    inverse3x3(model3x3, inverseModel);
    shader->sendMatrix3x3("inverseModelMat", inverseModel);
    shader->sendMatrix4x4("mvMat", mvpMatrix);
    return true;
}

void GPUMesh::render(float* modelMatrix, float* mvpMatrix) {
    if (sendUniforms(modelMatrix, mvpMatrix))
        Shader::bound->drawIndexed(indexBuffer, vertexInput);
}

void GPUMesh::render(float* mvpMatrix) {
    float model[16];
    render(identity(model), mvpMatrix);
}

void GPUMesh::renderWithPreviousModel(float* modelMatrix, float* mvpMatrix) {
    // The matrices are sent anew, so the repeated geometry can appear in another place; this
    // mesh's own handles play no part.
    if (sendUniforms(modelMatrix, mvpMatrix))
        Shader::bound->drawIndexed();
}

void GPUMesh::renderWithPreviousModel(float* mvpMatrix) {
    float model[16];
    renderWithPreviousModel(identity(model), mvpMatrix);
}
