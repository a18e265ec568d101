// A document whose nodes form one chain 100,000 deep: the importers walk it from the bottom (the
// mesh's placement, the skin's root joint, a channel per joint) and must come back with the right
// placement. How long that takes is measured by bench_game's gltf/chain row, not here: walks that
// rescan every node at each step take tens of seconds on this chain, linear ones a fraction of one.
#include "engine/assets/MeshBuilder.h"
#include "engine/assets/SkeletalAnimation.h"
#include "engine/assets/Skeleton.h"

#include "GltfFixture.h"

#include <gtest/gtest.h>

using namespace gltffixture;

namespace {

constexpr int chainLength = 100000;
constexpr int firstJoint = 50000; // the skin covers the lower half of the chain

// Node k is (0, 1, 0) from node k - 1 and lists node k + 1 as its child; the last node carries a
// triangle. Every joint has a channel moving it by (0, 1, 0) at both key times.
std::string chainGlb() {
    Document d;
    const int position = d.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, FLOAT, "VEC3");
    const int indices = d.add<uint16_t>({0, 1, 2, 0}, USHORT, "SCALAR", 0, 3);
    const int times = d.add<float>({0, 0.5f}, FLOAT, "SCALAR");
    const int moves = d.add<float>({0, 1, 0, 0, 1, 0}, FLOAT, "VEC3");
    std::string nodes, joints, channels;
    for (int k = 0; k < chainLength; ++k) {
        nodes += k ? ", " : "";
        nodes += k + 1 < chainLength ? R"({"translation": [0, 1, 0], "children": [)" + std::to_string(k + 1) + "]}"
                                     : R"({"translation": [0, 1, 0], "mesh": 0})";
        if (k < firstJoint)
            continue;
        joints += (k > firstJoint ? ", " : "") + std::to_string(k);
        channels += (k > firstJoint ? ", " : "") + std::string(R"({"sampler": 0, "target": {"node": )") +
                    std::to_string(k) + R"(, "path": "translation"}})";
    }
    const std::string rest = R"("meshes": [{"primitives": [{"attributes": {"POSITION": )" + std::to_string(position) +
                             R"(}, "indices": )" + std::to_string(indices) + R"(}]}], "nodes": [)" + nodes +
                             R"(], "skins": [{"joints": [)" + joints +
                             R"(]}], "animations": [{"samplers": [{"input": )" + std::to_string(times) +
                             R"(, "output": )" + std::to_string(moves) + R"(}], "channels": [)" + channels + "]}]";
    return d.writeGlb("chain", rest);
}

} // namespace

TEST(GltfChain, AHundredThousandNodeChainLoads) {
    MeshBuilder mesh;
    mesh.layout = Mesh::PositionUvColorNormalSkin;
    Skeleton skeleton;
    SkeletalAnimation animation;
    std::vector<std::vector<Transform>> keys;
    float frameRate = 0;
    ASSERT_TRUE(mesh.loadGLB(chainGlb().c_str(), &skeleton, &animation, &keys, &frameRate));

    // The mesh sits below all 100,000 translations.
    ASSERT_EQ(mesh.getVertexCount(), 3u);
    EXPECT_EQ(mesh.getVertex(0)[1], 100000.0f);
    EXPECT_EQ(mesh.getVertex(2)[1], 100001.0f);

    // Joint j's parent is joint j - 1; the root joint (node 50,000) takes in the 50,000 nodes above it.
    const int joints = chainLength - firstJoint;
    ASSERT_EQ(skeleton.jointCount, joints);
    EXPECT_EQ(skeleton.parents[0], -1);
    EXPECT_EQ(skeleton.parents[1], 0);
    EXPECT_EQ(skeleton.parents[joints - 1], joints - 2);
    EXPECT_EQ(animation.restPose[0].position.y, 50001.0f);
    EXPECT_EQ(animation.restPose[joints - 1].position.y, 1.0f);
    // The common ancestor of mesh and skeleton is the chain's root, at (0, 1, 0): the inverse bind
    // matrices (identity in the file) take its inverse.
    EXPECT_EQ(skeleton.inverseBindMatrices[13], -1.0f);
    EXPECT_EQ(skeleton.inverseBindMatrices[16 * (joints - 1) + 13], -1.0f);

    // Every joint has its channel; the root joint's keys take in the nodes above it.
    ASSERT_EQ(keys.size(), size_t(joints));
    EXPECT_EQ(keys[0][1].position.y, 50001.0f);
    EXPECT_EQ(keys[1][1].position.y, 1.0f);
    EXPECT_EQ(keys[joints - 1][0].position.y, 1.0f);
    EXPECT_FLOAT_EQ(frameRate, 2.0f);
}
