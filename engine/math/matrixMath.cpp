/*
 * Matrix and quaternion arithmetic on plain float arrays that the caller owns, with row r, column
 * c of a 4x4 matrix at m[4 * c + r]. Vectors are columns, so in a x b the transform b acts first.
 * Some functions fill the whole matrix and others only some elements, relying on what the caller
 * put in the rest. Input that cannot be handled is not reported: the inverses and the perspective
 * projection each fall back in their own way.
 */
#include "engine/math/matrixMath.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float degreesToRadians = 0.017453292519943f; // pi / 180

// Element of row r, column c of a column-major 3x3 matrix.
inline float at3(const float* m, int r, int c) { return m[3 * c + r]; }

} // namespace

float* identity(float* m) {
    // The multiples of 5, that is 0, 5, 10 and 15, are the diagonal.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return m;
}

// out must not overlap a or b: each column of out needs all of a, so writing column 0 into a would
// spoil the other three.
void mulMat(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[4 * c + r] =
                a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] + a[12 + r] * b[4 * c + 3];
}

// The product is finished in a local array before it is copied, so out may be a or b, as the
// rotations in World need.
void mulMatSafe(const float* a, const float* b, float* out) {
    float product[16];
    mulMat(a, b, product);
    std::memcpy(out, product, sizeof(product));
}

// Writes only the upper 3x3 part; the caller supplies the last row and column, for instance with
// identity. q must have unit length. With z = w = 0.7071 (a quarter turn about z) m[0] is 1 - 2 *
// 0.5 = 0 and m[1] is 1, so x turns to y.
void quaternionToMatrix4x4(const Quaternion& q, float* m) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1 - 2 * y * y - 2 * z * z;
    m[1] = 2 * x * y + 2 * z * w;
    m[2] = 2 * x * z - 2 * y * w;
    m[4] = 2 * x * y - 2 * z * w;
    m[5] = 1 - 2 * x * x - 2 * z * z;
    m[6] = 2 * y * z + 2 * x * w;
    m[8] = 2 * x * z + 2 * y * w;
    m[9] = 2 * y * z - 2 * x * w;
    m[10] = 1 - 2 * x * x - 2 * y * y;
}

void matrix4x4ToMatrix3x3(const float* m, float* out) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[3 * c + r] = m[4 * c + r];
}

void inverse3x3(const float* m, float* out) {
    // Read everything first: callers invert in place.
    const float a0 = m[0], a1 = m[1], a2 = m[2], a3 = m[3], a4 = m[4], a5 = m[5], a6 = m[6], a7 = m[7], a8 = m[8];
    const float det = a0 * a4 * a8 + a1 * a5 * a6 + a2 * a3 * a7 - a1 * a3 * a8 - a0 * a5 * a7 - a2 * a4 * a6;
    // A singular matrix leaves out untouched, so an in-place caller keeps its input. Only an exact
    // zero is caught; a tiny determinant still divides.
    if (det == 0.0f)
        return;
    const float inv = 1.0f / det;
    out[0] = (a4 * a8 - a5 * a7) * inv;
    out[1] = (a2 * a7 - a1 * a8) * inv;
    out[2] = (a1 * a5 - a2 * a4) * inv;
    out[3] = (a5 * a6 - a3 * a8) * inv;
    out[4] = (a0 * a8 - a2 * a6) * inv;
    out[5] = (a2 * a3 - a0 * a5) * inv;
    out[6] = (a3 * a7 - a4 * a6) * inv;
    out[7] = (a1 * a6 - a0 * a7) * inv;
    out[8] = (a0 * a4 - a1 * a3) * inv;
}

void inverse(float* out, const float* m) {
    // Adjugate by cofactor expansion (transposed cofactors), into a temporary so out may be m.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];

    // The first column of m times the first row of the adjugate gives the determinant, reusing
    // cofactors already computed.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f) {
        // Differs from inverse3x3: here a singular matrix yields the identity, overwriting m when
        // out is m.
        identity(out);
        return;
    }
    const float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] * invDet;
}

