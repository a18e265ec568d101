#pragma once
// The two matrices of one view, camera (model-view) and projection, plus the frustum planes
// derived from them. Column-major 16-float matrices as everywhere in the engine.
// Construction leaves the matrices undefined: load the identities before anything else.
#include "engine/math/matrixMath.h"

class World {
public:
    float modelView[16];
    float projection[16];
    // (a, b, c, d) with a x + b y + c z + d >= 0 inside, unit normals;
    // order left, right, top, bottom, far, near.
    float frustumPlanes[6][4];

    enum Plane { Left, Right, Top, Bottom, Far, Near };

    void loadIdentityModelView();
    void loadIdentityProjection();

    // Write only their own six elements of `projection`: call after loadIdentityProjection.
    // The orthographic depth row maps view z to clip z = -2 z / (far - near) + near / (near - far).
    void orthographicProjection(float left, float right, float bottom, float top, float zNear, float zFar);
    // Nothing written when aspect is 0, near equals far or the field of view is a multiple of 360.
    void perspectiveProjection(float fovYDegrees, float aspect, float zNear, float zFar);

    // Replace `modelView` with the camera at eye looking at center.
    void lookAt(const vec3f& eye, const vec3f& center, const vec3f& up);
    void lookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ, float upX, float upY,
                float upZ);

    float* getMVMat() { return modelView; }
    float* getProjMat() { return projection; }
    vec3f getForward() const; // viewing direction in world space
    vec3f getUp() const;

    // modelView = modelView x transform.
    void translate(float x, float y, float z);
    void rotX(float radians);
    void rotY(float radians);
    void rotZ(float radians);
    void rotation(float radians, float x, float y, float z); // axis used as given, not normalised
    void rotationDegrees(float degrees, float x, float y, float z);

    // Planes of projection x modelView.
    void updateFrustum();
    // A sphere touching a plane from outside (distance exactly -radius) is outside.
    bool sphereInFrustum(float x, float y, float z, float radius) const;
    bool PointInFrustum(float x, float y, float z) const;
};
