#include "engine/assets/gltfSkeleton.h"

#include "engine/assets/gltfBinary.h"
#include "engine/assets/gltfNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// More keys than this (joints x key times, 2^24 transforms of 40 bytes, 640 MiB) is taken for a
// damaged file rather than allocated.
constexpr size_t maxKeys = size_t(1) << 24;

constexpr Transform identityTransform{{0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}};

bool fail(const char* what) {
    std::fprintf(stderr, "GLTF: %s\n", what);
    return false;
}

Transform nodeTransform(const gltf_node& node) { return {node.translation, node.scale, node.rotation}; }

// out = m x M(t).
void multiplyBy(float* m, const Transform& t) {
    float part[16];
    t.toMatrix(part);
    mulMatSafe(m, part, m);
}

// The decomposition of M(a) x M(b).
Transform compose(const Transform& a, const Transform& b) {
    float m[16];
    a.toMatrix(m);
    multiplyBy(m, b);
    Transform t;
    t.fromMatrix(m);
    return t;
}

// The matrix of b's inverse for unit scale: conjugate rotation, translation brought back through it,
// reciprocal scale.
void inverseForUnitScale(const Transform& b, float* m) {
    const Quaternion q{-b.rotation.x, -b.rotation.y, -b.rotation.z, b.rotation.w};
    const vec3f moved = q.applyRotation(b.position);
    const Transform inverse{{-moved.x, -moved.y, -moved.z}, {1 / b.scale.x, 1 / b.scale.y, 1 / b.scale.z}, q};
    inverse.toMatrix(m);
}

bool readInverseBindMatrices(const gltf_asset& asset, const gltf_skin& skin, const gltf_buffers& buffers,
                             Skeleton& skeleton) {
    const size_t n = skin.joints.size();
    skeleton.jointCount = static_cast<int32_t>(n);
    skeleton.inverseBindMatrices.assign(16 * n, 0.0f);
    if (skin.inverseBindMatrices < 0) {
        // glTF's default: every joint bound at the origin.
        for (size_t j = 0; j < n; ++j)
            identity(&skeleton.inverseBindMatrices[16 * j]);
        return true;
    }
    const gltf_accessor& a = asset.accessors[skin.inverseBindMatrices];
    if (a.componentType != gltf_float || a.elementSize != 64 || !gltf_accessorFits(a, n, 64, buffers))
        return fail("the inverse bind matrices are not float matrices, or lie outside their buffer");
    if (!gltf_floatsFinite(a, n, 16, buffers))
        return fail("an inverse bind matrix holds an infinite or NaN value");
    for (size_t j = 0; j < n; ++j)
        for (int e = 0; e < 16; ++e)
            skeleton.inverseBindMatrices[16 * j + e] = gltf_component<float>(gltf_element(a, j, buffers), e);
    return true;
}

// For every node, the first joint (lowest index) whose node it is, -1 when none; nextJoint[j] the
// next joint on the same node, so duplicated joints are all found without a search.
struct JointsOfNodes {
    std::vector<int32_t> first;
    std::vector<int32_t> next;

    JointsOfNodes(const gltf_skin& skin, size_t nodeCount) : first(nodeCount, -1), next(skin.joints.size(), -1) {
        for (size_t j = skin.joints.size(); j-- > 0;) {
            next[j] = first[skin.joints[j]];
            first[skin.joints[j]] = static_cast<int32_t>(j);
        }
    }
};

// parent[l] = j when joint j's node lists joint l's node as a child (a later j wins).
void findParents(const gltf_asset& asset, const gltf_skin& skin, const JointsOfNodes& jointsOf, Skeleton& skeleton) {
    const size_t n = skin.joints.size();
    skeleton.parents.assign(n, -1);
    for (size_t j = 0; j < n; ++j)
        for (uint32_t child : asset.nodes[skin.joints[j]].children)
            for (int32_t l = jointsOf.first[child]; l >= 0; l = jointsOf.next[l])
                if (size_t(l) != j)
                    skeleton.parents[l] = static_cast<int32_t>(j);
}

// World matrices M(root) x ... x M(node), each node's computed once from its parent's, and whether a
// given node lies above it; filled on demand so that only the ancestors of root joints cost anything.
struct WorldTable {
    const std::vector<gltf_node>& nodes;
    std::vector<int32_t> parents;
    const gltf_node* marked;          // the node `below` is about
    std::vector<float> matrices;      // 16 per node
    std::vector<unsigned char> done;  // per node
    std::vector<unsigned char> below; // per node: `marked` is one of its ancestors