// Column lengths carry no sign, so a mirroring is lost: a diagonal of -2, 1, 1 gives the scale 2,
// 1, 1.
void matrix4x4ToScale(const float* m, vec3f* scale) {
    scale->x = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    scale->y = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
    scale->z = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
}

// Scale is not removed on the way; the conversion assumes columns of unit length, at right angles.
void matrix4x4ToQuaternion(const float* m, Quaternion* q) {
    float rotation[9];
    matrix4x4ToMatrix3x3(m, rotation);
    matrix3x3ToQuaternion(rotation, q);
}

void matrix3x3ToQuaternion(const float* m, Quaternion* q) {
    const float trace = at3(m, 0, 0) + at3(m, 1, 1) + at3(m, 2, 2);
    float x, y, z, w;
    if (trace > 0) {
        // For a unit quaternion the trace is 4 w * w - 1, so s is 2 w and t is 1 / (4 w); each
        // difference below is 4 w times one component. The identity has trace 3, hence s = 2 and w
        // = 1.
        const float s = std::sqrt(trace + 1.0f);
        const float t = 0.5f / s;
        w = s * 0.5f;
        x = (at3(m, 2, 1) - at3(m, 1, 2)) * t;
        y = (at3(m, 0, 2) - at3(m, 2, 0)) * t;
        z = (at3(m, 1, 0) - at3(m, 0, 1)) * t;
    } else {
        // Build from the largest diagonal element, where the square root is best conditioned.
        static const int NEXT[3] = {1, 2, 0};
        int i = at3(m, 0, 0) < at3(m, 1, 1) ? 1 : 0;
        if (at3(m, i, i) < at3(m, 2, 2))
            i = 2;
        // j and k follow i cyclically (i = 2 gives 0 and 1), which keeps the sign of w right. A
        // half turn about x has the diagonal 1, -1, -1: i = 0, s = 2, v[0] = 1 and w = 0.
        const int j = NEXT[i], k = NEXT[j];
        const float s = std::sqrt(at3(m, i, i) - at3(m, j, j) - at3(m, k, k) + 1.0f);
        const float t = s != 0.0f ? 0.5f / s : s;
        float v[3];
        v[i] = s * 0.5f;
        v[j] = (at3(m, j, i) + at3(m, i, j)) * t;
        v[k] = (at3(m, k, i) + at3(m, i, k)) * t;
        w = (at3(m, k, j) - at3(m, j, k)) * t;
        x = v[0];
        y = v[1];
        z = v[2];
    }
    // Takes out the rounding left by the square root and by a matrix that is not quite
    // orthonormal.
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    *q = {x / length, y / length, z / length, w / length};
}

void translatef(float* m, float x, float y, float z) {
    // m x T only changes the last column: it gains m's first three columns weighted by (x, y, z).
    for (int r = 0; r < 4; ++r)
        m[12 + r] += m[r] * x + m[4 + r] * y + m[8 + r] * z;
}

void translateMat(const vec3f& translation, float* m) { translatef(m, translation.x, translation.y, translation.z); }

// Fills all sixteen elements, so m may start undefined. The axis must have unit length for the
// result to be a pure rotation. A quarter turn about z has c = 0, s = 1, t = 1, giving m[1] = 1,
// m[4] = -1 and m[10] = 1.
void axisAngleMatrix(float angle, float x, float y, float z, float* m) {
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    m[0] = c + t * x * x;
    m[1] = t * x * y + s * z;
    m[2] = t * x * z - s * y;
    m[3] = 0;
    m[4] = t * x * y - s * z;
    m[5] = c + t * y * y;
    m[6] = t * y * z + s * x;
    m[7] = 0;
    m[8] = t * x * z + s * y;
    m[9] = t * y * z - s * x;
    m[10] = c + t * z * z;
    m[11] = 0;
    m[12] = 0;
    m[13] = 0;
    m[14] = 0;
    m[15] = 1;
}

void rotatef(float* m, float angle, float x, float y, float z) {
    float rotation[16];
    axisAngleMatrix(angle, x, y, z, rotation);
    // The rotation goes on the left, so it acts after m and turns m's translation too; translatef
    // and the World rotations multiply on the right.
    mulMatSafe(rotation, m, m);
}

