#pragma once
// A mesh paired with a texture, both borrowed. Draw variants: render binds the texture to unit 0
// first; renderWithPreviousTexture keeps whatever texture is bound; ...AndPreviousModel also repeats
// the shader's previous draw instead of a full one.
#include "engine/math/matrixMath.h"
#include "engine/math/vec3f.h"

class GPUMesh;
class Texture;

class GPUModel {
public:
    GPUMesh* mesh = nullptr;
    Texture* texture = nullptr;

    GPUModel() {}
    GPUModel(GPUMesh* gpuMesh, Texture* gpuTexture) : mesh(gpuMesh), texture(gpuTexture) {}

    void init(GPUMesh* gpuMesh, Texture* gpuTexture);
    void setGPUMesh(GPUMesh* gpuMesh) { mesh = gpuMesh; }
    GPUMesh* getGPUMesh() const { return mesh; }

    // mvp only: the mesh is drawn with the identity as model matrix.
    void render(float* mvp);
    void renderWithPreviousTexture(float* mvp);
    void renderWithPreviousTextureAndPreviousModel(float* mvp);
    // model = translation x rotation x scale of the transform, mvp = viewProjection x model.
    void render(const Transform& transform, float* viewProjection);
    void renderWithPreviousTexture(const Transform& transform, float* viewProjection);
    void renderWithPreviousTextureAndPreviousModel(const Transform& transform, float* viewProjection);

    // m = m x the transform; they act on m only, not on the object. The rotations are those of World.
    static void translateMat(vec3f translation, float* m);
    static void rotX(float radians, float* m);
    static void rotY(float radians, float* m);
    static void rotZ(float radians, float* m);
    static void rotation(float radians, float x, float y, float z, float* m);
    static void rotationDegres(float degrees, float x, float y, float z, float* m);

protected:
    void bindTexture();
    // Draws with model and mvp = viewProjection x model; full draw unless previousModel.
    void drawMesh(float* model, float* viewProjection, bool previousModel);
};
