#pragma once
// Plain value types of the engine: small vectors, the rotation quaternion and the
// translation-rotation-scale transform, plus the few scalar-vector operators the engine uses.
// No vector arithmetic beyond that: callers spell their formulas out component by component.
// Included through engine/math/matrixMath.h.
#include <cstdint>

struct vec2i {
    int32_t x, y;
};
struct vec2f {
    float x, y;
};
struct vec3f {
    float x, y, z;
};
struct vec3d {
    double x, y, z;
};
struct vec4i {
    int32_t x, y, z, w;
};
struct vec4f {
    float x, y, z, w;
};

// Rotation as a unit quaternion; w is the scalar part and comes last, as in glTF.
struct Quaternion {
    float x, y, z, w;

    // Shortest rotation turning the direction `from` into `to` (both expected of unit length).
    // Opposite directions have no unique answer: a half turn about an axis perpendicular to `from`.
    static Quaternion fromTo(const vec3f& from, const vec3f& to);

    // this = this x rotation of `degrees` about the local z axis (yaw), respectively the local x axis.
    void addYaw(float degrees);
    void addPitch(float degrees);

    // Recomputes w from x, y, z so that the quaternion has unit length, with w <= 0;
    // w = 0 when x, y, z alone are already longer than 1.
    void asUnary();

    // v turned by this rotation (q v q*), for a unit quaternion.
    vec3f applyRotation(const vec3f& v) const;
};

// Stands for the matrix T x R x S: scale first, then rotation, then translation.
struct Transform {
    vec3f position;
    vec3f scale;
    Quaternion rotation;

    // m = T x R x S (m is overwritten, 16 floats).
    void toMatrix(float* m) const;
    // Splits m into translation (elements 12, 13, 14), scale (lengths of the first three columns)
    // and the rotation of the first three columns divided by their scale (no shear expected).
    void fromMatrix(const float* m);
};

inline vec2f operator*(const float& s, const vec2f& v) { return {s * v.x, s * v.y}; }
inline vec3f operator*(const float& s, const vec3f& v) { return {s * v.x, s * v.y, s * v.z}; }
inline vec3d operator*(const double& s, const vec3d& v) { return {s * v.x, s * v.y, s * v.z}; }

inline vec2f operator+(const float& s, const vec2f& v) { return {s + v.x, s + v.y}; }
inline vec3f operator+(const float& s, const vec3f& v) { return {s + v.x, s + v.y, s + v.z}; }
inline vec3d operator+(const double& s, const vec3d& v) { return {s + v.x, s + v.y, s + v.z}; }

// low if value < low, else high if value > high, else value (low wins when low > high).
inline int clamp(int value, int low, int high) {
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}
