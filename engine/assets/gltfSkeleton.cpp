#include "engine/assets/gltfSkeleton.h"

#include "engine/assets/gltfBinary.h"
#include "engine/assets/gltfNodes.h"

#include <cstdio>

namespace {

// More keys than this (joints x key times, 2^24 transforms of 40 bytes, 640 MiB) is taken for a
// damaged file rather than allocated.
constexpr size_t maxKeys = size_t(1) << 24;

constexpr Transform identityTransform{{0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}};

bool fail(const char* what)
{
    std::fprintf(stderr, "GLTF: %s\n", what);
    return false;
}

Transform nodeTransform(const gltf_node& node) { return {node.translation, node.scale, node.rotation}; }

// out = m x M(t).
void multiplyBy(float* m, const Transform& t)
{
    float part[16];
    t.toMatrix(part);
    mulMatSafe(m, part, m);
}

// The decomposition of M(a) x M(b).
Transform compose(const Transform& a, const Transform& b)
{
    float m[16];
    a.toMatrix(m);
    multiplyBy(m, b);
    Transform t;
    t.fromMatrix(m);
    return t;
}

// The matrix of b's inverse for unit scale: conjugate rotation, translation brought back through it,
// reciprocal scale.
void inverseForUnitScale(const Transform& b, float* m)
{
    const Quaternion q{-b.rotation.x, -b.rotation.y, -b.rotation.z, b.rotation.w};
    const vec3f moved = q.applyRotation(b.position);
    const Transform inverse{{-moved.x, -moved.y, -moved.z}, {1 / b.scale.x, 1 / b.scale.y, 1 / b.scale.z}, q};
    inverse.toMatrix(m);
}

bool readInverseBindMatrices(const gltf_asset& asset, const gltf_skin& skin, const char* binary, size_t binarySize,
                             Skeleton& skeleton)
{
    const size_t n = skin.joints.size();
    skeleton.jointCount = static_cast<int32_t>(n);
    skeleton.inverseBindMatrices.assign(16 * n, 0.0f);
    if (skin.inverseBindMatrices < 0) {
        // glTF's default: every joint bound at the origin.
        for (size_t j = 0; j < n; ++j) identity(&skeleton.inverseBindMatrices[16 * j]);
        return true;
    }
    const gltf_accessor& a = asset.accessors[skin.inverseBindMatrices];
    if (a.componentType != gltf_float || a.elementSize != 64 || !gltf_accessorFits(a, n, 64, binarySize))
        return fail("the inverse bind matrices are not float matrices, or lie outside the binary data");
    for (size_t j = 0; j < n; ++j)
        for (int e = 0; e < 16; ++e) skeleton.inverseBindMatrices[16 * j + e] = gltf_component<float>(gltf_element(a, j, binary), e);
    return true;
}

// parent[l] = j when joint j's node lists joint l's node as a child.
void findParents(const gltf_asset& asset, const gltf_skin& skin, Skeleton& skeleton)
{
    const size_t n = skin.joints.size();
    skeleton.parents.assign(n, -1);
    for (size_t j = 0; j < n; ++j)
        for (uint32_t child : asset.nodes[skin.joints[j]].children)
            for (size_t l = 0; l < n; ++l)
                if (l != j && skin.joints[l] == child) skeleton.parents[l] = static_cast<int32_t>(j);
}

// Root joints whose node hangs below other nodes: the rest pose takes in those nodes' transforms.
// W (the inverse of the common ancestor's world transform) and P (the world transform of the last
// such joint's parent) are handed back for the matrices and keys. False when no root joint moved.
bool moveRootJoints(const gltf_asset& asset, const gltf_skin& skin, const gltf_node* meshNode,
                    gltf_skeletonImport& out, float* w, Transform& p)
{
    const std::vector<gltf_node>& nodes = asset.nodes;
    const gltf_node* common = findClosestParent(meshNode, &nodes[skin.skeleton], nodes);
    identity(w); // stays so when no ancestor chain meets the common ancestor
    bool moved = false;
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        if (out.skeleton.parents[j] != -1) continue;
        const std::vector<unsigned> ancestors = gltf_ancestors(skin.joints[j], nodes);
        if (ancestors.empty()) continue;
        float f[16];
        identity(f);
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
            multiplyBy(f, nodeTransform(nodes[*it]));
            if (&nodes[*it] == common) {
                Transform b;
                b.fromMatrix(f);
                inverseForUnitScale(b, w);
            }
        }
        p.fromMatrix(f);
        multiplyBy(f, out.animation.restPose[j]);
        out.animation.restPose[j].fromMatrix(f);
        moved = true;
    }
    return moved;
}

