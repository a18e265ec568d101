#include "engine/math/matrixMath.h"
#include "tests/math/MathTestSupport.h"

#include <cmath>
#include <numbers>

namespace {

// Matrices below are written column by column (column-major, as stored).
const float kA[16] = {1, 0, 4, 0, 2, 1, 0, 0, 0, 3, 1, 0, 1, 2, 0, 1};
const float kB[16] = {2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 1, 0, 0, 1, 2, 1};
const float kAB[16] = {4, 1, 8, 0, 6, 6, 1, 0, 1, 3, 5, 0, 3, 9, 2, 1}; // worked out by hand

// No zero element, not symmetric, determinant 10: a wrong sign or index in any cofactor term shows.
const float kM[16] = {2, 1, 3, 1, 1, 3, 1, 2, 3, 1, 4, 1, 1, 2, 2, 5};
const float kMInverse[16] = {-39 / 10.f, 3 / 10.f,  14 / 5.f,  1 / 10.f,  4 / 5.f,  2 / 5.f,
                             -3 / 5.f,   -1 / 5.f,  29 / 10.f, -3 / 10.f, -9 / 5.f, -1 / 10.f,
                             -7 / 10.f,  -1 / 10.f, 2 / 5.f,   3 / 10.f}; // worked out exactly

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kHalf = std::numbers::sqrt2_v<float> / 2; // cos and sin of 45 degrees

TEST(Identity, SetsEveryElementAndReturnsItsArgument) {
    float m[16];
    for (float& e : m)
        e = 7;
    EXPECT_EQ(identity(m), m);
    expectMatrixNear(kIdentity, m, 16, 0);
}

TEST(MulMat, MatchesTheHandComputedProduct) {
    float out[16];
    mulMat(kA, kB, out);
    expectMatrixNear(kAB, out, 16, 0);
}

TEST(MulMat, AppliesTheRightOperandFirst) {
    // Translation x scale: the point is scaled, then moved.
    float translation[16], scale[16], product[16];
    identity(translation);
    translation[12] = 10;
    identity(scale);
    scale[0] = 2;
    mulMat(translation, scale, product);
    EXPECT_FLOAT_EQ(transformPoint(product, {1, 0, 0}).x, 12);
}

TEST(MulMatSafe, GivesTheProductWhenTheOutputIsEitherInput) {
    float left[16], right[16];
    std::copy(kA, kA + 16, left);
    mulMatSafe(left, kB, left);
    expectMatrixNear(kAB, left, 16, 0);

    std::copy(kB, kB + 16, right);
    mulMatSafe(kA, right, right);
    expectMatrixNear(kAB, right, 16, 0);
}

TEST(QuaternionToMatrix4x4, WritesTheRotationAndKeepsTheOtherSevenElements) {
    // A quarter turn about z on top of a matrix holding a translation and a marked last row.
    float m[16] = {9, 9, 9, 0.5f, 9, 9, 9, 0.25f, 9, 9, 9, 0.125f, 5, 6, 7, 2};
    quaternionToMatrix4x4({0, 0, kHalf, kHalf}, m);
    const float expected[16] = {0, 1, 0, 0.5f, -1, 0, 0, 0.25f, 0, 0, 1, 0.125f, 5, 6, 7, 2};
    expectMatrixNear(expected, m, 16);
}

TEST(Matrix4x4ToMatrix3x3, CopiesTheUpperLeftBlock) {
    float out[9];
    matrix4x4ToMatrix3x3(kM, out);
    const float expected[9] = {2, 1, 3, 1, 3, 1, 3, 1, 4};
    expectMatrixNear(expected, out, 9, 0);
}

TEST(Inverse3x3, InvertsAHandComputedMatrixAlsoInPlace) {
    const float n[9] = {2, 1, 4, 1, 3, 1, 3, 2, 2}; // no zero element, determinant 19
    const float expected[9] = {-4 / 19.f, -6 / 19.f, 11 / 19.f, -1 / 19.f, 8 / 19.f,
                               -2 / 19.f, 7 / 19.f,  1 / 19.f,  -5 / 19.f};
    float out[9];
    inverse3x3(n, out);
    expectMatrixNear(expected, out, 9);

    float inPlace[9];
    std::copy(n, n + 9, inPlace);
    inverse3x3(inPlace, inPlace);
    expectMatrixNear(expected, inPlace, 9);
}

TEST(Inverse3x3, LeavesTheOutputAsItWasForASingularMatrix) {
    const float singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1}; // second column = 2 x first
    float out[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    inverse3x3(singular, out);
    for (float e : out)
        EXPECT_EQ(e, 7);
}

TEST(Inverse, InvertsAHandComputedMatrix) {
    float out[16];
    inverse(out, kM);
    expectMatrixNear(kMInverse, out, 16);

    float product[16];
    mulMat(kM, out, product);
    expectMatrixNear(kIdentity, product, 16);
}

TEST(Inverse, TakesTheResultFirstAndWorksInPlace) {
    float m[16];
    std::copy(kM, kM + 16, m);
    inverse(m, m);
    expectMatrixNear(kMInverse, m, 16);
}

TEST(Inverse, UndoesAScaleThenTranslation) {
    float m[16];
    identity(m);
    m[0] = m[5] = m[10] = 2;
    m[12] = 1;
    m[13] = 2;
    m[14] = 3;
    float out[16];
    inverse(out, m);
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, -1, -1.5f, 1};
    expectMatrixNear(expected, out, 16);
}

