#include "engine/math/World.h"
#include "tests/math/MathTestSupport.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Clip coordinates of a view-space point under the world's projection x model-view.
vec4f toClip(World& world, const vec3f& p) {
    float mvp[16];
    mulMat(world.getProjMat(), world.getMVMat(), mvp);
    return transformPoint(mvp, p);
}

// The interface view the game sets up: 1280 x 720 units, depth band near -2, far 10,
// camera at z = 5 looking down -z.
World interfaceWorld() {
    World world;
    world.loadIdentityModelView();
    world.loadIdentityProjection();
    world.orthographicProjection(0, 1280, 0, 720, -2, 10);
    return world;
}

struct ClipCase {
    vec3f point;
    vec3f clip;
};

TEST(OrthographicProjection, MapsTheInterfaceSpaceOntoClipSpace) {
    World world = interfaceWorld();
    const ClipCase cases[] = {
        {{1280, 720, 0}, {1, 1, 1.0f / 6}},
        {{0, 0, 0}, {-1, -1, 1.0f / 6}},
        {{640, 360, -5}, {0, 0, 1}}, // depth (1 - z) / 6: view z -5 and 7 bound the depth range
        {{640, 360, 7}, {0, 0, -1}},
    };
    for (const ClipCase& c : cases) {
        const vec4f clip = toClip(world, c.point);
        expectVecNear(c.clip, {clip.x, clip.y, clip.z});
        EXPECT_FLOAT_EQ(clip.w, 1);
    }
}

TEST(OrthographicProjection, WritesOnlyItsSixElements) {
    World world;
    for (float& e : world.projection)
        e = 9;
    world.orthographicProjection(0, 1280, 0, 720, -2, 10);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11, 15})
        EXPECT_EQ(world.projection[i], 9) << "element " << i;
    EXPECT_FLOAT_EQ(world.projection[14], -2.0f / -12.0f);
}

TEST(PerspectiveProjection, SetsTheFrustumElements) {
    World world;
    world.loadIdentityProjection();
    world.perspectiveProjection(90, 2, 1, 3); // cot(45 degrees) = 1
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    expectMatrixNear(expected, world.projection, 16);

    // Near and far planes land on depth -1 and +1 after the division by w.
    world.loadIdentityModelView();
    const vec4f nearPoint = toClip(world, {0, 0, -1});
    const vec4f farPoint = toClip(world, {0, 0, -3});
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1, kTolerance);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, kTolerance);
}

struct DegeneratePerspective {
    float fov, aspect, zNear, zFar;
};

TEST(PerspectiveProjection, LeavesTheProjectionUnchangedWhenDegenerate) {
    const DegeneratePerspective cases[] = {
        {60, 0, 1, 100}, // no aspect
        {60, 1, 5, 5},   // near equals far
        {0, 1, 1, 100},  // no field of view
    };
    for (const DegeneratePerspective& c : cases) {
        World world;
        for (float& e : world.projection)
            e = 9;
        world.perspectiveProjection(c.fov, c.aspect, c.zNear, c.zFar);
        for (float e : world.projection)
            EXPECT_EQ(e, 9) << "fov " << c.fov << " aspect " << c.aspect << " near " << c.zNear;
    }
}

TEST(LookAt, OfTheInterfaceCameraIsAStepBack) {
    World world;
    for (float& e : world.modelView)
        e = 9; // the previous matrix is replaced, not multiplied
    world.lookAt(vec3f{0, 0, 5}, vec3f{0, 0, 0}, vec3f{0, 1, 0});
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    expectMatrixNear(expected, world.modelView, 16);
}

TEST(LookAt, PutsTheCentreStraightAheadWithUpOnTop) {
    World world;
    world.lookAt(vec3f{2, 3, 4}, vec3f{12, 3, 4}, vec3f{0, 0, 7}); // up need not be unit length
    expectVecNear({1, 0, 0}, world.getForward());
    expectVecNear({0, 0, 1}, world.getUp());

    const vec4f centre = transformPoint(world.modelView, {12, 3, 4});
    expectVecNear({0, 0, -10}, {centre.x, centre.y, centre.z});
    const vec4f above = transformPoint(world.modelView, {2, 3, 5});
    expectVecNear({0, 1, 0}, {above.x, above.y, above.z});
    // Right-handed: looking along +x with +z up, -y is to the right.
    const vec4f right = transformPoint(world.modelView, {2, 2, 4});
    expectVecNear({1, 0, 0}, {right.x, right.y, right.z});
}

TEST(LookAt, NineFloatsMatchTheVectorForm) {
    World vectors, floats;
    vectors.lookAt(vec3f{1, 2, 3}, vec3f{-4, 0.5f, 2}, vec3f{0, 1, 0});
    floats.lookAt(1, 2, 3, -4, 0.5f, 2, 0, 1, 0);
    expectMatrixNear(vectors.modelView, floats.modelView, 16, 0);
}

TEST(LookAt, WithTheEyeOnTheCentreGivesAZeroThirdRowAndNoNaN) {
    World world;
    world.lookAt(vec3f{1, 2, 3}, vec3f{1, 2, 3}, vec3f{0, 1, 0});
    for (int i : {2, 6, 10, 14})
        EXPECT_EQ(world.modelView[i], 0) << "element " << i;
    for (float e : world.modelView)
        EXPECT_FALSE(std::isnan(e));
}

