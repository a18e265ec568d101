/*
 * Checks the glTF JSON parser and the node helpers without touching files. Document text is
 * wrapped by doc(), parsed into a gltf_asset and compared field by field: first documents that are
 * accepted, with their defaults and values, then ones that must be refused without changing the
 * outputs, then ones where only an animation is dropped. The last tests call the parent, ancestor
 * and placement helpers, mostly on node lists built by hand. Tests share no state, so they can run
 * in any order.
 */
#include "engine/assets/gltf.h"
#include "engine/assets/gltfNodes.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <string>

namespace {

// Adds the asset member with a version, which the parser requires, so a test spells out just the
// part it is about. rest holds top-level members without the outer braces.
std::string doc(const std::string& rest) {
    return R"({"asset": {"version": "2.0"})" + (rest.empty() ? "" : ", " + rest) + "}";
}

gltf_asset parsed(const std::string& rest) {
    gltf_asset asset;
    // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions returning
    // void. After a failure the test goes on with whatever the asset holds, so tests check list
    // sizes before indexing where that matters.
    EXPECT_TRUE(parsegltfJSON(doc(rest).c_str(), nullptr, nullptr, &asset)) << rest;
    return asset;
}

void expectVec3(vec3f actual, vec3f expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectQuaternion(Quaternion actual, Quaternion expected, float tolerance = 1e-5f) {
    // q and -q are the same rotation.
    const float sign = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w < 0
                           ? -1.0f
                           : 1.0f;
    EXPECT_NEAR(sign * actual.x, expected.x, tolerance);
    EXPECT_NEAR(sign * actual.y, expected.y, tolerance);
    EXPECT_NEAR(sign * actual.z, expected.z, tolerance);
    EXPECT_NEAR(sign * actual.w, expected.w, tolerance);
}

} // namespace

TEST(GltfParse, MatrixNodeDecomposesIntoTranslationScaleAndRotation) {
    // glTF matrices are stored column by column, so the translation is in elements 12 to 14. In
    // the second matrix the first column is (0, 1, 0), which is where the x axis goes.
    const gltf_asset a = parsed(R"("nodes": [{"matrix": [2,0,0,0, 0,2,0,0, 0,0,2,0, 5,6,7,1]},
                                             {"matrix": [0,1,0,0, -1,0,0,0, 0,0,1,0, 0,0,0,1]}])");
    ASSERT_EQ(a.nodes.size(), 2u);
    expectVec3(a.nodes[0].translation, {5, 6, 7});
    expectVec3(a.nodes[0].scale, {2, 2, 2});
    expectQuaternion(a.nodes[0].rotation, {0, 0, 0, 1});
    // A quarter turn about z (x goes to y).
    const float h = std::sqrt(0.5f);
    expectQuaternion(a.nodes[1].rotation, {0, 0, h, h});
    expectVec3(a.nodes[1].scale, {1, 1, 1});
}