TEST(Inverse, GivesTheIdentityForASingularMatrix) {
    float singular[16] = {};
    singular[0] = 1; // rank one
    float out[16];
    for (float& e : out)
        e = 7;
    inverse(out, singular);
    expectMatrixNear(kIdentity, out, 16, 0);
}

TEST(Matrix4x4ToScale, GivesTheLengthsOfTheFirstThreeColumns) {
    const float m[16] = {3, 4, 0, 0, 0, 0, 2, 0, 1, 2, 2, 0, 9, 9, 9, 1};
    vec3f scale;
    matrix4x4ToScale(m, &scale);
    expectVecNear({5, 2, 3}, scale);
}

// One rotation for each way the conversion can go: positive trace, and the largest diagonal
// element on x, y or z. The 120 degree turns have trace 0, so they exercise w on the second path.
struct QuaternionCase {
    const char* name;
    Quaternion q;
};

void PrintTo(const QuaternionCase& c, std::ostream* out) { *out << c.name; }

class Matrix3x3ToQuaternion : public testing::TestWithParam<QuaternionCase> {};

TEST_P(Matrix3x3ToQuaternion, RecoversTheQuaternionOfItsRotationMatrix) {
    const Quaternion q = GetParam().q;
    float m4[16], m3[9];
    quaternionToMatrix4x4(q, identity(m4));
    matrix4x4ToMatrix3x3(m4, m3);
    Quaternion back;
    matrix3x3ToQuaternion(m3, &back);
    expectQuaternionNear(q, back);

    Quaternion fromFull;
    matrix4x4ToQuaternion(m4, &fromFull);
    expectQuaternionNear(q, fromFull);
}

const float kSin60 = std::sqrt(3.0f) / 2;

INSTANTIATE_TEST_SUITE_P(
    AllBranches, Matrix3x3ToQuaternion,
    testing::Values(QuaternionCase{"identity", {0, 0, 0, 1}},
                    QuaternionCase{"generic", {0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f}},
                    QuaternionCase{"halfTurnX", {1, 0, 0, 0}}, QuaternionCase{"halfTurnY", {0, 1, 0, 0}},
                    QuaternionCase{"halfTurnZ", {0, 0, 1, 0}}, QuaternionCase{"turn120X", {kSin60, 0, 0, 0.5f}},
                    QuaternionCase{"turn120Y", {0, kSin60, 0, 0.5f}}, QuaternionCase{"turn120Z", {0, 0, kSin60, 0.5f}},
                    QuaternionCase{"halfTurnDiagonal", {kHalf, kHalf, 0, 0}}),
    [](const testing::TestParamInfo<QuaternionCase>& info) { return info.param.name; });

TEST(Matrix3x3ToQuaternion, ConvertsAHandWrittenHalfTurn) {
    const float halfTurnX[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    Quaternion q;
    matrix3x3ToQuaternion(halfTurnX, &q);
    expectQuaternionNear({1, 0, 0, 0}, q);
}

TEST(Translatef, MultipliesTheTranslationOnTheRight) {
    // After a quarter turn about z, a step along local x moves along world y.
    float m[16];
    quaternionToMatrix4x4({0, 0, kHalf, kHalf}, identity(m));
    translatef(m, 1, 0, 0);
    expectVecNear({0, 1, 0}, {m[12], m[13], m[14]});
    translateMat({0, 2, 0}, m);
    expectVecNear({-2, 1, 0}, {m[12], m[13], m[14]});
}

TEST(Rotatef, MultipliesTheRotationOnTheLeft) {
    // R x T turns the translation itself.
    float m[16];
    identity(m);
    m[12] = 1;
    rotatef(m, std::numbers::pi_v<float> / 2, 0, 0, 1);
    expectVecNear({0, 1, 0}, {m[12], m[13], m[14]});
    rotatefDegres(m, 90, 0, 0, 1);
    expectVecNear({-1, 0, 0}, {m[12], m[13], m[14]});
}

TEST(Transpose, SwapsRowsAndColumnsInPlace) {
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    transpose(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m[4 * c + r], float(4 * r + c));
}

TEST(MulVectorMatrix, MultipliesByTheTranspose) {
    // The translation of a column-major matrix sits in the last row of its transpose.
    float m[16];
    identity(m);
    m[3] = 1;
    m[7] = 2;
    m[11] = 3;
    m[0] = 2;
    expectVecNear({3, 3, 4}, mulVectorMatrix({1, 1, 1}, m));

    const vec4f v = mulVector4Matrix({1, 1, 1, 2}, m);
    EXPECT_FLOAT_EQ(v.x, 4);
    EXPECT_FLOAT_EQ(v.y, 5);
    EXPECT_FLOAT_EQ(v.z, 7);
    EXPECT_FLOAT_EQ(v.w, 2);
}

} // namespace
