/*
 * Builds a view's camera and projection matrices and tests points and spheres against the volume
 * they show. Transforms multiply modelView on the right, so the one called last acts first on a
 * vertex. The frustum planes are a snapshot of both matrices: call updateFrustum after the last
 * matrix change and before the tests, which read nothing but the planes.
 */
#include "engine/math/World.h"

#include <cmath>

namespace {

constexpr float degreesToRadians = 0.017453292519943f; // pi / 180

// rotation of `radians` in the plane of axes i and j, i before j (i = 1, j = 2 turns y towards z).
void planeRotation(int i, int j, float radians, float* m) {
    identity(m);
    const float c = std::cos(radians), s = std::sin(radians);
    // Index 5 * i is the diagonal. For i = 1, j = 2 the four writes hit m[5], m[6], m[9] and
    // m[10], a turn about x.
    m[5 * i] = c;
    m[4 * i + j] = s;
    m[4 * j + i] = -s;
    m[5 * j] = c;
}

} // namespace

void World::loadIdentityModelView() { identity(modelView); }

void World::loadIdentityProjection() { identity(projection); }

void World::orthographicProjection(float left, float right, float bottom, float top, float zNear, float zFar) {
    projection[0] = 2 / (right - left);
    projection[5] = 2 / (top - bottom);
    projection[10] = -2 / (zFar - zNear);
    projection[12] = -(left + right) / (right - left);
    projection[13] = -(top + bottom) / (top - bottom);
    // Not the usual -(far + near) / (far - near): with near -2 and far 10 clip depth is (1 - z) / 6,
    // so view z from -5 to 7 stays inside the depth range, and the scene is drawn in that band.
    projection[14] = zNear / (zNear - zFar);
}

void World::perspectiveProjection(float fovYDegrees, float aspect, float zNear, float zFar) {
    ::perspectiveProjection(projection, fovYDegrees, aspect, zNear, zFar);
}

void World::lookAt(const vec3f& eye, const vec3f& center, const vec3f& up) { ::lookAt(modelView, eye, center, up); }

void World::lookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ, float upX,
                   float upY, float upZ) {
    ::lookAt(modelView, {eyeX, eyeY, eyeZ}, {centerX, centerY, centerZ}, {upX, upY, upZ});
}

// View space looks down -z, so the third row negated is the viewing direction; it has unit length
// only while modelView carries no scale.
vec3f World::getForward() const { return {-modelView[2], -modelView[6], -modelView[10]}; }

vec3f World::getUp() const { return {modelView[1], modelView[5], modelView[9]}; }

void World::translate(float x, float y, float z) { translatef(modelView, x, y, z); }

void World::rotX(float radians) {
    float m[16];
    planeRotation(1, 2, radians, m);
    mulMatSafe(modelView, m, modelView);
}

void World::rotY(float radians) {
    float m[16];
    // The pair is (2, 0), not (0, 2): a positive angle turns z towards x, keeping the right-handed
    // sense of rotX and rotZ.
    planeRotation(2, 0, radians, m);
    mulMatSafe(modelView, m, modelView);
}

void World::rotZ(float radians) {
    float m[16];
    planeRotation(0, 1, radians, m);
    mulMatSafe(modelView, m, modelView);
}

void World::rotation(float radians, float x, float y, float z) {
    float m[16];
    axisAngleMatrix(radians, x, y, z, m);
    mulMatSafe(modelView, m, modelView);
}

void World::rotationDegrees(float degrees, float x, float y, float z) { rotation(degrees * degreesToRadians, x, y, z); }

void World::updateFrustum() {
    float clip[16];
    mulMat(projection, modelView, clip);
    // Row r of clip: clip[r], clip[4 + r], clip[8 + r], clip[12 + r].
    auto combine = [&](int plane, int row, float sign) {
        float* p = frustumPlanes[plane];
        // A visible point has -w <= x <= w in clip space, so row 3 plus row 0 gives the left plane
        // and row 3 minus row 0 the right.
        for (int c = 0; c < 4; ++c)
            p[c] = clip[4 * c + 3] + sign * clip[4 * c + row];
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // Dividing d along with the normal makes the plane equation a true distance, which
        // sphereInFrustum compares with the radius.
        if (length != 0.0f)
            for (int c = 0; c < 4; ++c)
                p[c] /= length;
    };
    combine(Left, 0, 1);
    combine(Right, 0, -1);
    combine(Top, 1, -1);
    combine(Bottom, 1, 1);
    combine(Far, 2, -1);
    combine(Near, 2, 1);
}

bool World::sphereInFrustum(float x, float y, float z, float radius) const {
    for (const float* p : frustumPlanes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] <= -radius)
            return false;
    return true;
}

// Unlike the sphere test, a point exactly on a plane counts as inside.
bool World::PointInFrustum(float x, float y, float z) const {
    for (const float* p : frustumPlanes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0)
            return false;
    return true;
}