TEST(GltfParse, MissingKeysTakeTheirDefaults) {
    // Each record has only the keys it cannot do without, or none. The two accessors differ in
    // that the second has a view but is sparse.
    const gltf_asset a = parsed(R"(
        "buffers": [{"byteLength": 64}],
        "bufferViews": [{"buffer": 0, "byteLength": 64}],
        "accessors": [{"componentType": 5126, "count": 2, "type": "VEC3"},
                      {"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC3", "sparse": {}}],
        "nodes": [{}],
        "meshes": [{"primitives": [{"attributes": {}}]}],
        "skins": [{"joints": [0]}],
        "animations": [{"samplers": [{"input": 0, "output": 0}], "channels": [{"sampler": 0, "target": {"path": "scale"}}]}],
        "materials": [{}],
        "textures": [{}],
        "images": [{}],
        "samplers": [{}],
        "cameras": [{"type": "perspective"}])");
    const gltf_bufferView& view = a.bufferViews[0];
    EXPECT_EQ(view.byteOffset, 0);
    EXPECT_EQ(view.byteStride, 0);
    EXPECT_EQ(view.target, -1);

    const gltf_accessor& noView = a.accessors[0];
    // Without a view there is nothing to read, which is flagged and not treated as an error; the
    // size and stride are still worked out.
    EXPECT_TRUE(noView.noData);
    EXPECT_EQ(noView.bufferViewByteLength, 0);
    EXPECT_EQ(noView.target, -1);
    // Three floats of 4 bytes make 12, and with no stride given the elements are taken as tightly
    // packed.
    EXPECT_EQ(noView.elementSize, 12);
    EXPECT_EQ(noView.byteStride, 12);
    // There is one pair for each component even when the file gives no min or max, and the pairs
    // are zeroed.
    ASSERT_EQ(noView.minMax.size(), 3u);
    EXPECT_EQ(noView.minMax[0].min.u32, 0u);
    EXPECT_TRUE(a.accessors[1].noData); // sparse

    const gltf_node& node = a.nodes[0];
    expectVec3(node.translation, {0, 0, 0});
    expectVec3(node.scale, {1, 1, 1});
    expectQuaternion(node.rotation, {0, 0, 0, 1});
    EXPECT_EQ(node.mesh, -1);
    EXPECT_EQ(node.skin, -1);
    EXPECT_TRUE(node.name.empty());
    EXPECT_TRUE(node.children.empty());

    const gltf_primitive& p = a.meshes[0].primitives[0];
    for (int32_t index : {p.position, p.normal, p.tangent, p.texcoord0, p.texcoord1, p.color0, p.joints0, p.weights0,
                          p.indices, p.material, p.mode})
        EXPECT_EQ(index, -1);

    EXPECT_EQ(a.skins[0].inverseBindMatrices, -1);
    // An absent skeleton comes out as 0, which is also the only joint here, and not as the -1 used
    // for other absent references.
    EXPECT_EQ(a.skins[0].skeleton, 0);
    EXPECT_EQ(a.animations[0].samplers[0].interpolation, gltf_linear);
    // A channel whose target names no node is accepted and marked with -1, while one naming a node
    // out of range is refused in a later test.
    EXPECT_EQ(a.animations[0].channels[0].node, -1);
    EXPECT_EQ(a.animations[0].channels[0].path, gltf_pathScale);

    const gltf_material& m = a.materials[0];
    EXPECT_EQ(m.baseColorFactor.w, 1.0f);
    EXPECT_EQ(m.baseColorTexture.index, -1);
    EXPECT_EQ(m.metallicFactor, 1.0f);
    EXPECT_EQ(m.roughnessFactor, 1.0f);
    EXPECT_EQ(m.normalScale, 1.0f);
    EXPECT_EQ(m.occlusionStrength, 1.0f);
    EXPECT_EQ(m.emissiveFactor.x, 0.0f);
    EXPECT_EQ(m.alphaMode, gltf_alphaOpaque);
    EXPECT_EQ(m.alphaCutoff, 0.5f);
    EXPECT_FALSE(m.doubleSided);
    EXPECT_EQ(a.textures[0].sampler, -1);
    EXPECT_EQ(a.textures[0].source, -1);
    EXPECT_EQ(a.images[0].bufferView, -1);
    // An empty sampler gets concrete filter and wrap codes, not -1.
    EXPECT_EQ(a.samplers[0].minFilter, 9987);
    EXPECT_EQ(a.samplers[0].magFilter, 9729);
    EXPECT_EQ(a.samplers[0].wrapS, 10497);
    EXPECT_EQ(a.samplers[0].wrapT, 10497);
    EXPECT_EQ(a.cameras[0].type, gltf_perspective);
}

