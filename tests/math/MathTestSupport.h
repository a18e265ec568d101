/*
 * Gives the math tests element-wise comparisons that report every differing component, since
 * EXPECT_NEAR does not stop the test, and a plain matrix-times-point product to check results
 * against.
 */
#pragma once
// Comparisons shared by the math tests.
#include "engine/math/matrixMath.h"

#include <gtest/gtest.h>

constexpr float kTolerance = 1e-5f;

// Both arrays must hold at least count floats. A tolerance of 0 demands equal values.
inline void expectMatrixNear(const float* expected, const float* actual, int count, float tolerance = kTolerance) {
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

inline void expectVecNear(const vec3f& expected, const vec3f& actual, float tolerance = kTolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Compares components, not rotations: q and -q turn vectors alike but fail here.
inline void expectQuaternionNear(const Quaternion& expected, const Quaternion& actual, float tolerance = kTolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// Column-major matrix times the point (p, 1), keeping w.
inline vec4f transformPoint(const float* m, const vec3f& p) {
    // Element (row, column) is m[4 * column + row], so m[12] to m[14] hold the translation.
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14], m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15]};
}
