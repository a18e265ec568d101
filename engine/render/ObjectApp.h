#pragma once
// A sprite: a GPUModel placed in the world with a position, scale, rotation and anchor. The anchor is
// the point of the mesh, in mesh coordinates, that lands on the position; scaling and rotation happen
// about it. The model matrix is rebuilt at every draw: translation(position) x rotation x
// scale x translation(-anchor).
#include "engine/render/GPUModel.h"

class ObjectApp : public GPUModel {
public:
    // position, scale and rotation in this order have the layout of a Transform.
    vec3f position = {0, 0, 0};
    vec3f scale = {1, 1, 1};
    Quaternion rotation = {0, 0, 0, 1};
    vec3f anchor = {0, 0, 0};

    ObjectApp() {}
    ObjectApp(float x, float y, float z, GPUMesh* gpuMesh, Texture* gpuTexture);

    // Scale, rotation and anchor are left as they are.
    void init(float x, float y, float z, GPUMesh* gpuMesh, Texture* gpuTexture);
    void setAnchor(float x, float y, float z) { anchor = {x, y, z}; }
    void setScale(float x, float y, float z) { scale = {x, y, z}; }
    void setObject3D(GPUMesh* gpuMesh) { mesh = gpuMesh; }
    GPUMesh* getObject3D() const { return mesh; }

    void buildModelMatrix(float* model) const;
    void render(float* viewProjection);
    void renderWithPreviousTexture(float* viewProjection);
    void renderWithPreviousTextureAndPreviousModel(float* viewProjection);
};
