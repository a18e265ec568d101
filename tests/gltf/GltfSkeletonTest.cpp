#include "engine/assets/MeshBuilder.h"
#include "engine/assets/SkeletalAnimation.h"
#include "engine/assets/Skeleton.h"

#include "GltfFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace gltffixture;

namespace {

const float h = std::sqrt(0.5f); // quarter turn about z: (0, 0, h, h)

struct SkinnedOptions {
    bool armature = false; // joints and mesh hang below a node at (10, 0, 0) turned a quarter about z
    std::vector<float> times = {0, 0.04f, 0.08f};
    bool inverseBindMatrices = true;
    bool animation = true;
    // The knee's rotation keys, when not the float ones below: adds their accessor for this many key
    // times and returns its index.
    std::function<int(Document&, size_t keys)> kneeKeys;
    const char* kneeInterpolation = "STEP";
    bool byteWeightKeys = false; // the morph weights channel has keys of normalised unsigned bytes
};

// A triangle skinned to three joints: hip (node 1) -> knee (node 2) -> toe (node 5). The animation
// moves the hip, turns the knee, and has channels on node 3 (no joint) and on the mesh's morph
// weights; the toe has no channel.
std::string skinnedGlb(const std::string& name, const SkinnedOptions& o) {
    Document d;
    const int position = d.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, FLOAT, "VEC3");
    const int indices = d.add<uint16_t>({0, 1, 2, 0}, USHORT, "SCALAR", 0, 3);
    const int joints = d.add<uint8_t>({0, 1, 0, 0, 1, 2, 0, 0, 2, 0, 0, 0}, UBYTE, "VEC4");
    const int weights = d.add<float>({1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0}, FLOAT, "VEC4");
    // Inverse bind matrices: translations by minus each joint's bind position.
    std::vector<float> matrices;
    for (float y : {-1.0f, -3.0f, -3.5f})
        matrices.insert(matrices.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, y, 0, 1});
    const int ibm = d.add(matrices, FLOAT, "MAT4");
    std::vector<float> hip, knee, elsewhere;
    for (size_t i = 0; i < o.times.size(); ++i) {
        hip.insert(hip.end(), {0, 1.0f + 0.5f * i, 0});
        knee.insert(knee.end(), {0, 0, i % 2 ? h : 0.0f, i % 2 ? h : 1.0f});
        elsewhere.insert(elsewhere.end(), {7, 7, 7});
    }
    const int times = d.add(o.times, FLOAT, "SCALAR");
    const int hipKeys = d.add(hip, FLOAT, "VEC3");
    const int kneeKeys = o.kneeKeys ? o.kneeKeys(d, o.times.size()) : d.add(knee, FLOAT, "VEC4");
    const int elsewhereKeys = d.add(elsewhere, FLOAT, "VEC3");
    const int weightKeys = d.add(std::vector<uint8_t>(o.times.size(), 255), UBYTE, "SCALAR");

    const std::string n = std::to_string(h);
    std::string rest = R"("meshes": [{"primitives": [{"attributes": {"POSITION": )" + std::to_string(position) +
                       R"(, "JOINTS_0": )" + std::to_string(joints) + R"(, "WEIGHTS_0": )" + std::to_string(weights) +
                       R"(}, "indices": )" + std::to_string(indices) + R"(}]}],
        "nodes": [{"mesh": 0, "skin": 0},
                  {"translation": [0, 1, 0], "children": [2]},
                  {"translation": [0, 2, 0], "rotation": [0, 0, )" +
                       n + ", " + n + R"(], "children": [5]},
                  {"translation": [3, 3, 3]},
                  {"translation": [10, 0, 0], "rotation": [0, 0, )" +
                       n + ", " + n + R"(], "children": )" + (o.armature ? "[0, 1]" : "[]") + R"(},
                  {"translation": [0, 0.5, 0]}],
        "skins": [{"joints": [1, 2, 5], "skeleton": 1)" +
                       (o.inverseBindMatrices ? ", \"inverseBindMatrices\": " + std::to_string(ibm) : "") + "}]";
    if (o.animation) {
        const std::string t = std::to_string(times);
        rest += R"(, "animations": [{"samplers": [{"input": )" + t + R"(, "output": )" + std::to_string(hipKeys) +
                R"(}, {"input": )" + t + R"(, "output": )" + std::to_string(kneeKeys) + R"(, "interpolation": ")" +
                o.kneeInterpolation + R"("},
                {"input": )" +
                t + R"(, "output": )" + std::to_string(elsewhereKeys) + R"(},
                {"input": )" +
                t + R"(, "output": )" + std::to_string(weightKeys) + R"(}],
            "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}},
                         {"sampler": 1, "target": {"node": 2, "path": "rotation"}},
                         {"sampler": 2, "target": {"node": 3, "path": "translation"}},
                         {"sampler": )" +
                (o.byteWeightKeys ? "3" : "2") + R"(, "target": {"node": 0, "path": "weights"}}]}])";
    }
    return d.writeGlb(name, rest);
}

