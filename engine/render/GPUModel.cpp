/*
 * Draws a borrowed mesh with a borrowed texture and offers helpers that multiply a caller's matrix
 * on the right. The Transform overloads build a model matrix on the stack, and drawMesh combines
 * it with the view-projection before passing both to GPUMesh. The variants that skip the texture
 * bind depend on an earlier call having bound the right one.
 */
#include "engine/render/GPUModel.h"

#include "engine/render/GPUMesh.h"
#include "engine/render/Texture.h"
#include "engine/math/World.h"

void GPUModel::init(GPUMesh* gpuMesh, Texture* gpuTexture) {
    mesh = gpuMesh;
    texture = gpuTexture;
}

void GPUModel::bindTexture() {
    // Without a texture nothing is unbound, so the draw uses whatever unit 0 already holds.
    if (texture)
        texture->bind(0);
}

void GPUModel::render(float* mvp) {
    bindTexture();
    renderWithPreviousTexture(mvp);
}

void GPUModel::renderWithPreviousTexture(float* mvp) {
    if (mesh)
        mesh->render(mvp);
}

void GPUModel::renderWithPreviousTextureAndPreviousModel(float* mvp) {
    if (mesh)
        mesh->renderWithPreviousModel(mvp);
}

void GPUModel::drawMesh(float* model, float* viewProjection, bool previousModel) {
    if (!mesh)
        return;
    float mvp[16];
    mulMat(viewProjection, model, mvp);
    if (previousModel)
        mesh->renderWithPreviousModel(model, mvp);
    else
        mesh->render(model, mvp);
}

void GPUModel::render(const Transform& transform, float* viewProjection) {
    bindTexture();
    renderWithPreviousTexture(transform, viewProjection);
}

void GPUModel::renderWithPreviousTexture(const Transform& transform, float* viewProjection) {
    float model[16];
    transform.toMatrix(model);
    drawMesh(model, viewProjection, false);
}

void GPUModel::renderWithPreviousTextureAndPreviousModel(const Transform& transform, float* viewProjection) {
    float model[16];
    transform.toMatrix(model);
    drawMesh(model, viewProjection, true);
}

// The leading :: picks the global function; without it the name would find this member and call
// itself forever.
void GPUModel::translateMat(vec3f translation, float* m) { ::translateMat(translation, m); }

// m = m x R, with R the rotation that a scratch World applies to its identity model-view.
template <typename Rotate> static void multiplyByWorldRotation(float* m, Rotate rotate) {
    // A fresh World for each call keeps rotations from piling up in it; they accumulate in m
    // alone, so rotX then rotY gives m x RX x RY.
    World world;
    world.loadIdentityModelView();
    rotate(world);
    // m is both an operand and the destination here, unlike in drawMesh, where mulMat writes to a
    // separate array.
    mulMatSafe(m, world.getMVMat(), m);
}

void GPUModel::rotX(float radians, float* m) {
    multiplyByWorldRotation(m, [=](World& world) { world.rotX(radians); });
}

void GPUModel::rotY(float radians, float* m) {
    multiplyByWorldRotation(m, [=](World& world) { world.rotY(radians); });
}

void GPUModel::rotZ(float radians, float* m) {
    multiplyByWorldRotation(m, [=](World& world) { world.rotZ(radians); });
}

void GPUModel::rotation(float radians, float x, float y, float z, float* m) {
    multiplyByWorldRotation(m, [=](World& world) { world.rotation(radians, x, y, z); });
}

void GPUModel::rotationDegres(float degrees, float x, float y, float z, float* m) {
    multiplyByWorldRotation(m, [=](World& world) { world.rotationDegrees(degrees, x, y, z); });
}