TEST(GltfParse, EveryRecordReadsItsValues) {
    // The values differ from the defaults checked in the test above, for example metallicFactor
    // 0.5 against 1 and skeleton 1 against 0, so a key left unread shows up.
    const gltf_asset a = parsed(R"(
        "buffers": [{"byteLength": 256}],
        "bufferViews": [{"buffer": 0, "byteLength": 200, "byteOffset": 8, "byteStride": 16, "target": 34962}],
        "accessors": [{"bufferView": 0, "byteOffset": 4, "componentType": 5121, "count": 5, "type": "VEC2"}],
        "nodes": [{"children": [1], "translation": [1, 2, 3], "rotation": [0, 1, 0, 0], "scale": [4, 5, 6],
                   "mesh": 0, "skin": 0, "name": "root", "weights": [0.5]}, {}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 0, "TANGENT": 0, "TEXCOORD_0": 0,
                    "TEXCOORD_1": 0, "COLOR_0": 0, "JOINTS_0": 0, "WEIGHTS_0": 0}, "indices": 0, "material": 0,
                    "mode": 4, "targets": [{"POSITION": 0, "NORMAL": 0}]}], "weights": [0.25, 0.75]}],
        "skins": [{"inverseBindMatrices": 0, "joints": [1, 0], "skeleton": 1}],
        "animations": [{"samplers": [{"input": 0, "output": 0, "interpolation": "STEP"},
                                     {"input": 0, "output": 0, "interpolation": "CUBICSPLINE"}],
                        "channels": [{"sampler": 1, "target": {"node": 1, "path": "rotation"}},
                                     {"sampler": 0, "target": {"node": 0, "path": "weights"}},
                                     {"sampler": 0, "target": {"node": 0, "path": "pointer"}}]}],
        "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0.1, 0.2, 0.3, 0.4],
                        "baseColorTexture": {"index": 0, "texCoord": 1}, "metallicFactor": 0.5, "roughnessFactor": 0.25,
                        "metallicRoughnessTexture": {"index": 0}},
                       "normalTexture": {"index": 0, "scale": 2}, "occlusionTexture": {"index": 0, "strength": 0.5},
                       "emissiveTexture": {"index": 0}, "emissiveFactor": [1, 0.5, 0],
                       "alphaMode": "MASK", "alphaCutoff": 0.3, "doubleSided": true}],
        "textures": [{"sampler": 0, "source": 0}],
        "images": [{"uri": "skin.png", "mimeType": "image/png", "bufferView": 0}],
        "samplers": [{"minFilter": 9728, "magFilter": 9728, "wrapS": 33071, "wrapT": 33648}],
        "cameras": [{"type": "perspective", "perspective": {"aspectRatio": 1.5, "yfov": 0.8, "zfar": 100, "znear": 0.1}},
                    {"type": "orthographic", "orthographic": {"xmag": 2, "ymag": 3, "zfar": 50, "znear": 1}}])");
    const gltf_accessor& acc = a.accessors[0];
    // The view's range is copied into the accessor, so a reader needs just the accessor. The two
    // offsets stay separate: the view's 8 and the accessor's own 4 add up to byte 12 of the
    // buffer.
    EXPECT_EQ(acc.bufferViewByteOffset, 8);
    EXPECT_EQ(acc.bufferViewByteLength, 200);
    EXPECT_EQ(acc.byteStride, 16); // the view's, not the element size
    EXPECT_EQ(acc.target, 34962);
    EXPECT_EQ(acc.byteOffset, 4);
    // Two unsigned bytes; the stride of 16 leaves a gap after each element, so the two fields are
    // not interchangeable.
    EXPECT_EQ(acc.elementSize, 2);
    EXPECT_EQ(acc.count, 5);
    EXPECT_FALSE(acc.noData);

    const gltf_node& n = a.nodes[0];
    EXPECT_EQ(n.children, (std::vector<uint32_t>{1}));
    expectVec3(n.translation, {1, 2, 3});
    expectQuaternion(n.rotation, {0, 1, 0, 0});
    expectVec3(n.scale, {4, 5, 6});
    EXPECT_EQ(n.mesh, 0);
    EXPECT_EQ(n.skin, 0);
    EXPECT_EQ(n.name, "root");
    EXPECT_EQ(n.weights, (std::vector<float>{0.5f}));

    const gltf_primitive& p = a.meshes[0].primitives[0];
    for (int32_t index : {p.position, p.normal, p.tangent, p.texcoord0, p.texcoord1, p.color0, p.joints0, p.weights0,
                          p.indices, p.material})
        EXPECT_EQ(index, 0);
    EXPECT_EQ(p.mode, 4);
    ASSERT_EQ(p.targets.size(), 1u);
    EXPECT_EQ(p.targets[0].normal, 0);
    // The target lists POSITION and NORMAL only, so its tangent keeps the value for an absent
    // attribute.
    EXPECT_EQ(p.targets[0].tangent, -1);
    EXPECT_EQ(a.meshes[0].weights, (std::vector<float>{0.25f, 0.75f}));

    // The order must be kept as given and not sorted, because the joint numbers stored in vertices
    // are positions in this list.
    EXPECT_EQ(a.skins[0].joints, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(a.skins[0].skeleton, 1);
    EXPECT_EQ(a.skins[0].inverseBindMatrices, 0);

    const gltf_animation& anim = a.animations[0];
    EXPECT_EQ(anim.samplers[0].interpolation, gltf_step);
    EXPECT_EQ(anim.samplers[1].interpolation, gltf_cubicSpline);
    EXPECT_EQ(anim.channels[0].sampler, 1);
    EXPECT_EQ(anim.channels[0].node, 1);
    EXPECT_EQ(anim.channels[0].path, gltf_pathRotation);
    EXPECT_EQ(anim.channels[1].path, gltf_pathWeights);
    // A path that is text but not a known one is kept as unknown and the animation stays. A
    // channel with no path at all counts as faulty in a later test.
    EXPECT_EQ(anim.channels[2].path, gltf_pathUnknown);

    const gltf_material& m = a.materials[0];
    EXPECT_FLOAT_EQ(m.baseColorFactor.z, 0.3f);
    EXPECT_EQ(m.baseColorTexture.texCoord, 1);
    EXPECT_EQ(m.metallicRoughnessTexture.index, 0);
    EXPECT_FLOAT_EQ(m.metallicFactor, 0.5f);
    EXPECT_FLOAT_EQ(m.roughnessFactor, 0.25f);
    EXPECT_FLOAT_EQ(m.normalScale, 2.0f);
    EXPECT_FLOAT_EQ(m.occlusionStrength, 0.5f);
    EXPECT_EQ(m.emissiveTexture.index, 0);
    EXPECT_FLOAT_EQ(m.emissiveFactor.y, 0.5f);
    EXPECT_EQ(m.alphaMode, gltf_alphaMask);
    EXPECT_FLOAT_EQ(m.alphaCutoff, 0.3f);
    EXPECT_TRUE(m.doubleSided);

    EXPECT_EQ(a.textures[0].source, 0);
    EXPECT_EQ(a.images[0].uri, "skin.png");
    EXPECT_EQ(a.images[0].mimeType, "image/png");
    EXPECT_EQ(a.samplers[0].wrapT, 33648);
    EXPECT_FLOAT_EQ(a.cameras[0].aspectRatio, 1.5f);
    EXPECT_FLOAT_EQ(a.cameras[0].yfov, 0.8f);
    EXPECT_FLOAT_EQ(a.cameras[0].znear, 0.1f);
    EXPECT_EQ(a.cameras[1].type, gltf_orthographic);
    // The second camera's numbers come from its "orthographic" object; the first one's come from
    // "perspective".
    EXPECT_FLOAT_EQ(a.cameras[1].xmag, 2.0f);
    EXPECT_FLOAT_EQ(a.cameras[1].ymag, 3.0f);
    EXPECT_FLOAT_EQ(a.cameras[1].zfar, 50.0f);
}

