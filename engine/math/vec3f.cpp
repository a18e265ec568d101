#include "engine/math/vec3f.h"

#include "engine/math/matrixMath.h"

#include <cmath>

namespace {

constexpr float halfDegreesToRadians = 0.0087266462599716f; // pi / 360: half angle of a degree count

Quaternion normalised(float x, float y, float z, float w) {
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    return {x / length, y / length, z / length, w / length};
}

// Hamilton product a x b: the rotation b, then a.
Quaternion multiply(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

} // namespace

Quaternion Quaternion::fromTo(const vec3f& from, const vec3f& to) {
    // For unit vectors at angle a, (from x to, 1 + from.to) = 2 cos(a/2) (sin(a/2) axis, cos(a/2)):
    // normalised, the rotation by a about from x to. It vanishes for opposite directions, where any
    // axis perpendicular to from gives a half turn that works.
    const float x = from.y * to.z - from.z * to.y;
    const float y = from.z * to.x - from.x * to.z;
    const float z = from.x * to.y - from.y * to.x;
    const float w = from.x * to.x + from.y * to.y + from.z * to.z + 1.0f;
    if (x * x + y * y + z * z + w * w != 0.0f)
        return normalised(x, y, z, w);

    // Half turn about from x (1, 0, 0), or from x (0, 1, 0) when from lies along the x axis.
    vec3f axis = {0.0f, from.z, -from.y};
    if (axis.y * axis.y + axis.z * axis.z < 1e-6f)
        axis = {-from.z, 0.0f, from.x};
    return normalised(axis.x, axis.y, axis.z, 0.0f);
}

void Quaternion::addYaw(float degrees) {
    const float half = degrees * halfDegreesToRadians;
    *this = multiply(*this, {0.0f, 0.0f, std::sin(half), std::cos(half)});
}

void Quaternion::addPitch(float degrees) {
    const float half = degrees * halfDegreesToRadians;
    *this = multiply(*this, {std::sin(half), 0.0f, 0.0f, std::cos(half)});
}

void Quaternion::asUnary() {
    const float radicand = 1.0f - x * x - y * y - z * z;
    w = radicand < 0.0f ? 0.0f : -std::sqrt(radicand);
}

vec3f Quaternion::applyRotation(const vec3f& v) const {
    // v + 2w (u x v) + 2 u x (u x v), with u the vector part.
    const float cx = y * v.z - z * v.y;
    const float cy = z * v.x - x * v.z;
    const float cz = x * v.y - y * v.x;
    return {v.x + 2.0f * (w * cx + y * cz - z * cy), v.y + 2.0f * (w * cy + z * cx - x * cz),
            v.z + 2.0f * (w * cz + x * cy - y * cx)};
}

void Transform::toMatrix(float* m) const {
    float part[16];
    identity(m);
    translatef(m, position.x, position.y, position.z);
    quaternionToMatrix4x4(rotation, identity(part));
    mulMatSafe(m, part, m);
    identity(part);
    part[0] = scale.x;
    part[5] = scale.y;
    part[10] = scale.z;
    mulMatSafe(m, part, m);
}

void Transform::fromMatrix(const float* m) {
    position = {m[12], m[13], m[14]};
    matrix4x4ToScale(m, &scale);
    // A zero column has no direction to keep: it stays zero rather than becoming NaN.
    const float columnScale[3] = {scale.x, scale.y, scale.z};
    float unscaled[16];
    for (int i = 0; i < 16; ++i) {
        const int column = i / 4;
        const bool divide = column < 3 && i % 4 < 3 && columnScale[column] != 0.0f;
        unscaled[i] = divide ? m[i] / columnScale[column] : m[i];
    }
    matrix4x4ToQuaternion(unscaled, &rotation);
}