struct ModelViewStep {
    const char* name;
    void (*apply)(World&);
    vec3f point, expected;
};

void PrintTo(const ModelViewStep& c, std::ostream* out) { *out << c.name; }

class ModelViewSteps : public testing::TestWithParam<ModelViewStep> {};

TEST_P(ModelViewSteps, MultiplyOnTheRight) {
    const ModelViewStep step = GetParam();
    World world;
    world.loadIdentityModelView();
    step.apply(world);
    const vec4f moved = transformPoint(world.modelView, step.point);
    expectVecNear(step.expected, {moved.x, moved.y, moved.z});
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, ModelViewSteps,
    testing::Values(
        ModelViewStep{"rotX", [](World& w) { w.rotX(kPi / 2); }, {0, 1, 0}, {0, 0, 1}},
        ModelViewStep{"rotY", [](World& w) { w.rotY(kPi / 2); }, {0, 0, 1}, {1, 0, 0}},
        ModelViewStep{"rotZ", [](World& w) { w.rotZ(kPi / 2); }, {1, 0, 0}, {0, 1, 0}},
        ModelViewStep{"rotationAboutZ", [](World& w) { w.rotation(kPi / 2, 0, 0, 1); }, {1, 0, 0}, {0, 1, 0}},
        ModelViewStep{"rotationDegreesAboutX", [](World& w) { w.rotationDegrees(90, 1, 0, 0); }, {0, 1, 0}, {0, 0, 1}},
        // modelView x T x R: the point is turned first, then moved.
        ModelViewStep{"translateThenRotZ",
                      [](World& w) {
                          w.translate(1, 0, 0);
                          w.rotZ(kPi / 2);
                      },
                      {1, 0, 0},
                      {1, 1, 0}},
        ModelViewStep{"rotZThenTranslate",
                      [](World& w) {
                          w.rotZ(kPi / 2);
                          w.translate(1, 0, 0);
                      },
                      {0, 0, 0},
                      {0, 1, 0}}),
    [](const testing::TestParamInfo<ModelViewStep>& info) { return info.param.name; });

// A box view: x and y from 0 to 10, depth band as the interface's (view z -5 to 7).
World boxWorld() {
    World world;
    world.loadIdentityModelView();
    world.loadIdentityProjection();
    world.orthographicProjection(0, 10, 0, 10, -2, 10);
    world.updateFrustum();
    return world;
}

TEST(UpdateFrustum, GivesUnitPlanesInTheirOrder) {
    const World world = boxWorld();
    const float expected[6][4] = {
        {1, 0, 0, 0},   // left: x >= 0
        {-1, 0, 0, 10}, // right: x <= 10
        {0, -1, 0, 10}, // top: y <= 10
        {0, 1, 0, 0},   // bottom: y >= 0
        {0, 0, 1, 5},   // far: z >= -5
        {0, 0, -1, 7},  // near: z <= 7
    };
    for (int p = 0; p < 6; ++p)
        expectMatrixNear(expected[p], world.frustumPlanes[p], 4);
}

struct FrustumCase {
    vec3f point;
    bool inside;
};

TEST(PointInFrustum, AcceptsPointsOnOrInsideEveryPlane) {
    // The side planes come out exact, so points on them count; depth planes only up to rounding.
    const World world = boxWorld();
    const FrustumCase cases[] = {
        {{5, 5, 0}, true},      {{0, 0, 0}, true},      {{10, 10, 0}, true},    {{5, 5, -4.9f}, true},
        {{5, 5, 6.9f}, true},   {{-0.1f, 5, 0}, false}, {{10.1f, 5, 0}, false}, {{5, -0.1f, 0}, false},
        {{5, 10.1f, 0}, false}, {{5, 5, -5.1f}, false}, {{5, 5, 7.1f}, false},
    };
    for (const FrustumCase& c : cases)
        EXPECT_EQ(world.PointInFrustum(c.point.x, c.point.y, c.point.z), c.inside)
            << c.point.x << ", " << c.point.y << ", " << c.point.z;
}

TEST(SphereInFrustum, CountsASphereJustTouchingFromOutsideAsOutside) {
    const World world = boxWorld();
    EXPECT_FALSE(world.sphereInFrustum(-2, 5, 0, 2)); // distance exactly -radius
    EXPECT_TRUE(world.sphereInFrustum(-1.5f, 5, 0, 2));
    EXPECT_TRUE(world.sphereInFrustum(5, 5, 0, 0.5f));
    EXPECT_FALSE(world.sphereInFrustum(5, 13, 0, 2));
}

TEST(UpdateFrustum, FollowsTheCamera) {
    // A perspective camera at the origin looking along +x: ahead is inside, behind is not.
    World world;
    world.loadIdentityProjection();
    world.perspectiveProjection(60, 1, 0.5f, 50);
    world.lookAt(vec3f{0, 0, 0}, vec3f{1, 0, 0}, vec3f{0, 0, 1});
    world.updateFrustum();
    EXPECT_TRUE(world.PointInFrustum(10, 0, 0));
    EXPECT_FALSE(world.PointInFrustum(-10, 0, 0));
    EXPECT_FALSE(world.PointInFrustum(60, 0, 0));  // beyond far
    EXPECT_FALSE(world.PointInFrustum(10, 0, 10)); // outside the 60 degree cone
    for (const float* p : world.frustumPlanes)
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1, kTolerance);
}

} // namespace