TEST(GltfParse, ElementSizeFollowsComponentTypeAndType) {
    const struct {
        int componentType;
        const char* type;
        int elementSize;
    } cases[] = {
        {5120, "SCALAR", 1}, {5121, "VEC2", 2},  {5122, "VEC3", 6}, {5123, "VEC4", 8}, {5125, "MAT2", 16},
        {5126, "MAT3", 36},  {5126, "MAT4", 64}, {5124, "VEC3", 0}, {5126, "vec3", 0}, {5126, "VEC5", 0},
    };
    for (const auto& c : cases) {
        const gltf_asset a = parsed(R"("accessors": [{"componentType": )" + std::to_string(c.componentType) +
                                    R"(, "count": 1, "type": ")" + c.type + "\"}]");
        ASSERT_EQ(a.accessors.size(), 1u);
        EXPECT_EQ(a.accessors[0].elementSize, c.elementSize) << c.componentType << " " << c.type;
        // With no view the stride falls back to the element size, so it is 0 too for the unknown
        // types; code that divides by it has to check first.
        EXPECT_EQ(a.accessors[0].byteStride, c.elementSize);
    }
}

TEST(GltfParse, MinMaxStoredInTheComponentType) {
    rapidjson::Document accessor;
    // The numbers lie outside some of the types on purpose of clamping: -300 is below a signed
    // byte, 70000 above an unsigned short and 1e40 above an unsigned int.
    accessor.Parse(R"({"min": [-300, 0.5, -1], "max": [300, 70000, 1e40]})");
    const struct {
        gltf_type type;
        unsigned component;
        // Values are clamped to the type's range and fractions are cut off. -300 becomes -128 in a
        // signed byte, stored as 128 when seen unsigned; in a short it fits and is stored as 65536
        // - 300 = 65236. For an unsigned short 0.5 becomes 0 and 70000 becomes 65535.
        uint32_t min, max; // raw 32-bit slot contents
    } cases[] = {
        {gltf_byte, 0, uint8_t(-128), 127}, {gltf_unsignedByte, 0, 0, 255},  {gltf_short, 0, uint16_t(-300), 300},
        {gltf_unsignedShort, 1, 0, 65535},  {gltf_unsignedInt, 1, 0, 70000}, {gltf_unsignedInt, 2, 0, 4294967295u},
    };
    for (const auto& c : cases) {
        gltf_minMaxPair pair;
        // The slots start with a pattern, so a value that was never written does not pass for a
        // result.
        pair.min.u32 = pair.max.u32 = 0xDEADBEEF;
        assignMinMax(pair, c.type, c.component, accessor);
        // Just the bytes that belong to the type are compared: the mask is 255 for one byte and
        // 65535 for two. Four bytes are handled apart because shifting a 32-bit value by 32 is
        // undefined.
        const uint32_t width =
            gltf_componentSize(c.type) == 4 ? 0xFFFFFFFFu : (1u << (8 * gltf_componentSize(c.type))) - 1;
        EXPECT_EQ(pair.min.u32 & width, c.min) << c.type;
        EXPECT_EQ(pair.max.u32 & width, c.max) << c.type;
    }
    gltf_minMaxPair f;
    assignMinMax(f, gltf_float, 1, accessor);
    EXPECT_EQ(f.min.f32, 0.5f);
    EXPECT_EQ(f.max.f32, 70000.0f);
    assignMinMax(f, gltf_float, 2, accessor);
    // Floats are not clamped: 1e40 is beyond their range and becomes infinity.
    EXPECT_TRUE(std::isinf(f.max.f32));

    // Missing "max", a component beyond the arrays, an unknown type: both 0.
    rapidjson::Document onlyMin;
    onlyMin.Parse(R"({"min": [5]})");
    // The name doc hides the helper function of the same name inside this loop.
    for (auto [doc, component, type] : {std::tuple{&onlyMin, 0u, gltf_float}, std::tuple{&accessor, 3u, gltf_float},
                                        std::tuple{&accessor, 0u, gltf_type(5124)}}) {
        gltf_minMaxPair pair;
        pair.min.u32 = pair.max.u32 = 7;
        assignMinMax(pair, type, component, *doc);
        // min is 0 as well in the first case, although the file gives 5: the pair is filled only
        // when both arrays have the component. The starting value of 7 shows that the zeros are
        // really written.
        EXPECT_EQ(pair.min.u32, 0u);
        EXPECT_EQ(pair.max.u32, 0u);
    }
}

