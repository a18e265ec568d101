#pragma once
// Small value types and free functions on 4x4 and 3x3 float matrices.
// Matrices are plain float arrays in column-major order: row r, column c at index 4*c + r
// (3*c + r for 3x3); translation at 12, 13, 14. A x B applies B first.
// Everything works on the caller's storage; nothing allocates.
#include "engine/math/vec3f.h"

// Sets m to the identity; returns m.
float* identity(float* m);

// out = a x b. Writes out while still reading a and b: out must not be a or b.
void mulMat(const float* a, const float* b, float* out);
// out = a x b through a temporary: out may be a or b.
void mulMatSafe(const float* a, const float* b, float* out);

// Writes the rotation of q (unit length) into elements 0, 1, 2, 4, 5, 6, 8, 9, 10 of m and leaves
// the translation and the last row alone: set m to the identity first for a complete matrix.
void quaternionToMatrix4x4(const Quaternion& q, float* m);
// Upper-left 3x3 of m into 9 floats.
void matrix4x4ToMatrix3x3(const float* m, float* out);

// out = inverse of the 3x3 m; out may be m. out is left unchanged when the determinant is 0.
void inverse3x3(const float* m, float* out);
// out = inverse of the 4x4 m (result first); out may be m. out = identity when the determinant is 0.
void inverse(float* out, const float* m);

// scale = lengths of the first three columns of m.
void matrix4x4ToScale(const float* m, vec3f* scale);
// Rotation of the upper-left 3x3 of m (expected free of scale).
void matrix4x4ToQuaternion(const float* m, Quaternion* q);
// Rotation matrix (3x3, column-major) to unit quaternion.
void matrix3x3ToQuaternion(const float* m, Quaternion* q);

// m = m x translation(x, y, z).
void translatef(float* m, float x, float y, float z);
void translateMat(const vec3f& translation, float* m);
// m = R x m, R the rotation of `angle` about (x, y, z); the axis is used as given, not normalised.
void rotatef(float* m, float angle, float x, float y, float z);       // radians
void rotatefDegres(float* m, float angle, float x, float y, float z); // degrees
// Writes the axis-angle rotation matrix (all 16 elements); the axis is used as given.
void axisAngleMatrix(float angle, float x, float y, float z, float* m);

// m = view matrix of a camera at eye looking at center (replaces m).
void lookAt(float* m, const vec3f& eye, const vec3f& center, const vec3f& up);
// Writes elements 0, 5, 10, 11, 14, 15 of m; nothing when aspect is 0, near equals far or the
// field of view is a multiple of 360 degrees.
void perspectiveProjection(float* m, float fovYDegrees, float aspect, float zNear, float zFar);

// Transposes m in place.
void transpose(float* m);
// Row-vector products, that is transpose(m) x v: the point (v, 1), respectively the 4-vector v.
vec3f mulVectorMatrix(const vec3f& v, const float* m);
vec4f mulVector4Matrix(const vec4f& v, const float* m);
