#include "engine/math/matrixMath.h"
#include "tests/math/MathTestSupport.h"

#include <cmath>
#include <numbers>

namespace {

const float kHalf = std::numbers::sqrt2_v<float> / 2; // cos and sin of 45 degrees

TEST(ScalarVectorOperators, ScaleAndShiftEveryComponent) {
    const vec3f scaled = 2.0f * vec3f{1, -2, 3};
    expectVecNear({2, -4, 6}, scaled);
    const vec3f shifted = 1.5f + vec3f{1, -2, 3};
    expectVecNear({2.5f, -0.5f, 4.5f}, shifted);

    const vec2f scaled2 = 3.0f * vec2f{1, 2};
    EXPECT_FLOAT_EQ(scaled2.x, 3);
    EXPECT_FLOAT_EQ(scaled2.y, 6);
    const vec2f shifted2 = -1.0f + vec2f{1, 2};
    EXPECT_FLOAT_EQ(shifted2.x, 0);
    EXPECT_FLOAT_EQ(shifted2.y, 1);

    // Doubles keep precision a float would lose.
    const vec3d big = 0.1 * vec3d{1e9, 0, 0};
    EXPECT_DOUBLE_EQ(big.x, 1e8);
    const vec3d far = 1.0 + vec3d{1e12, 0, 0};
    EXPECT_DOUBLE_EQ(far.x, 1e12 + 1);
}

struct ClampCase {
    int value, low, high, expected;
};

TEST(Clamp, KeepsValuesInsideAndLowWinsWhenTheBoundsCross) {
    const ClampCase cases[] = {
        {5, 0, 3, 3}, {-1, 0, 3, 0}, {2, 0, 3, 2},
        {0, 0, 3, 0}, {3, 0, 3, 3},  {-1, 5, 3, 5}, // low above high: a value below low gives low
        {9, 5, 3, 3},                               // ... and one above both gives high
    };
    for (const ClampCase& c : cases)
        EXPECT_EQ(clamp(c.value, c.low, c.high), c.expected)
            << "clamp(" << c.value << ", " << c.low << ", " << c.high << ")";
}

TEST(FromTo, OfEqualUnitVectorsIsTheIdentity) {
    const Quaternion q = Quaternion::fromTo({0, 1, 0}, {0, 1, 0});
    expectQuaternionNear({0, 0, 0, 1}, q);
}

TEST(FromTo, OfXToYIsAQuarterTurnAboutZ) {
    expectQuaternionNear({0, 0, kHalf, kHalf}, Quaternion::fromTo({1, 0, 0}, {0, 1, 0}));
}

struct DirectionPair {
    vec3f from, to;
};

class FromToTurns : public testing::TestWithParam<DirectionPair> {};

TEST_P(FromToTurns, TurnsFromOntoToWithAUnitQuaternion) {
    const DirectionPair pair = GetParam();
    const Quaternion q = Quaternion::fromTo(pair.from, pair.to);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, kTolerance);
    expectVecNear(pair.to, q.applyRotation(pair.from));

    // The rotation matrix of q agrees with applyRotation.
    float m[16];
    quaternionToMatrix4x4(q, identity(m));
    const vec4f moved = transformPoint(m, pair.from);
    expectVecNear(pair.to, {moved.x, moved.y, moved.z});
}

// The game turns its arrows from up to a unit direction in the map plane; opposite directions
// (the last three) have no unique shortest rotation but must still give one that works.
INSTANTIATE_TEST_SUITE_P(Directions, FromToTurns,
                         testing::Values(DirectionPair{{0, 1, 0}, {0.6f, 0.8f, 0}},
                                         DirectionPair{{0, 1, 0}, {-0.8f, -0.6f, 0}},
                                         DirectionPair{{0, 1, 0}, {1, 0, 0}},
                                         DirectionPair{{0, 0, 1}, {kHalf, 0, kHalf}},
                                         DirectionPair{{0, 1, 0}, {0, -1, 0}}, DirectionPair{{1, 0, 0}, {-1, 0, 0}},
                                         DirectionPair{{0, 0, -1}, {0, 0, 1}}));

TEST(AddYawAndPitch, ComposeInTheLocalFrame) {
    Quaternion yaw = {0, 0, 0, 1};
    yaw.addYaw(90);
    expectQuaternionNear({0, 0, kHalf, kHalf}, yaw);

    Quaternion pitch = {0, 0, 0, 1};
    pitch.addPitch(90);
    expectQuaternionNear({kHalf, 0, 0, kHalf}, pitch);

    // q x yaw: the yaw happens first, about the body's own z axis.
    pitch.addYaw(90);
    expectVecNear({0, 0, 1}, pitch.applyRotation({1, 0, 0}));
}

TEST(AsUnary, RebuildsANegativeScalarPartOrZero) {
    Quaternion q = {0.6f, 0, 0, 5};
    q.asUnary();
    EXPECT_FLOAT_EQ(q.w, -0.8f);

    Quaternion tooLong = {1, 1, 0, 5};
    tooLong.asUnary();
    EXPECT_EQ(tooLong.w, 0);
}

TEST(Transform, ToMatrixIsTranslationRotationScale) {
    const Transform t = {{5, 6, 7}, {2, 3, 4}, {0, 0, kHalf, kHalf}};
    float m[16];
    for (float& e : m)
        e = 9;
    t.toMatrix(m);
    // Scaled, then turned a quarter about z, then moved.
    const float expected[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    expectMatrixNear(expected, m, 16);
}

TEST(Transform, FromMatrixRecoversTranslationScaleAndRotation) {
    const Transform t = {{-1, 2, 0.5f}, {0.5f, 2, 3}, {0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f}};
    float m[16];
    t.toMatrix(m);
    Transform back;
    back.fromMatrix(m);
    expectVecNear(t.position, back.position);
    expectVecNear(t.scale, back.scale);
    expectQuaternionNear(t.rotation, back.rotation);
}

TEST(Transform, FromMatrixOfAFlattenedMatrixStaysFinite) {
    float m[16];
    identity(m);
    m[5] = 0; // y squashed to nothing
    Transform t;
    t.fromMatrix(m);
    EXPECT_EQ(t.scale.y, 0);
    EXPECT_TRUE(std::isfinite(t.rotation.x) && std::isfinite(t.rotation.y) && std::isfinite(t.rotation.z) &&
                std::isfinite(t.rotation.w));
}

TEST(ApplyRotation, UndoneByTheConjugate) {
    const Quaternion q = {0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f};
    const Quaternion conjugate = {-q.x, -q.y, -q.z, q.w};
    const vec3f v = {1, -2, 3};
    expectVecNear(v, conjugate.applyRotation(q.applyRotation(v)));
}

} // namespace