TEST(GltfParse, OnlyASingleBufferNamesItsFile) {
    std::string uri = "unchanged";
    int length = -1;
    gltf_asset a;
    ASSERT_TRUE(parsegltfJSON(doc(R"("buffers": [{"byteLength": 12, "uri": "a.bin"}])").c_str(), &uri, &length, &a));
    EXPECT_EQ(uri, "a.bin");
    EXPECT_EQ(length, 12);

    uri = "unchanged";
    // The output is cleared when the buffer names no file, so a caller's earlier uri cannot be
    // mistaken for this document's.
    ASSERT_TRUE(parsegltfJSON(doc(R"("buffers": [{"byteLength": 12}])").c_str(), &uri, &length, &a));
    EXPECT_EQ(uri, "");
    uri = "unchanged";
    length = -1;
    // With two buffers neither is chosen: the uri is emptied and the length set to 0, not taken
    // from the first.
    ASSERT_TRUE(
        parsegltfJSON(doc(R"("buffers": [{"byteLength": 1, "uri": "a"}, {"byteLength": 2, "uri": "b"}])").c_str(), &uri,
                      &length, &a));
    EXPECT_EQ(uri, "");
    EXPECT_EQ(length, 0);
}

TEST(GltfParse, ParsingStopsAfterTheFirstValue) {
    gltf_asset a;
    // Reading ends with the closing brace of the top-level object, so what follows need not be
    // valid JSON.
    EXPECT_TRUE(parsegltfJSON((doc(R"("nodes": [{}])") + "   trailing bytes {").c_str(), nullptr, nullptr, &a));
    EXPECT_EQ(a.nodes.size(), 1u);
    // A version of "1.0" is accepted, while "3.0" is among the refused documents below.
    EXPECT_TRUE(parsegltfJSON(R"({"asset": {"version": "1.0"}})", nullptr, nullptr, &a));
}

