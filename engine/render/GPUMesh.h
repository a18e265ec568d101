#pragma once
// The GPU side of one mesh: its vertex-input and index-buffer handles in Renderer::renderer, both -1
// while the mesh is not on the GPU. Owns the handles and releases them when destroyed. Draws with
// Shader::bound, sending "modelMat", "inverseModelMat" (inverse of the model's upper-left 3x3) and
// "mvMat", which despite its name is the full view-projection x model product.
#include "engine/assets/Mesh.h"
#include "engine/math/matrixMath.h"

#include <cstdint>

class GPUMesh {
public:
    int32_t vertexInput = -1;
    int32_t indexBuffer = -1;

    GPUMesh() {}
    ~GPUMesh();
    GPUMesh(const GPUMesh&) = delete;
    GPUMesh& operator=(const GPUMesh&) = delete;

    // Creates both buffers the first time, updates them afterwards (handles may change on growth).
    void sendToGPU(float* vertices, unsigned vertexCount, unsigned* indices, unsigned indexCount,
                   Mesh::VertexInputDesc layout);
    // Reads a mesh file through MeshBuilder::globalMeshBuilder and sends it, the index count rounded
    // down to whole triangles. A file that cannot be read leaves the mesh as it was: false.
    bool load(const char* path);
    bool loadOffseted(const char* path, vec3f offset);
    void removeFromGPU();

    void render(float* modelMatrix, float* mvpMatrix);
    void render(float* mvpMatrix); // identity model
    // Same uniforms, then the shader's repeat draw with the buffers of its previous draw.
    void renderWithPreviousModel(float* modelMatrix, float* mvpMatrix);
    void renderWithPreviousModel(float* mvpMatrix);

private:
    bool sendBuilder(bool loaded);
    static bool sendUniforms(float* modelMatrix, float* mvpMatrix);
};
