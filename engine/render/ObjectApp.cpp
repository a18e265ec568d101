/*
 * Builds the model matrix on the stack at each draw and passes it to drawMesh, so a changed
 * position, scale, rotation or anchor needs no update call. render binds the texture, then takes
 * the path of renderWithPreviousTexture, which binds none.
 */
#include "engine/render/ObjectApp.h"

ObjectApp::ObjectApp(float x, float y, float z, GPUMesh* gpuMesh, Texture* gpuTexture)
    : GPUModel(gpuMesh, gpuTexture), position{x, y, z} {}

void ObjectApp::init(float x, float y, float z, GPUMesh* gpuMesh, Texture* gpuTexture) {
    position = {x, y, z};
    GPUModel::init(gpuMesh, gpuTexture);
}

void ObjectApp::buildModelMatrix(float* model) const {
    // Each step multiplies on the right, so the last one acts first on a vertex: with anchor.x 2,
    // scale.x 3 and no rotation, x = 5 becomes 3, then 9, then 9 + position.x.
    identity(model);
    ::translateMat(position, model);
    float rotationMatrix[16];
    identity(rotationMatrix);
    quaternionToMatrix4x4(rotation, rotationMatrix);
    mulMatSafe(model, rotationMatrix, model);
    float scaleMatrix[16];
    identity(scaleMatrix);
    scaleMatrix[0] = scale.x;
    scaleMatrix[5] = scale.y;
    scaleMatrix[10] = scale.z;
    mulMatSafe(model, scaleMatrix, model);
    ::translateMat(vec3f{-anchor.x, -anchor.y, -anchor.z}, model);
}

void ObjectApp::render(float* viewProjection) {
    bindTexture();
    renderWithPreviousTexture(viewProjection);
}

void ObjectApp::renderWithPreviousTexture(float* viewProjection) {
    float model[16];
    buildModelMatrix(model);
    drawMesh(model, viewProjection, false);
}

void ObjectApp::renderWithPreviousTextureAndPreviousModel(float* viewProjection) {
    float model[16];
    buildModelMatrix(model);
    drawMesh(model, viewProjection, true);
}