TEST(GltfParse, BadDocumentsAreRejectedAndLeaveTheAssetAlone) {
    // One valid accessor for the cases that refer past it: with a single entry, index 1 is the
    // first one out of range.
    const std::string accessor = R"("accessors": [{"componentType": 5126, "count": 1, "type": "VEC3"}])";
    // Index cases use the smallest bad value, such as child 1 in a list of one node. The cycle
    // cases include one that hangs below a proper root, which a check for the mere existence of a
    // root would let through. 4294967296 is 2 to the 32nd and would wrap to 0 if cut to 32 bits.
    const struct {
        const char* name;
        std::string json;
    } cases[] = {
        {"not JSON", "glTF"},
        {"empty", ""},
        {"array at the top", "[]"},
        {"no asset", R"({"nodes": []})"},
        {"asset without version", R"({"asset": {}})"},
        {"version as a number", R"({"asset": {"version": 2}})"},
        {"version 3", R"({"asset": {"version": "3.0"}})"},
        {"nodes not a list", doc(R"("nodes": {})")},
        {"node not an object", doc(R"("nodes": [1])")},
        {"child beyond the nodes", doc(R"("nodes": [{"children": [1]}])")},
        {"negative child", doc(R"("nodes": [{"children": [-1]}, {}])")},
        {"node its own child", doc(R"("nodes": [{"children": [0]}])")},
        {"two-node cycle", doc(R"("nodes": [{"children": [1]}, {"children": [0]}])")},
        {"cycle below a root", doc(R"("nodes": [{"children": [1]}, {"children": [2]}, {"children": [1]}])")},
        {"mesh beyond the meshes", doc(R"("nodes": [{"mesh": 0}])")},
        {"skin beyond the skins", doc(R"("nodes": [{"skin": 2}])")},
        {"translation of two numbers", doc(R"("nodes": [{"translation": [1, 2]}])")},
        {"rotation as text", doc(R"("nodes": [{"rotation": ["0", 0, 0, 1]}])")},
        {"matrix of 15 numbers", doc(R"("nodes": [{"matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0]}])")},
        {"name not text", doc(R"("nodes": [{"name": 5}])")},
        {"view without buffer", doc(R"("buffers": [{"byteLength": 4}], "bufferViews": [{"byteLength": 4}])")},
        {"view on a missing buffer",
         doc(R"("buffers": [{"byteLength": 4}], "bufferViews": [{"buffer": 1, "byteLength": 4}])")},
        {"view without byteLength", doc(R"("buffers": [{"byteLength": 4}], "bufferViews": [{"buffer": 0}])")},
        {"negative view offset",
         doc(R"("buffers": [{"byteLength": 4}], "bufferViews": [{"buffer": 0, "byteLength": 4, "byteOffset": -4}])")},
        {"buffer without byteLength", doc(R"("buffers": [{"uri": "a.bin"}])")},
        {"accessor without count", doc(R"("accessors": [{"componentType": 5126, "type": "VEC3"}])")},
        {"accessor with a count beyond 32 bits",
         doc(R"("accessors": [{"componentType": 5126, "count": 4294967296, "type": "VEC3"}])")},
        {"accessor without componentType", doc(R"("accessors": [{"count": 1, "type": "VEC3"}])")},
        {"accessor without type", doc(R"("accessors": [{"componentType": 5126, "count": 1}])")},
        {"accessor on a missing view",
         doc(R"("accessors": [{"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3"}])")},
        {"min not a list",
         doc(R"("accessors": [{"componentType": 5126, "count": 1, "type": "SCALAR", "min": 0, "max": [1]}])")},
        {"mesh without primitives' attributes", doc(R"("meshes": [{"primitives": [{}]}])")},
        {"attribute beyond the accessors",
         doc(accessor + R"(, "meshes": [{"primitives": [{"attributes": {"POSITION": 1}}]}])")},
        {"indices beyond the accessors",
         doc(accessor + R"(, "meshes": [{"primitives": [{"attributes": {}, "indices": 1}]}])")},
        {"material beyond the materials", doc(R"("meshes": [{"primitives": [{"attributes": {}, "material": 0}]}])")},
        {"target not an object", doc(R"("meshes": [{"primitives": [{"attributes": {}, "targets": [3]}]}])")},
        {"skin without joints", doc(R"("nodes": [{}], "skins": [{}])")},
        {"skin with no joint", doc(R"("nodes": [{}], "skins": [{"joints": []}])")},
        {"joint beyond the nodes", doc(R"("nodes": [{}], "skins": [{"joints": [1]}])")},
        {"skeleton beyond the nodes", doc(R"("nodes": [{}], "skins": [{"joints": [0], "skeleton": 1}])")},
        {"matrices beyond the accessors",
         doc(R"("nodes": [{}], "skins": [{"joints": [0], "inverseBindMatrices": 0}])")},
        {"texture source beyond the images", doc(R"("textures": [{"source": 0}])")},
        {"material texture beyond the textures", doc(R"("materials": [{"normalTexture": {"index": 0}}])")},
        {"unknown alpha mode", doc(R"("materials": [{"alphaMode": "CLIP"}])")},
        {"camera without type", doc(R"("cameras": [{"perspective": {"yfov": 1, "znear": 0.1}}])")},
        {"unknown camera type", doc(R"("cameras": [{"type": "fisheye"}])")},
        {"nested a million deep", std::string(1000000, '{')},
    };
    for (const auto& c : cases) {
        gltf_asset a;
        a.nodes.resize(1);
        // The outputs are filled beforehand, so the checks after the call can tell that a refused
        // document changed none of them, even when the bad part comes after parts that parse well.
        a.nodes[0].name = "kept";
        std::string uri = "kept";
        int length = 7;
        EXPECT_FALSE(parsegltfJSON(c.json.c_str(), &uri, &length, &a)) << c.name;
        ASSERT_EQ(a.nodes.size(), 1u) << c.name;
        EXPECT_EQ(a.nodes[0].name, "kept") << c.name;
        EXPECT_EQ(uri, "kept") << c.name;
        EXPECT_EQ(length, 7) << c.name;
    }
    gltf_asset a;
    EXPECT_FALSE(parsegltfJSON(nullptr, nullptr, nullptr, &a));
    EXPECT_FALSE(parsegltfJSON("{}", nullptr, nullptr, nullptr));
}