    WorldTable(const std::vector<gltf_node>& all, const gltf_node* mark)
        : nodes(all), parents(gltf_parentTable(all)), marked(mark), matrices(16 * all.size()), done(all.size()),
          below(all.size()) {}

    const float* of(unsigned node) {
        // The nodes up to the first one already known, then computed from the root side down.
        std::vector<unsigned> path;
        for (unsigned n = node; !done[n] && path.size() < nodes.size();) {
            path.push_back(n);
            if (parents[n] < 0)
                break;
            n = static_cast<unsigned>(parents[n]);
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            float* m = &matrices[16 * size_t(*it)];
            const int32_t parent = parents[*it];
            if (parent >= 0 && done[parent]) {
                std::copy_n(&matrices[16 * size_t(parent)], 16, m);
                below[*it] = below[parent] || &nodes[parent] == marked;
            } else {
                identity(m);
            }
            multiplyBy(m, nodeTransform(nodes[*it]));
            done[*it] = 1;
        }
        return &matrices[16 * size_t(node)];
    }
};

// Root joints whose node hangs below other nodes: the rest pose takes in those nodes' transforms.
// W (the inverse of the common ancestor's world transform) and P (the world transform of the last
// such joint's parent) are handed back for the matrices and keys. False when no root joint moved.
bool moveRootJoints(const gltf_asset& asset, const gltf_skin& skin, const gltf_node* meshNode, gltf_skeletonImport& out,
                    float* w, Transform& p) {
    const std::vector<gltf_node>& nodes = asset.nodes;
    const gltf_node* common = findClosestParent(meshNode, &nodes[skin.skeleton], nodes);
    WorldTable world(nodes, common);
    identity(w); // stays so when no ancestor chain meets the common ancestor
    bool moved = false;
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        const int32_t parent = world.parents[skin.joints[j]];
        if (out.skeleton.parents[j] != -1 || parent < 0)
            continue;
        float f[16];
        std::copy_n(world.of(static_cast<unsigned>(parent)), 16, f);
        if (common && (&nodes[parent] == common || world.below[parent])) {
            Transform b;
            b.fromMatrix(world.of(gltf_nodeIndex(common, nodes)));
            inverseForUnitScale(b, w);
        }
        p.fromMatrix(f);
        multiplyBy(f, out.animation.restPose[j]);
        out.animation.restPose[j].fromMatrix(f);
        moved = true;
    }
    return moved;
}

// Key times of the first sampler of the animation, in seconds.
bool readKeyTimes(const gltf_asset& asset, const gltf_animation& animation, const gltf_buffers& buffers,
                  std::vector<float>& times) {
    const gltf_accessor& a = asset.accessors[animation.samplers[0].input];
    if (a.componentType != gltf_float || !gltf_accessorFits(a, a.count, 4, buffers))
        return fail("the key times are not floats, or lie outside their buffer");
    if (!gltf_floatsFinite(a, a.count, 1, buffers))
        return fail("a key time is infinite or NaN");
    times.resize(a.count);
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = gltf_component<float>(gltf_element(a, i, buffers), 0);
    return true;
}

// Key values glTF allows: floats for every path, and for rotations normalised signed or unsigned
// bytes and shorts too (morph weights may also be, but they are not imported).
bool outputTypeAllowed(gltf_animationPath path, gltf_type type) {
    if (type == gltf_float)
        return true;
    const bool normalised =
        type == gltf_byte || type == gltf_unsignedByte || type == gltf_short || type == gltf_unsignedShort;
    return normalised && path == gltf_pathRotation;
}

// Component c of a key value, normalised integers turned into -1..1 or 0..1 as glTF defines it: the
// signed types clamp at -1, since their most negative value lies one step beyond it.
float keyComponent(gltf_type type, const char* element, int c) {
    switch (type) {
    case gltf_byte: return std::max(gltf_component<int8_t>(element, c) / 127.0f, -1.0f);
    case gltf_unsignedByte: return gltf_component<uint8_t>(element, c) / 255.0f;
    case gltf_short: return std::max(gltf_component<int16_t>(element, c) / 32767.0f, -1.0f);
    case gltf_unsignedShort: return gltf_component<uint16_t>(element, c) / 65535.0f;
    default: return gltf_component<float>(element, c);
    }
}