void rotatefDegres(float* m, float angle, float x, float y, float z) { rotatef(m, angle * degreesToRadians, x, y, z); }

void lookAt(float* m, const vec3f& eye, const vec3f& center, const vec3f& up) {
    auto normalise = [](vec3f& v) {
        const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
        // A zero vector stays zero instead of becoming NaN.
        if (squared != 0.0f) {
            const float length = std::sqrt(squared);
            v = {v.x / length, v.y / length, v.z / length};
        }
    };
    auto cross = [](const vec3f& a, const vec3f& b) {
        return vec3f{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    vec3f f = {center.x - eye.x, center.y - eye.y, center.z - eye.z};
    normalise(f);
    // The order of the factors decides the handedness: f = (0, 0, -1) with up = (0, 1, 0) gives s
    // = (1, 0, 0), to the right. up need not be perpendicular to f, since u is derived anew, but
    // it must not be parallel to it: s and u would both be zero.
    vec3f s = cross(f, up);
    normalise(s);
    vec3f u = cross(s, f);
    normalise(u);

    // Rows s, u, -f; then the translation by -eye folded into the last column (M x T).
    m[0] = s.x;
    m[4] = s.y;
    m[8] = s.z;
    m[1] = u.x;
    m[5] = u.y;
    m[9] = u.z;
    m[2] = -f.x;
    m[6] = -f.y;
    m[10] = -f.z;
    m[3] = 0;
    m[7] = 0;
    m[11] = 0;
    m[12] = -(s.x * eye.x + s.y * eye.y + s.z * eye.z);
    m[13] = -(u.x * eye.x + u.y * eye.y + u.z * eye.z);
    // Positive because the row holds -f. With the eye at (0, 0, 5) looking at the origin this is
    // -5, so the origin lies 5 units ahead on the -z axis.
    m[14] = f.x * eye.x + f.y * eye.y + f.z * eye.z;
    m[15] = 1;
}

void perspectiveProjection(float* m, float fovYDegrees, float aspect, float zNear, float zFar) {
    const float half = fovYDegrees / 2 * degreesToRadians;
    const float sine = std::sin(half);
    if (aspect == 0.0f || zNear == zFar || sine == 0.0f)
        return;
    const float cotangent = std::cos(half) / sine;
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    // Together with m[11] = -1, which makes clip w equal -z, this maps -near to depth -1 and -far
    // to 1. For near 1 and far 3, m[10] is -2 and m[14] is -3: z = -3 gives 6 - 3 = 3, divided by
    // w = 3 is 1.
    m[10] = (zNear + zFar) / (zNear - zFar);
    m[11] = -1;
    m[14] = 2 * zNear * zFar / (zNear - zFar);
    m[15] = 0;
}

void transpose(float* m) {
    // Visits only the pairs above the diagonal; a loop over all sixteen elements would swap each
    // pair twice and change nothing.
    for (int c = 1; c < 4; ++c)
        for (int r = 0; r < c; ++r) {
            const float held = m[4 * c + r];
            m[4 * c + r] = m[4 * r + c];
            m[4 * r + c] = held;
        }
}

// Each component is v dotted with a column, which is transpose(m) x (v, 1). The offsets come from
// m[3], m[7] and m[11], not from m[12] to m[14] where translatef and lookAt put them, so such a
// matrix has to be transposed first to act as m x v.
vec3f mulVectorMatrix(const vec3f& v, const float* m) {
    return {v.x * m[0] + v.y * m[1] + v.z * m[2] + m[3], v.x * m[4] + v.y * m[5] + v.z * m[6] + m[7],
            v.x * m[8] + v.y * m[9] + v.z * m[10] + m[11]};
}

// Same row-vector convention, with w taken from v; the result is not divided by its w.
vec4f mulVector4Matrix(const vec4f& v, const float* m) {
    return {v.x * m[0] + v.y * m[1] + v.z * m[2] + v.w * m[3], v.x * m[4] + v.y * m[5] + v.z * m[6] + v.w * m[7],
            v.x * m[8] + v.y * m[9] + v.z * m[10] + v.w * m[11], v.x * m[12] + v.y * m[13] + v.z * m[14] + v.w * m[15]};
}