TEST(GltfParse, AFaultyAnimationIsEmptiedAndTheRestKept) {
    // Animation 1 is sound; animation 0 carries the fault, the rest of the document is sound.
    const std::string accessor = R"("accessors": [{"componentType": 5126, "count": 1, "type": "VEC3"}])";
    // Used as the second animation, to show that dropping the first does not affect the ones after
    // it.
    const std::string sound =
        R"({"samplers": [{"input": 0, "output": 0}], "channels": [{"sampler": 0, "target": {"node": 0, "path": "scale"}}]})";
    const struct {
        const char* name;
        std::string animation;
    } cases[] = {
        {"sampler without input", R"({"samplers": [{"output": 0}], "channels": []})"},
        {"sampler without output", R"({"samplers": [{"input": 0}], "channels": []})"},
        {"negative sampler input", R"({"samplers": [{"input": -1, "output": 0}]})"},
        {"sampler input beyond the accessors", R"({"samplers": [{"input": 1, "output": 0}]})"},
        {"unknown interpolation", R"({"samplers": [{"input": 0, "output": 0, "interpolation": "SMOOTH"}]})"},
        {"channel without sampler", R"({"samplers": [], "channels": [{"target": {"node": 0, "path": "scale"}}]})"},
        {"channel sampler beyond the samplers",
         R"({"samplers": [{"input": 0, "output": 0}], "channels": [{"sampler": 1, "target": {"node": 0, "path": "scale"}}]})"},
        {"channel node beyond the nodes",
         R"({"samplers": [{"input": 0, "output": 0}], "channels": [{"sampler": 0, "target": {"node": 1, "path": "scale"}}]})"},
        {"channel without target", R"({"samplers": [{"input": 0, "output": 0}], "channels": [{"sampler": 0}]})"},
        {"channel without path",
         R"({"samplers": [{"input": 0, "output": 0}], "channels": [{"sampler": 0, "target": {"node": 0}}]})"},
        {"samplers not a list", R"({"samplers": {}, "channels": []})"},
        {"not an object", "[]"},
    };
    for (const auto& c : cases) {
        gltf_asset a;
        ::testing::internal::CaptureStderr();
        // The faulty animation comes first and refers to a document with one node and one
        // accessor, so index 1 is out of range for both. The mesh is an empty object, which is
        // accepted.
        const bool ok = parsegltfJSON(
            doc(accessor + R"(, "meshes": [{}], "nodes": [{"mesh": 0, "name": "kept"}], "animations": [)" +
                c.animation + ", " + sound + "]")
                .c_str(),
            nullptr, nullptr, &a);
        // The capture has to end before any ASSERT can leave the test, because gtest allows only
        // one stderr capture at a time. The text is also needed for the check below.
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << c.name;
        // The call succeeds, so this message is the only sign of the loss, and it has to name the
        // animation by its index.
        EXPECT_NE(said.find("animation 0"), std::string::npos) << c.name << ": " << said;
        ASSERT_EQ(a.nodes.size(), 1u) << c.name;
        EXPECT_EQ(a.nodes[0].name, "kept") << c.name;
        EXPECT_EQ(a.meshes.size(), 1u) << c.name;
        // The faulty animation stays in the list as an empty entry, so the index of the sound one
        // is still 1.
        ASSERT_EQ(a.animations.size(), 2u) << c.name;
        EXPECT_TRUE(a.animations[0].samplers.empty()) << c.name;
        EXPECT_TRUE(a.animations[0].channels.empty()) << c.name;
        ASSERT_EQ(a.animations[1].channels.size(), 1u) << c.name;
        EXPECT_EQ(a.animations[1].channels[0].path, gltf_pathScale) << c.name;
    }
    gltf_asset a;
    // An animations member that is not a list is dropped as a whole and the document still loads,
    // unlike a nodes member of the wrong kind, which is refused.
    EXPECT_TRUE(parsegltfJSON(doc(R"("nodes": [{}], "animations": 5)").c_str(), nullptr, nullptr, &a));
    EXPECT_EQ(a.nodes.size(), 1u);
    EXPECT_TRUE(a.animations.empty());
}

namespace {

// 0 -> {1, 2}, 1 -> {3}, 2 -> {3} (3 has two parents; the first one counts), 4 alone.
std::vector<gltf_node> smallTree() {
    // Only child lists are filled, since nodes store no parent; the helpers have to find parents
    // by searching these lists.
    std::vector<gltf_node> nodes(5);
    nodes[0].children = {1, 2};
    nodes[1].children = {3};
    nodes[2].children = {3};
    return nodes;
}

} // namespace