// values repeated n times, one group per key.
template <typename T> std::vector<T> repeated(std::initializer_list<T> values, size_t n) {
    std::vector<T> out;
    for (size_t i = 0; i < n; ++i)
        out.insert(out.end(), values);
    return out;
}

struct Imported {
    MeshBuilder mesh;
    Skeleton skeleton;
    SkeletalAnimation animation;
    std::vector<std::vector<Transform>> keys;
    float frameRate = 60.0f;
    bool ok = false;

    explicit Imported(const std::string& file, std::vector<std::vector<Transform>> startKeys = {})
        : keys(std::move(startKeys)) {
        mesh.layout = Mesh::PositionUvColorNormalSkin;
        animation.speed = 0;
        animation.loop = 0;
        ok = mesh.loadGLB(file.c_str(), &skeleton, &animation, &keys, &frameRate);
    }
};

void expectVec3(vec3f actual, vec3f expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

void expectRotation(Quaternion actual, Quaternion expected, const char* what) {
    const float sign = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w < 0
                           ? -1.0f
                           : 1.0f;
    EXPECT_NEAR(sign * actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(sign * actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(sign * actual.z, expected.z, 1e-5f) << what;
    EXPECT_NEAR(sign * actual.w, expected.w, 1e-5f) << what;
}

} // namespace

TEST(GltfSkeleton, JointsParentsMatricesAndRestPose) {
    const Imported in(skinnedGlb("skinned", {}));
    ASSERT_TRUE(in.ok);
    EXPECT_EQ(in.skeleton.jointCount, 3);
    EXPECT_EQ(in.skeleton.parents, (std::vector<int32_t>{-1, 0, 1}));
    ASSERT_EQ(in.skeleton.inverseBindMatrices.size(), 48u);
    // The root joint has no parent node: the matrices stay as stored.
    EXPECT_EQ(in.skeleton.inverseBindMatrices[13], -1.0f);
    EXPECT_EQ(in.skeleton.inverseBindMatrices[16 + 13], -3.0f);
    EXPECT_EQ(in.skeleton.inverseBindMatrices[32 + 13], -3.5f);
    EXPECT_EQ(in.skeleton.inverseBindMatrices[32 + 15], 1.0f);
    EXPECT_EQ(in.animation.speed, 1.0f);
    EXPECT_EQ(in.animation.loop, 1);
    ASSERT_EQ(in.animation.restPose.size(), 3u);
    expectVec3(in.animation.restPose[0].position, {0, 1, 0}, "hip");
    expectVec3(in.animation.restPose[1].position, {0, 2, 0}, "knee");
    expectRotation(in.animation.restPose[1].rotation, {0, 0, h, h}, "knee");
    expectVec3(in.animation.restPose[2].scale, {1, 1, 1}, "toe");

    // The skinned vertices carry their joints and weights.
    int32_t joints[4];
    std::memcpy(joints, in.mesh.vertices.data() + 19 + 11, sizeof joints);
    EXPECT_EQ(joints[0], 1);
    EXPECT_EQ(joints[1], 2);
    EXPECT_FLOAT_EQ(in.mesh.vertices[19 + 15], 0.5f);
}

TEST(GltfSkeleton, KeysFollowTheChannelsOfTheFirstAnimation) {
    const Imported in(skinnedGlb("animated", {}));
    ASSERT_TRUE(in.ok);
    EXPECT_NEAR(in.frameRate, 25.0f, 1e-3f);
    ASSERT_EQ(in.keys.size(), 3u);
    for (const auto& joint : in.keys)
        ASSERT_EQ(joint.size(), 3u);
    // Hip: translations as stored (no parent node, so nothing is multiplied in); rotation untouched.
    for (int i = 0; i < 3; ++i) {
        expectVec3(in.keys[0][i].position, {0, 1.0f + 0.5f * i, 0}, "hip key");
        expectRotation(in.keys[0][i].rotation, {0, 0, 0, 1}, "hip key");
    }
    // Knee: rotations; its translation keeps the identity of a new key, whatever node 3's channel says.
    expectRotation(in.keys[1][1].rotation, {0, 0, h, h}, "knee key 1");
    expectRotation(in.keys[1][2].rotation, {0, 0, 0, 1}, "knee key 2");
    for (const auto& key : in.keys[1])
        expectVec3(key.position, {0, 0, 0}, "knee key");
    // Toe: no channel, identity keys.
    for (const auto& key : in.keys[2]) {
        expectVec3(key.position, {0, 0, 0}, "toe key");
        expectVec3(key.scale, {1, 1, 1}, "toe key");
        expectRotation(key.rotation, {0, 0, 0, 1}, "toe key");
    }
}

TEST(GltfSkeleton, KeyArraysAreSizedToTheKeyTimes) {
    // The caller's arrays: the hip has five keys (two too many), the knee one key of its own.
    std::vector<std::vector<Transform>> start(3);
    start[0].assign(5, Transform{{4, 4, 4}, {1, 1, 1}, {0, 0, 0, 1}});
    start[1].push_back(Transform{{9, 9, 9}, {2, 2, 2}, {0, 0, 0, 1}});
    const Imported in(skinnedGlb("resized", {}), start);
    ASSERT_TRUE(in.ok);
    EXPECT_EQ(in.keys[0].size(), 3u);
    EXPECT_EQ(in.keys[1].size(), 3u);
    expectVec3(in.keys[1][0].position, {9, 9, 9}, "kept key"); // the rotation channel writes only rotations
    expectVec3(in.keys[1][1].position, {0, 0, 0}, "added key");
    expectRotation(in.keys[1][1].rotation, {0, 0, h, h}, "added key");
}

TEST(GltfSkeleton, FrameRateNeedsTwoIncreasingKeyTimes) {
    const struct {
        std::vector<float> times;
        float frameRate;
    } cases[] = {
        {{0, 0.04f, 0.08f}, 25.0f},
        {{1, 1.5f}, 2.0f},
        {{0.5f}, 60.0f}, // one key: left as it was
        {{1, 1}, 60.0f}, // no time between keys: left as it was
    };
    for (const auto& c : cases) {
        SkinnedOptions o;
        o.times = c.times;
        const Imported in(skinnedGlb("rate", o));
        ASSERT_TRUE(in.ok);
        EXPECT_NEAR(in.frameRate, c.frameRate, 1e-3f) << c.times.size() << " times";
        EXPECT_EQ(in.keys[2].size(), c.times.size());
    }
}

TEST(GltfSkeleton, RootJointBelowAnArmatureTakesItsTransform) {
    SkinnedOptions o;
    o.armature = true;
    Imported in(skinnedGlb("armature", o));
    ASSERT_TRUE(in.ok);
    // Armature A = T(10,0,0) R (R a quarter turn about z: x -> y, y -> -x).
    // Rest pose of the hip: A x T(0,1,0) = T(9,0,0) R.
    expectVec3(in.animation.restPose[0].position, {9, 0, 0}, "hip rest");
    expectRotation(in.animation.restPose[0].rotation, {0, 0, h, h}, "hip rest");
    // The knee's parent is a joint: unchanged.
    expectVec3(in.animation.restPose[1].position, {0, 2, 0}, "knee rest");
    // Inverse bind matrices x A^-1, A^-1 = T(0,10,0) R^-1: hip T(0,-1,0) becomes T(0,9,0) R^-1.
    const float* hipMatrix = in.skeleton.inverseBindMatrices.data();
    EXPECT_NEAR(hipMatrix[12], 0.0f, 1e-5f);
    EXPECT_NEAR(hipMatrix[13], 9.0f, 1e-5f);
    EXPECT_NEAR(hipMatrix[0], 0.0f, 1e-5f);
    EXPECT_NEAR(hipMatrix[1], -1.0f, 1e-5f); // R^-1 takes x to -y
    EXPECT_NEAR(in.skeleton.inverseBindMatrices[32 + 13], 6.5f, 1e-5f);
    // Keys of root joints become A x key: (0, 1.5, 0) -> (8.5, 0, 0), turned by R.
    expectVec3(in.keys[0][1].position, {8.5f, 0, 0}, "hip key");
    expectRotation(in.keys[0][1].rotation, {0, 0, h, h}, "hip key");
    // Keys of other joints are not.
    expectRotation(in.keys[1][1].rotation, {0, 0, h, h}, "knee key");
    expectVec3(in.keys[1][1].position, {0, 0, 0}, "knee key");
    // The mesh hangs below the armature too: (1, 0, 0) -> (10, 1, 0).
    EXPECT_NEAR(in.mesh.getVertex(1)[0], 10.0f, 1e-5f);
    EXPECT_NEAR(in.mesh.getVertex(1)[1], 1.0f, 1e-5f);
}

TEST(GltfSkeleton, DefaultsWithoutMatricesOrAnimation) {
    SkinnedOptions o;
    o.inverseBindMatrices = false;
    o.animation = false;
    std::vector<std::vector<Transform>> start(1,
                                              std::vector<Transform>(2, Transform{{5, 5, 5}, {1, 1, 1}, {0, 0, 0, 1}}));
    const Imported in(skinnedGlb("bare", o), start);
    ASSERT_TRUE(in.ok);
    EXPECT_EQ(in.skeleton.jointCount, 3);
    for (int j = 0; j < 3; ++j)
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(in.skeleton.inverseBindMatrices[16 * j + e], e % 5 == 0 ? 1.0f : 0.0f) << j << "," << e;
    // Without an animation the key arrays are not touched.
    ASSERT_EQ(in.keys.size(), 1u);
    ASSERT_EQ(in.keys[0].size(), 2u);
    expectVec3(in.keys[0][1].position, {5, 5, 5}, "caller's key");
    EXPECT_EQ(in.frameRate, 60.0f);
}

TEST(GltfSkeleton, WithoutASkeletonOnlyTheMeshIsRead) {
    const std::string file = skinnedGlb("meshonly", {});
    MeshBuilder m;
    m.layout = Mesh::PositionUvColorNormalSkin;
    std::vector<std::vector<Transform>> keys;
    float rate = 60.0f;
    ASSERT_TRUE(m.loadGLB(file.c_str(), nullptr, nullptr, &keys, &rate));
    EXPECT_EQ(m.getVertexCount(), 3u);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(rate, 60.0f);
    MeshBuilder byName;
    EXPECT_TRUE(byName.load(file.c_str()));
}

TEST(GltfSkeleton, RotationKeysOfEveryComponentTypeGltfAllows) {
    // Normalised integers decode as glTF defines them: unsigned c / max; signed max(c / max, -1), so
    // the most negative value, one step beyond -1, is -1 too.
    const struct {
        const char* name;
        std::function<int(Document&, size_t)> add;
        Quaternion expected;
    } cases[] = {
        {"float",
         [](Document& d, size_t n) {
             return d.add(repeated<float>({0.1f, -0.2f, 0.3f, 0.9f}, n), FLOAT, "VEC4");
         },
         {0.1f, -0.2f, 0.3f, 0.9f}},
        {"signed byte",
         [](Document& d, size_t n) {
             return d.add(repeated<int8_t>({-128, -127, 64, 127}, n), BYTE, "VEC4");
         },
         {-1.0f, -1.0f, 64 / 127.0f, 1.0f}},
        {"unsigned byte",
         [](Document& d, size_t n) {
             return d.add(repeated<uint8_t>({0, 51, 128, 255}, n), UBYTE, "VEC4");
         },
         {0.0f, 0.2f, 128 / 255.0f, 1.0f}},
        {"signed short",
         [](Document& d, size_t n) {
             return d.add(repeated<int16_t>({-32768, -32767, 16384, 32767}, n), SHORT, "VEC4");
         },
         {-1.0f, -1.0f, 16384 / 32767.0f, 1.0f}},
        {"unsigned short",
         [](Document& d, size_t n) {
             return d.add(repeated<uint16_t>({0, 13107, 32768, 65535}, n), USHORT, "VEC4");
         },
         {0.0f, 0.2f, 32768 / 65535.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SkinnedOptions o;
        o.kneeKeys = c.add;
        const Imported in(skinnedGlb("rotations", o));
        ASSERT_TRUE(in.ok) << c.name;
        ASSERT_EQ(in.keys.size(), 3u) << c.name;
        for (const Transform& key : in.keys[1]) {
            EXPECT_FLOAT_EQ(key.rotation.x, c.expected.x) << c.name;
            EXPECT_FLOAT_EQ(key.rotation.y, c.expected.y) << c.name;
            EXPECT_FLOAT_EQ(key.rotation.z, c.expected.z) << c.name;
            EXPECT_FLOAT_EQ(key.rotation.w, c.expected.w) << c.name;
        }
        // The other channels are read as before.
        expectVec3(in.keys[0][2].position, {0, 2, 0}, c.name);
    }
}

TEST(GltfSkeleton, CubicSplineKeysAreTheValuesBetweenTheirTangents) {
    // Per key: in-tangent, value, out-tangent. Tangents are (9, 9, 9, 9), which no key may show.
    SkinnedOptions o;
    o.kneeInterpolation = "CUBICSPLINE";
    o.kneeKeys = [](Document& d, size_t n) {
        std::vector<float> values;
        for (size_t i = 0; i < n; ++i)
            values.insert(values.end(), {9, 9, 9, 9, 0, 0, i % 2 ? h : 0.0f, i % 2 ? h : 1.0f, 9, 9, 9, 9});
        return d.add(values, FLOAT, "VEC4");
    };
    const Imported in(skinnedGlb("cubic", o));
    ASSERT_TRUE(in.ok);
    expectRotation(in.keys[1][0].rotation, {0, 0, 0, 1}, "knee key 0");
    expectRotation(in.keys[1][1].rotation, {0, 0, h, h}, "knee key 1");
    expectRotation(in.keys[1][2].rotation, {0, 0, 0, 1}, "knee key 2");
}

TEST(GltfSkeleton, MorphWeightKeysOfNormalisedTypesDoNotStopTheImport) {
    // glTF allows normalised integers for morph weights too; they are not imported, and the skin's
    // keys still are.
    SkinnedOptions o;
    o.byteWeightKeys = true;
    const Imported in(skinnedGlb("weights", o));
    ASSERT_TRUE(in.ok);
    expectVec3(in.keys[0][1].position, {0, 1.5f, 0}, "hip key");
    expectRotation(in.keys[1][1].rotation, {0, 0, h, h}, "knee key");
}