// Key times of the first sampler of the animation, in seconds.
bool readKeyTimes(const gltf_asset& asset, const gltf_animation& animation, const char* binary, size_t binarySize,
                  std::vector<float>& times)
{
    const gltf_accessor& a = asset.accessors[animation.samplers[0].input];
    if (a.componentType != gltf_float || !gltf_accessorFits(a, a.count, 4, binarySize))
        return fail("the key times are not floats, or lie outside the binary data");
    times.resize(a.count);
    for (size_t i = 0; i < times.size(); ++i) times[i] = gltf_component<float>(gltf_element(a, i, binary), 0);
    return true;
}

bool readChannel(const gltf_asset& asset, const gltf_skin& skin, const gltf_animation& animation,
                 const gltf_animation_channel& channel, const char* binary, size_t binarySize, gltf_skeletonImport& out)
{
    size_t joint = 0;
    while (joint < skin.joints.size() && int64_t(skin.joints[joint]) != channel.node) ++joint;
    if (joint == skin.joints.size()) return true; // not a joint: nothing to animate
    const int components = channel.path == gltf_pathRotation ? 4 : 3;
    if (channel.path != gltf_pathTranslation && channel.path != gltf_pathRotation && channel.path != gltf_pathScale)
        return true; // morph weights and extension paths are not imported
    std::vector<Transform>& keys = out.keys[joint];
    const gltf_accessor& o = asset.accessors[animation.samplers[channel.sampler].output];
    if (o.componentType != gltf_float || !gltf_accessorFits(o, keys.size(), 4 * components, binarySize))
        return fail("key values are not floats, fewer than the key times, or outside the binary data");
    for (size_t i = 0; i < keys.size(); ++i) {
        const char* e = gltf_element(o, i, binary);
        float* target = channel.path == gltf_pathTranslation ? &keys[i].position.x
                        : channel.path == gltf_pathRotation  ? &keys[i].rotation.x
                                                             : &keys[i].scale.x;
        for (int c = 0; c < components; ++c) target[c] = gltf_component<float>(e, c);
    }
    return true;
}

} // namespace

bool gltf_importSkeleton(const gltf_asset& asset, const gltf_node* meshNode, const char* binary, size_t binarySize,
                         gltf_skeletonImport& out)
{
    const gltf_skin& skin = asset.skins[0];
    const size_t n = skin.joints.size();
    if (!readInverseBindMatrices(asset, skin, binary, binarySize, out.skeleton)) return false;
    out.animation.speed = 1.0f;
    out.animation.loop = 1;
    findParents(asset, skin, out.skeleton);
    if (out.animation.restPose.size() < n) out.animation.restPose.resize(n);
    for (size_t j = 0; j < n; ++j) out.animation.restPose[j] = nodeTransform(asset.nodes[skin.joints[j]]);

    float w[16];
    Transform parentOfRoot = identityTransform;
    const bool moved = moveRootJoints(asset, skin, meshNode, out, w, parentOfRoot);
    if (moved)
        for (size_t k = 0; k < n; ++k) mulMatSafe(&out.skeleton.inverseBindMatrices[16 * k], w, &out.skeleton.inverseBindMatrices[16 * k]);

    if (asset.animations.empty()) return true;
    const gltf_animation& animation = asset.animations[0];
    if (animation.samplers.empty()) return fail("the first animation has no samplers");
    std::vector<float> times;
    if (!readKeyTimes(asset, animation, binary, binarySize, times)) return false;
    if (n * times.size() > maxKeys) return fail("too many keys");
    if (out.keys.size() < n) out.keys.resize(n);
    for (size_t k = 0; k < n; ++k) out.keys[k].resize(times.size(), identityTransform);

    for (const gltf_animation_channel& channel : animation.channels)
        if (!readChannel(asset, skin, animation, channel, binary, binarySize, out)) return false;

    if (times.size() >= 2 && times[1] > times[0]) out.frameRate = 1.0f / (times[1] - times[0]);
    if (moved)
        for (size_t j = 0; j < n; ++j)
            if (out.skeleton.parents[j] == -1)
                for (Transform& key : out.keys[j]) key = compose(parentOfRoot, key);
    return true;
}