bool readChannel(const gltf_asset& asset, const JointsOfNodes& jointsOf, const gltf_animation& animation,
                 const gltf_animation_channel& channel, const gltf_buffers& buffers,
                 std::vector<std::vector<Transform>>& allKeys) {
    if (channel.node < 0 || jointsOf.first[channel.node] < 0)
        return true; // not a joint: nothing to animate
    if (channel.path != gltf_pathTranslation && channel.path != gltf_pathRotation && channel.path != gltf_pathScale)
        return true; // morph weights and extension paths are not imported
    std::vector<Transform>& keys = allKeys[jointsOf.first[channel.node]];
    const int components = channel.path == gltf_pathRotation ? 4 : 3;
    const gltf_animation_sampler& sampler = animation.samplers[channel.sampler];
    const gltf_accessor& o = asset.accessors[sampler.output];
    const int width = components * gltf_componentSize(o.componentType);
    if (!outputTypeAllowed(channel.path, o.componentType) || o.elementSize != width)
        return fail("key values are not of a component type or element type glTF allows for their path");
    // A cubic spline stores an in-tangent, the value and an out-tangent per key: the value is the middle one.
    const size_t perKey = sampler.interpolation == gltf_cubicSpline ? 3 : 1;
    const size_t first = perKey == 3 ? 1 : 0;
    if (!gltf_accessorFits(o, perKey * keys.size(), size_t(width), buffers))
        return fail("key values are fewer than the key times, or lie outside their buffer");
    for (size_t i = 0; i < keys.size(); ++i) {
        const char* e = gltf_element(o, perKey * i + first, buffers);
        float* target = channel.path == gltf_pathTranslation ? &keys[i].position.x
                        : channel.path == gltf_pathRotation  ? &keys[i].rotation.x
                                                             : &keys[i].scale.x;
        for (int c = 0; c < components; ++c) {
            target[c] = keyComponent(o.componentType, e, c);
            if (!std::isfinite(target[c]))
                return fail("a key value is infinite or NaN");
        }
    }
    return true;
}

// The keys of the first animation into keys (sized to the key times) and its frame rate into
// frameRate; false, with a message, when the animation cannot be used.
bool readAnimation(const gltf_asset& asset, const JointsOfNodes& jointsOf, size_t jointCount,
                   const gltf_buffers& buffers, std::vector<std::vector<Transform>>& keys, float& frameRate) {
    const gltf_animation& animation = asset.animations[0];
    if (animation.samplers.empty())
        return fail("the first animation has no samplers");
    std::vector<float> times;
    if (!readKeyTimes(asset, animation, buffers, times))
        return false;
    if (jointCount * times.size() > maxKeys)
        return fail("too many keys");
    if (keys.size() < jointCount)
        keys.resize(jointCount);
    for (size_t k = 0; k < jointCount; ++k)
        keys[k].resize(times.size(), identityTransform);
    for (const gltf_animation_channel& channel : animation.channels)
        if (!readChannel(asset, jointsOf, animation, channel, buffers, keys))
            return false;
    if (times.size() >= 2 && times[1] > times[0])
        frameRate = 1.0f / (times[1] - times[0]);
    return true;
}

} // namespace

bool gltf_importSkeleton(const gltf_asset& asset, const gltf_node* meshNode, const gltf_buffers& buffers,
                         gltf_skeletonImport& out) {
    const gltf_skin& skin = asset.skins[0];
    const size_t n = skin.joints.size();
    if (!readInverseBindMatrices(asset, skin, buffers, out.skeleton))
        return false;
    out.animation.speed = 1.0f;
    out.animation.loop = 1;
    const JointsOfNodes jointsOf(skin, asset.nodes.size());
    findParents(asset, skin, jointsOf, out.skeleton);
    if (out.animation.restPose.size() < n)
        out.animation.restPose.resize(n);
    for (size_t j = 0; j < n; ++j)
        out.animation.restPose[j] = nodeTransform(asset.nodes[skin.joints[j]]);

    float w[16];
    Transform parentOfRoot = identityTransform;
    const bool moved = moveRootJoints(asset, skin, meshNode, out, w, parentOfRoot);
    if (moved)
        for (size_t k = 0; k < n; ++k)
            mulMatSafe(&out.skeleton.inverseBindMatrices[16 * k], w, &out.skeleton.inverseBindMatrices[16 * k]);

    if (asset.animations.empty())
        return true;
    // Read aside: an animation that cannot be used is left out, with the skeleton and mesh kept, and
    // the keys and frame rate stay as the caller had them, as for a file without animation.
    std::vector<std::vector<Transform>> keys = out.keys;
    float frameRate = out.frameRate;
    if (!readAnimation(asset, jointsOf, n, buffers, keys, frameRate)) {
        std::fprintf(stderr, "GLTF: the animation is skipped\n");
        return true;
    }
    if (moved)
        for (size_t j = 0; j < n; ++j)
            if (out.skeleton.parents[j] == -1)
                for (Transform& key : keys[j])
                    key = compose(parentOfRoot, key);
    out.keys = std::move(keys);
    out.frameRate = frameRate;
    return true;
}