TEST(GltfNodes, ParentsAndDescendants) {
    const std::vector<gltf_node> nodes = smallTree();
    // 99 is no valid index here, so it shows whether the helper wrote the parent. One check after
    // the two failing calls below covers both.
    unsigned parent = 99;
    EXPECT_TRUE(gltf_nodeIsChildOfAnyone(3, nodes, &parent));
    EXPECT_EQ(parent, 1u);
    EXPECT_TRUE(gltf_nodeIsChildOfAnyone(2, nodes, nullptr));
    parent = 99;
    EXPECT_FALSE(gltf_nodeIsChildOfAnyone(0, nodes, &parent));
    EXPECT_FALSE(gltf_nodeIsChildOfAnyone(4, nodes, &parent));
    EXPECT_EQ(parent, 99u);
    // Ancestors are listed from the nearest up to the root. Node 3 goes through node 1, its first
    // parent, so node 2 does not appear.
    EXPECT_EQ(gltf_ancestors(3, nodes), (std::vector<unsigned>{1, 0}));

    const struct {
        unsigned ancestor, descendant;
        bool expected;
    } cases[] = {{0, 3, true}, {0, 1, true}, {2, 3, true}, {3, 0, false}, {0, 0, false}, {1, 2, false}, {4, 3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(isParentOf(&nodes[c.ancestor], &nodes[c.descendant], nodes), c.expected)
            << c.ancestor << "-" << c.descendant;
    EXPECT_FALSE(isParentOf(nullptr, &nodes[0], nodes));
}

TEST(GltfNodes, ClosestCommonParent) {
    const std::vector<gltf_node> nodes = smallTree();
    const struct {
        unsigned a, b;
        int expected; // -1: none
    } cases[] = {
        {3, 2, 2},  // b is an ancestor of a
        {1, 3, 1},  // a is an ancestor of b
        {1, 2, 0},  // siblings: their parent
        {3, 3, 1},  // a node and itself: its parent
        {4, 3, -1}, // no common ancestor
        {0, 0, -1}, // a root with itself
    };
    for (const auto& c : cases) {
        const gltf_node* found = findClosestParent(&nodes[c.a], &nodes[c.b], nodes);
        // The helper returns a pointer into the list it was given, so subtracting the start of the
        // list yields the node's index.
        const int index = found ? int(found - nodes.data()) : -1;
        EXPECT_EQ(index, c.expected) << c.a << "," << c.b;
    }
    EXPECT_EQ(findClosestParent(nullptr, &nodes[0], nodes), nullptr);
}

TEST(GltfNodes, HelpersEndOnCyclesTheyAreHanded) {
    // The parser rejects such trees; the helpers must still come back when given one directly.
    std::vector<gltf_node> nodes(3);
    nodes[0].children = {1};
    nodes[1].children = {2};
    nodes[2].children = {0};
    // The walk up from 0 passes 2 and 1 and then meets 0 itself, which is listed once before the
    // walk ends.
    EXPECT_EQ(gltf_ancestors(0, nodes).size(), 3u);
    EXPECT_TRUE(isParentOf(&nodes[0], &nodes[2], nodes));
    // The same question about node 0 and itself is false in the tree above; here the child links
    // do lead back to it.
    EXPECT_TRUE(isParentOf(&nodes[0], &nodes[0], nodes)); // round the cycle
    std::vector<gltf_node> other(2);
    // Node 0 is its own child and node 1 stands alone, so the search meets a cycle of length one
    // and still has to report that nothing is shared.
    other[0].children = {0};
    EXPECT_EQ(findClosestParent(&other[1], &other[0], other), nullptr);
}

TEST(GltfNodes, MeshNodePlacedByItsAncestors) {
    // Root: at (10, 0, 0), a quarter turn about z, scale 2; child: (1, 0, 0); mesh node: (0, 1, 0), scale 3.
    const float h = std::sqrt(0.5f);
    // The chain is 3, 0, 2, 1 from the root down, so list order says nothing about depth and the
    // parents must be looked up. Node 2 has no transform of its own and adds nothing.
    const gltf_asset a = parsed(R"("meshes": [{"primitives": []}], "nodes": [
        {"children": [2], "translation": [1, 0, 0]},
        {"translation": [0, 1, 0], "scale": [3, 3, 3], "mesh": 0},
        {"children": [1]},
        {"children": [0], "translation": [10, 0, 0], "rotation": [0, 0, )" +
                                std::to_string(h) + ", " + std::to_string(h) + R"(], "scale": [2, 2, 2]}])");
    // The starting values match none of the expected results, so the checks below can only pass if
    // the function wrote the transform.
    Transform out{{9, 9, 9}, {9, 9, 9}, {0, 0, 0, 1}};
    const gltf_node* node = nullptr;
    const gltf_mesh* mesh = findFirstNodeWithMesh(&a, &out, &node);
    // The result is compared by address: it points into the asset and not to a copy, so it is
    // usable only while the asset and its lists stay unchanged.
    ASSERT_EQ(mesh, &a.meshes[0]);
    EXPECT_EQ(node, &a.nodes[1]);
    // (10,0,0) + R(2 (1,0,0)) = (10,2,0); + R(2 (0,1,0)) = (8,2,0).
    expectVec3(out.position, {8, 2, 0}, 1e-4f);
    // Scales multiply down the chain: 2 * 1 * 1 * 3 = 6. The rotation below is the root's alone,
    // since no other node has one.
    expectVec3(out.scale, {6, 6, 6}, 1e-4f);
    expectQuaternion(out.rotation, {0, 0, h, h}, 1e-4f);

    // A root mesh node keeps its own transform; no mesh anywhere leaves the outputs alone.
    const gltf_asset root = parsed(R"("meshes": [{}], "nodes": [{"translation": [1, 2, 3], "mesh": 0}])");
    // The node output is optional; passing null still returns the mesh and fills the transform.
    ASSERT_NE(findFirstNodeWithMesh(&root, &out, nullptr), nullptr);
    expectVec3(out.position, {1, 2, 3});
    const gltf_asset none = parsed(R"("nodes": [{}])");
    node = nullptr;
    EXPECT_EQ(findFirstNodeWithMesh(&none, &out, &node), nullptr);
    EXPECT_EQ(node, nullptr);
    // Still the position from the previous call, which shows that a search without a result did
    // not write to it.
    expectVec3(out.position, {1, 2, 3});
}
