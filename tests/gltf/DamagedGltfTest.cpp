// Damaged glTF and GLB files: each must give false and leave the builder and every output exactly
// as they were, without reading outside the data (run under AddressSanitizer to see the latter).
// Damage confined to the animation is the exception: the animation is skipped, the rest imported.
#include "engine/assets/MeshBuilder.h"
#include "engine/assets/SkeletalAnimation.h"
#include "engine/assets/Skeleton.h"

#include "GltfFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

using namespace gltffixture;

namespace {

// A valid skinned triangle with one animation. Accessors: 0 positions, 1 indices, 2 normals,
// 3 uvs, 4 joints, 5 weights, 6 inverse bind matrices, 7 key times, 8 key translations.
struct Valid {
    // Views are appended to one binary in call order, and the tests address them by that number:
    // viewBytes[6] is the matrices, and byte 36 is where the indices begin, after nine floats of
    // positions.
    Document d;
    // The part of the JSON that Document does not generate from its views and accessors. It is
    // kept as text so that a test can damage one piece by exact spelling.
    std::string rest;
    Valid() {
        d.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, FLOAT, "VEC3");
        // Four values are stored but the accessor counts three. The fourth fills the view to 8
        // bytes, so the floats after it start at byte 44, still a multiple of four.
        d.add<uint16_t>({0, 1, 2, 0}, USHORT, "SCALAR", 0, 3);
        d.add<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}, FLOAT, "VEC3");
        d.add<float>({0, 0, 1, 0, 0, 1}, FLOAT, "VEC2");
        // Joint numbers index the skin's joint list, not the nodes: vertex 0 follows joint 0 (node
        // 1), vertices 1 and 2 follow joint 1 (node 2).
        d.add<uint8_t>({0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, UBYTE, "VEC4");
        d.add<float>({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, FLOAT, "VEC4");
        // Column-major, so elements 12 to 14 of each matrix are its translation. The first matrix
        // is the identity; the second moves by -1 in y, undoing the rest translation of node 2.
        d.add<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                     FLOAT, "MAT4");
        // Two keys half a second apart, which is what gives the frame rate of 2 that
        // ValidFixtureLoads expects.
        d.add<float>({0, 0.5f}, FLOAT, "SCALAR");
        d.add<float>({0, 0, 0, 0, 1, 0}, FLOAT, "VEC3");
        // Damage cases search this text literally, line breaks and indentation included, so
        // reformatting it means changing their search strings too. Node 0 carries the mesh; nodes
        // 1 and 2 are the joints, 2 being the child of 1.
        rest = R"("meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 2, "TEXCOORD_0": 3,
                    "JOINTS_0": 4, "WEIGHTS_0": 5}, "indices": 1}]}],
                  "nodes": [{"mesh": 0, "skin": 0}, {"children": [2]}, {"translation": [0, 1, 0]}],
                  "skins": [{"joints": [1, 2], "inverseBindMatrices": 6, "skeleton": 1}],
                  "animations": [{"samplers": [{"input": 7, "output": 8}],
                                  "channels": [{"sampler": 0, "target": {"node": 2, "path": "translation"}}]}])";
    }
    std::string json() const { return d.json(rest); }
    std::string glb() const { return glbBytes(json(), d.bin); }
};

// Changes the first match only. Replacing "3" in the position accessor therefore alters its count
// and leaves "VEC3" alone; a search text that occurs earlier in the string would damage something
// else.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A case whose text no longer occurs in the fixture stops here and names that text, instead of
    // handing an undamaged file to the loader.
    if (at == std::string::npos)
        throw std::runtime_error("fixture text not found: " + from);
    return text.replace(at, from.size(), to);
}

// The GLB of the valid document with one piece of its JSON replaced.
std::string glbWith(const std::string& from, const std::string& to) {
    const Valid v;
    // The container is built after the replacement, around the new text, so the damage lies in the
    // JSON alone and not in the chunk lengths.
    return glbBytes(replaced(v.json(), from, to), v.d.bin);
}

// Overwrites four bytes of a finished GLB, for damage to the container itself. By the GLB layout,
// offset 0 is the magic, 4 the version, 8 the total length, 12 the JSON chunk's length and 16 its
// type. The offset must leave four bytes before the end; nothing here checks it.
std::string glbWithBytes(size_t offset, uint32_t value) {
    std::string bytes = Valid().glb();
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
}

// Everything a load may write, filled with values a load would not produce.
struct Outputs {
    MeshBuilder mesh;
    Skeleton skeleton;
    SkeletalAnimation animation;
    std::vector<std::vector<Transform>> keys;
    float frameRate = 42.0f;

    Outputs() {
        // The mesh starts with geometry of its own, so a failed load that cleared the arrays or
        // appended to them would show.
        mesh.layout = Mesh::PositionUvColorNormalSkin;
        mesh.quad();
        // A parent of 7 is impossible with a single joint. Besides marking the skeleton as
        // untouched, it makes expectConsistent fail if a successful load leaves this skeleton in
        // place.
        skeleton.parents = {7};
        skeleton.inverseBindMatrices.assign(16, 3.0f);
        skeleton.jointCount = 1;
        animation.speed = 5;
        animation.restPose.assign(1, Transform{{1, 2, 3}, {4, 5, 6}, {0, 0, 0, 1}});
        // One track of four keys, where the valid file gives at least two tracks and two keys for
        // its second joint, so the sizes alone tell old content from new.
        keys.assign(1, std::vector<Transform>(4, Transform{{7, 7, 7}, {1, 1, 1}, {0, 0, 0, 1}}));
    }

    // Hands over every output at once, so one call can show a partial write to any of them.
    bool loadGlb(const std::string& file) {
        return mesh.loadGLB(file.c_str(), &skeleton, &animation, &keys, &frameRate);
    }

    void expectUntouched(const std::string& name) const {
        // The reference is a newly constructed object, so the constructor must give the same
        // values each time and no copy has to be taken before the load.
        const Outputs fresh;
        EXPECT_EQ(mesh.vertices, fresh.mesh.vertices) << name;
        EXPECT_EQ(mesh.indices, fresh.mesh.indices) << name;
        EXPECT_EQ(skeleton.parents, fresh.skeleton.parents) << name;
        EXPECT_EQ(skeleton.inverseBindMatrices, fresh.skeleton.inverseBindMatrices) << name;
        EXPECT_EQ(animation.speed, 5.0f) << name;
        // The size checks are ASSERTs because the lines after them index into the vectors. A
        // failing ASSERT leaves this function only; the calling test goes on.
        ASSERT_EQ(animation.restPose.size(), 1u) << name;
        EXPECT_EQ(animation.restPose[0].position.y, 2.0f) << name;
        ASSERT_EQ(keys.size(), 1u) << name;
        ASSERT_EQ(keys[0].size(), 4u) << name;
        EXPECT_EQ(keys[0][0].position.x, 7.0f) << name;
        EXPECT_EQ(frameRate, 42.0f) << name;
    }

    // A successful load must have produced something consistent.
    void expectConsistent(const std::string& name) const {
        // Stops at the first index out of range, since a damaged file could otherwise report one
        // failure for each index.
        for (uint32_t index : mesh.indices)
            ASSERT_LT(index, mesh.getVertexCount()) << name;
        // The vertices are one flat array, so a remainder would mean that the last vertex is
        // incomplete for the layout.
        EXPECT_EQ(mesh.vertices.size() % Mesh::vertexLayoutSizes[mesh.layout], 0u) << name;
        EXPECT_EQ(skeleton.parents.size(), size_t(skeleton.jointCount)) << name;
        EXPECT_EQ(skeleton.inverseBindMatrices.size(), 16 * size_t(skeleton.jointCount)) << name;
        // Only the upper bound is tested, because a root has the parent -1. The starting parent 7
        // fails here, so a load that succeeds must have replaced or emptied the skeleton, even if
        // the changed byte hid the skin.
        for (int32_t parent : skeleton.parents)
            EXPECT_LT(parent, skeleton.jointCount) << name;
    }
};

} // namespace

TEST(DamagedGltf, ValidFixtureLoads) {
    // The damage below is measured against this file, which must load.
    Outputs out;
    const std::string file = path("valid.glb");
    write(file, Valid().glb());
    // ASSERT, not EXPECT: without a load, keys holds a single track and keys[1] below would be
    // outside it.
    ASSERT_TRUE(out.loadGlb(file));
    EXPECT_EQ(out.mesh.getVertexCount(), 3u);
    EXPECT_EQ(out.skeleton.jointCount, 2);
    // Tracks are indexed by joint, so keys[1] belongs to node 2, the node the channel animates. It
    // has one entry for each of the two key times.
    EXPECT_EQ(out.keys[1].size(), 2u);
    EXPECT_FLOAT_EQ(out.keys[1][1].position.y, 1.0f);
    // Keys 0.5 s apart give 1 / 0.5 = 2 frames per second.
    EXPECT_FLOAT_EQ(out.frameRate, 2.0f);
}

TEST(DamagedGltf, DamagedGlbFilesFailCleanly) {
    // These strings repeat exactly what Document writes for its views and accessors. If its
    // formatting changes they must follow, or replaced() throws.
    const std::string positionView = R"({"buffer": 0, "byteOffset": 0, "byteLength": 36})";
    const std::string positionAccessor = R"({"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"})";
    const std::string indexAccessor = R"({"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"})";
    const std::string normalAccessor = R"({"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC3"})";
    const std::string matrixAccessor = R"({"bufferView": 6, "componentType": 5126, "count": 2, "type": "MAT4"})";
    const Valid valid;
    // 12 bytes of file header and 8 of chunk header come before the JSON, whose length is rounded
    // up to a multiple of four: a text of 1001 bytes takes 1004 and puts the BIN header at 1024.
    const size_t binAt = 20 + (valid.json().size() + 3) / 4 * 4; // BIN chunk header
    const struct {
        const char* name;
        // A function rather than a string, so each file is built only when its case runs. The
        // lambdas refer to the strings above, which must outlive the table.
        std::function<std::string()> bytes;
    } cases[] = {
        // Reads outside the binary data.
        {"binary chunk cut short",
         [] {
             Valid v;
             // Halved before glb() wraps it, so the container agrees with its contents and the
             // error lies in the views that end past the data.
             v.d.bin.resize(v.d.bin.size() / 2);
             return v.glb();
         }},
        {"no binary chunk",
         [] {
             Valid v;
             const std::string g = v.glb();
             // Ends the file right after the padded JSON, where the BIN chunk header would begin.
             return g.substr(0, 20 + (v.json().size() + 3) / 4 * 4);
         }},
        {"accessor offset past its view",
         [&] {
             // Three positions need 36 bytes, the whole view; starting at 4 they end at 40. Those
             // extra bytes still lie inside the buffer, so a check against the buffer alone would
             // not notice.
             return glbWith(positionAccessor, replaced(positionAccessor, "\"count\"", "\"byteOffset\": 4, \"count\""));
         }},
        {"view longer than the buffer", [&] { return glbWith(positionView, replaced(positionView, "36", "100000")); }},
        {"view offset far past the buffer",
         [&] {
             // Offset plus length is 2147483036, which still fits a signed 32-bit integer, so this
             // tests the comparison with the buffer's size rather than an overflow.
             return glbWith(positionView, replaced(positionView, "\"byteOffset\": 0", "\"byteOffset\": 2147483000"));
         }},
        {"more positions than the view holds",
         [&] { return glbWith(positionAccessor, replaced(positionAccessor, "3", "4")); }},
        {"largest possible count",
         [&] {
             // At 12 bytes a position this needs over 25 billion bytes, a product that wraps in
             // 32-bit arithmetic and could then pass as small enough.
             return glbWith(positionAccessor, replaced(positionAccessor, "\"count\": 3", "\"count\": 2147483647"));
         }},
        {"stride overflow",
         [&] { return glbWith(positionView, replaced(positionView, "}", ", \"byteStride\": 2147483647}")); }},
        {"stride shorter than an element",
         [&] { return glbWith(positionView, replaced(positionView, "}", ", \"byteStride\": 4}")); }},
        {"more indices than the view holds", [&] { return glbWith(indexAccessor, replaced(indexAccessor, "3", "5")); }},
        {"fewer normals than positions", [&] { return glbWith(normalAccessor, replaced(normalAccessor, "3", "2")); }},
        {"positions without a buffer view",
         [&] { return glbWith(positionAccessor, replaced(positionAccessor, "\"bufferView\": 0, ", "")); }},
        {"sparse positions",
         [&] { return glbWith(positionAccessor, replaced(positionAccessor, "}", ", \"sparse\": {}}")); }},
        // Indices.
        {"index beyond the vertices",
         [] {
             Valid v;
             // The indices begin at byte 36 and take two bytes each, so this is the low byte of
             // the second one: 1 becomes 3, the first value past the three vertices.
             v.d.bin[36 + 2] = 3;
             return v.glb();
         }},
        {"index of a float type", [&] { return glbWith(indexAccessor, replaced(indexAccessor, "5123", "5126")); }},
        {"signed indices", [&] { return glbWith(indexAccessor, replaced(indexAccessor, "5123", "5122")); }},
        // References and structure.
        {"node cycle",
         [] {
             // Node 2 gets node 1 as a child, closing the loop 1, 2, 1. A walk over the hierarchy
             // without a check would never end.
             return glbWith(R"({"children": [2]}, {"translation")",
                            R"({"children": [2]}, {"children": [1], "translation")");
         }},
        {"node its own child",
         [] { return glbWith(R"({"mesh": 0, "skin": 0})", R"({"mesh": 0, "skin": 0, "children": [0]})"); }},
        {"child beyond the nodes", [] { return glbWith(R"("children": [2])", R"("children": [3])"); }},
        {"mesh beyond the meshes", [] { return glbWith(R"("mesh": 0)", R"("mesh": 1)"); }},
        {"attribute beyond the accessors", [] { return glbWith(R"("POSITION": 0)", R"("POSITION": 99)"); }},
        {"joint beyond the nodes", [] { return glbWith(R"("joints": [1, 2])", R"("joints": [1, 3])"); }},
        {"view on a second buffer",
         [&] { return glbWith(positionView, replaced(positionView, "\"buffer\": 0", "\"buffer\": 1")); }},
        // Missing keys and things to import.
        {"no positions", [] { return glbWith(R"("POSITION": 0, )", ""); }},
        {"no node with a mesh", [] { return glbWith(R"("mesh": 0, )", ""); }},
        {"mesh without primitives", [] { return glbWith(R"("primitives": [{)", R"("primitives": [], "x": [{)"); }},
        {"accessor without count",
         [&] { return glbWith(positionAccessor, replaced(positionAccessor, ", \"count\": 3", "")); }},
        {"skin without joints", [] { return glbWith(R"("joints": [1, 2], )", ""); }},
        {"no asset", [] { return glbWith(R"("asset": {"version": "2.0"}, )", ""); }},
        {"asset version 3", [] { return glbWith(R"("version": "2.0")", R"("version": "3.0")"); }},
        {"JSON chunk not JSON", [] { return glbBytes("this is not JSON", Valid().d.bin); }},
        {"JSON chunk empty", [] { return glbBytes("", Valid().d.bin); }},
        // Skin and animation.
        {"fewer matrices than joints",
         [&] { return glbWith(matrixAccessor, replaced(matrixAccessor, "\"count\": 2", "\"count\": 1")); }},
        {"matrices not floats", [&] { return glbWith(matrixAccessor, replaced(matrixAccessor, "5126", "5125")); }},
        {"matrices not MAT4", [&] { return glbWith(matrixAccessor, replaced(matrixAccessor, "MAT4", "MAT3")); }},
        {"a matrix element infinite",
         [] {
             Valid v;
             const float inf = std::numeric_limits<float>::infinity();
             // Element 5 of the first matrix, a 1 on its diagonal. The accessor remains well
             // formed, so only a look at the values themselves can find this.
             std::memcpy(v.d.bin.data() + v.d.viewBytes[6].offset + 4 * 5, &inf, 4);
             return v.glb();
         }},
        // The container.
        {"JSON chunk longer than the file", [] { return glbWithBytes(12, 100000); }},
        {"JSON chunk length 0xFFFFFFFF", [] { return glbWithBytes(12, 0xFFFFFFFFu); }},
        {"BIN chunk longer than the file", [binAt] { return glbWithBytes(binAt, 100000); }},
        {"BIN chunk length 0xFFFFFFFF", [binAt] { return glbWithBytes(binAt, 0xFFFFFFFFu); }},
        {"total length beyond the file", [] { return glbWithBytes(8, 100000); }},
        {"wrong magic", [] { return glbWithBytes(0, 0x46546C68); }},
        {"container version 1", [] { return glbWithBytes(4, 1); }},
        {"first chunk not JSON", [] { return glbWithBytes(16, 0x004E4942); }},
        {"shorter than the header", [] { return Valid().glb().substr(0, 10); }},
        {"empty file", [] { return std::string(); }},
        {"a JSON text instead of GLB", [] { return Valid().json(); }},
    };
    for (const auto& c : cases) {
        const std::string file = path("damaged.glb");
        write(file, c.bytes());
        // New outputs for each case, so a write by one failing load cannot be carried into the
        // check of the next.
        Outputs out;
        EXPECT_FALSE(out.loadGlb(file)) << c.name;
        out.expectUntouched(c.name);
    }
    // One object serves both calls below: the first must leave it unchanged, so it is still a
    // fresh one for the second.
    Outputs out;
    EXPECT_FALSE(out.loadGlb(path("no-such-file.glb")));
    out.expectUntouched("missing file");
    // An empty name makes path() give the scratch folder itself, which exists but cannot be read
    // as a file.
    EXPECT_FALSE(out.loadGlb(path("")));
    out.expectUntouched("a folder");
}

TEST(DamagedGltf, AnUnusableAnimationIsSkippedAndTheRestImported) {
    const std::string timeAccessor = R"({"bufferView": 7, "componentType": 5126, "count": 2, "type": "SCALAR"})";
    const std::string keyAccessor = R"({"bufferView": 8, "componentType": 5126, "count": 2, "type": "VEC3"})";
    const std::string samplers = R"("samplers": [{"input": 7, "output": 8}])";
    const std::string channel = R"({"sampler": 0, "target": {"node": 2, "path": "translation"}})";
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        // A case uses either this pair, for damage in the JSON, or the three fields below, for
        // damage in the binary; the text stays empty in the latter.
        std::string from, to;
        int view = -1; // when not -1, the float at `at` in this view of the binary becomes `value`
        // Counted in bytes from the start of the view: 4 is the second key time, 16 the y of the
        // second translation (12 + 4).
        size_t at = 0;
        float value = 0;
    } cases[] = {
        // Found by the importer.
        {"a key time infinite", "", "", 7, 4, inf},
        {"a key value NaN", "", "", 8, 16, nan},
        {"key times past their view", timeAccessor,
         replaced(timeAccessor, "\"count\"", "\"byteOffset\": 8, \"count\"")},
        {"key times not floats", timeAccessor, replaced(timeAccessor, "5126", "5125")},
        {"fewer key values than key times", keyAccessor, replaced(keyAccessor, "\"count\": 2", "\"count\": 1")},
        {"translations as normalised bytes", keyAccessor, replaced(keyAccessor, "5126", "5121")},
        {"translations as integers", keyAccessor, replaced(keyAccessor, "5126", "5125")},
        {"translations of four components", keyAccessor, replaced(keyAccessor, "VEC3", "VEC4")},
        {"a cubic spline without its tangents", samplers,
         replaced(samplers, "}]", ", \"interpolation\": \"CUBICSPLINE\"}]")},
        {"animation without samplers",
         samplers + ",\n                                  \"channels\": [" + channel + "]",
         R"("samplers": [], "channels": [])"},
        // Found by the parser: the animation is emptied, the document kept.
        {"sampler without input", R"("input": 7, )", ""},
        {"unknown interpolation", samplers, replaced(samplers, "}]", ", \"interpolation\": \"SMOOTH\"}]")},
        {"channel sampler beyond the samplers", channel, replaced(channel, "\"sampler\": 0", "\"sampler\": 1")},
        {"channel node beyond the nodes", channel, replaced(channel, "\"node\": 2", "\"node\": 3")},
        {"channel without target", channel, R"({"sampler": 0})"},
        {"animation not an object", R"("animations": [{)", R"("animations": [7, {)"},
    };
    for (const auto& c : cases) {
        const std::string file = path("unusable-animation.glb");
        if (c.view < 0) {
            write(file, glbWith(c.from, c.to));
        } else {
            Valid v;
            // Patched in the binary because JSON has no way to write an infinity or a NaN.
            std::memcpy(v.d.bin.data() + v.d.viewBytes[c.view].offset + c.at, &c.value, 4);
            write(file, v.glb());
        }
        Outputs out;
        ::testing::internal::CaptureStderr();
        // The result is kept and tested only after the capture has ended. An ASSERT that returned
        // in between would leave stderr captured, and the next capture would fail.
        const bool loaded = out.loadGlb(file);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << c.name;
        // Dropping the animation must not be silent: the caller gets true either way, so the
        // message is the only sign of it.
        EXPECT_NE(said.find("skipped"), std::string::npos) << c.name << ": " << said;
        // Mesh and skin as the valid file gives them.
        EXPECT_EQ(out.mesh.getVertexCount(), 3u) << c.name;
        // Exactly the file's indices: the quad that the outputs started with is replaced, not
        // extended.
        EXPECT_EQ(out.mesh.indices, (std::vector<uint32_t>{0, 1, 2})) << c.name;
        EXPECT_EQ(out.skeleton.jointCount, 2) << c.name;
        EXPECT_EQ(out.skeleton.parents, (std::vector<int32_t>{-1, 0})) << c.name;
        // The y translation of the second joint's matrix: 16 skips the first matrix and 13 is the
        // element within the next.
        EXPECT_EQ(out.skeleton.inverseBindMatrices[16 + 13], -1.0f) << c.name;
        ASSERT_EQ(out.animation.restPose.size(), 2u) << c.name;
        // The rest pose comes from the nodes, not from the keys, so it is filled in even when the
        // animation is dropped. The 1 is node 2's own translation.
        EXPECT_EQ(out.animation.restPose[1].position.y, 1.0f) << c.name;
        // Keys and frame rate as the caller had them, as for a file without animation.
        ASSERT_EQ(out.keys.size(), 1u) << c.name;
        ASSERT_EQ(out.keys[0].size(), 4u) << c.name;
        EXPECT_EQ(out.keys[0][0].position.x, 7.0f) << c.name;
        EXPECT_EQ(out.frameRate, 42.0f) << c.name;
    }
}

TEST(DamagedGltf, DamagedTextFormsFailCleanly) {
    const struct {
        const char* name;
        // Works on the JSON and the binary before either is written, so a case can damage one, the
        // other, or move the binary into the JSON.
        std::function<void(std::string& json, std::string& bin)> damage;
        bool writeBin = true;
    } cases[] = {
        {"binary file missing", [](std::string&, std::string&) {}, false},
        {"binary file cut short", [](std::string&, std::string& bin) { bin.resize(bin.size() / 2); }},
        {"binary file empty", [](std::string&, std::string& bin) { bin.clear(); }},
        {"no uri", [](std::string& json, std::string&) { json = replaced(json, R"(, "uri": "text.bin")", ""); }},
        {"embedded data shorter than its views",
         [](std::string& json, std::string&) {
             // "AAAA" is well-formed base64 for three bytes, so decoding succeeds and the load
             // must fail on the size, as the first view alone needs 36.
             json = replaced(json, R"("uri": "text.bin")", R"("uri": "data:application/octet-stream;base64,AAAA")");
         }},
        {"embedded data with a character outside base64",
         [](std::string& json, std::string& bin) {
             std::string data = base64(bin);
             data[5] = '*';
             json = replaced(json, R"("uri": "text.bin")",
                             R"("uri": "data:application/gltf-buffer;base64,)" + data + "\"");
         }},
        {"embedded data with a lone final digit",
         [](std::string& json, std::string& bin) {
             std::string whole = bin; // a multiple of 3 bytes: no padding, so the digit added stands alone
             // Rounds the length up to a multiple of three; 100 would become 102. Every group of
             // four digits is then full, and the extra "A" brings six bits, too few for a byte.
             whole.resize((whole.size() + 2) / 3 * 3);
             json = replaced(json, R"("uri": "text.bin")",
                             R"("uri": "data:application/octet-stream;base64,)" + base64(whole) + "A\"");
         }},
        {"embedded data padded inside",
         [](std::string& json, std::string& bin) {
             // "TQ==" is complete on its own and ends in padding. The decoder must neither stop
             // there with one byte nor carry on into the digits that follow.
             json = replaced(json, R"("uri": "text.bin")",
                             R"("uri": "data:application/octet-stream;base64,TQ==)" + base64(bin) + "\"");
         }},
        {"embedded data of another media type",
         [](std::string& json, std::string& bin) {
             // The base64 is intact; the media type alone must cause the refusal.
             json = replaced(json, R"("uri": "text.bin")", R"("uri": "data:text/plain;base64,)" + base64(bin) + "\"");
         }},
        {"uri naming a folder",
         [](std::string& json, std::string&) { json = replaced(json, R"("uri": "text.bin")", R"("uri": ".")"); }},
        {"two buffers, the one read from missing",
         [](std::string& json, std::string&) {
             // The new buffer takes index 0, which the views name, and moves the real one to index
             // 1. The data is present, but the views now read from the absent file.
             json = replaced(json, R"("buffers": [)", R"("buffers": [{"byteLength": 4, "uri": "missing.bin"}, )");
         }},
        {"not JSON", [](std::string& json, std::string&) { json = "<gltf/>"; }},
        {"cut in the middle", [](std::string& json, std::string&) { json.resize(json.size() / 2); }},
        {"node cycle",
         [](std::string& json, std::string&) {
             json = replaced(json, R"({"translation": [0, 1, 0]})", R"({"translation": [0, 1, 0], "children": [1]})");
         }},
    };
    for (const auto& c : cases) {
        Valid v;
        std::string json = v.d.json(v.rest, "text.bin"), bin = v.d.bin;
        c.damage(json, bin);
        // Each case uses the same name, so a binary left by an earlier case or an earlier run
        // would make the "binary file missing" case load.
        std::filesystem::remove(path("text.bin"));
        if (c.writeBin)
            write(path("text.bin"), bin);
        write(path("text.gltf"), json);
        Outputs out;
        // Only the path is passed, so the mesh is the one output this load could change; the other
        // fields are compared along with it.
        EXPECT_FALSE(out.mesh.loadGLTF(path("text.gltf").c_str())) << c.name;
        out.expectUntouched(c.name);
    }
    Outputs out;
    EXPECT_FALSE(out.mesh.loadGLTF(path("missing.gltf").c_str()));
    // A null path must be refused like an unreadable one, not dereferenced.
    EXPECT_FALSE(out.mesh.loadGLTF(nullptr));
    out.expectUntouched("missing document");
}

TEST(DamagedGltf, EveryTruncationFails) {
    const std::string whole = Valid().glb();
    const std::string file = path("truncated.glb");
    // Runs from the empty file to one byte short of the whole. The full length is left out because
    // that file loads.
    for (size_t length = 0; length < whole.size(); ++length) {
        write(file, whole.substr(0, length));
        Outputs out;
        EXPECT_FALSE(out.loadGlb(file)) << length << " bytes";
        out.expectUntouched(std::to_string(length) + " bytes");
    }
}

TEST(DamagedGltf, EveryByteChangedLoadsOrFailsCleanly) {
    // Each byte in turn set to values that break lengths, numbers, strings and structure. A load
    // may succeed (a changed float is still a mesh), but never reads outside the data, and what
    // it gives is consistent; a failure changes nothing.
    const std::string whole = Valid().glb();
    const std::string file = path("changed.glb");
    // Among other effects, '9' enlarges a number, '-' makes it negative, '[' and '"' unbalance the
    // JSON, and 0xFF can never occur in UTF-8. In the binary parts the same bytes alter lengths,
    // indices and floats.
    const char values[] = {'\0', '\xFF', '9', '-', '[', '"'};
    int loaded = 0, failed = 0;
    for (size_t at = 0; at < whole.size(); ++at)
        for (char value : values) {
            // Writing the value already there would test the valid file again and count it as a
            // damaged one that loaded.
            if (whole[at] == value)
                continue;
            std::string bytes = whole;
            bytes[at] = value;
            write(file, bytes);
            Outputs out;
            // Cast to unsigned first, so that 0xFF is reported as 255 and not as -1 where char is
            // signed.
            const std::string name = "byte " + std::to_string(at) + " = " + std::to_string(int(uint8_t(value)));
            if (out.loadGlb(file)) {
                ++loaded;
                out.expectConsistent(name);
            } else {
                ++failed;
                out.expectUntouched(name);
            }
            // The helpers' failures do not end this test. Stopping at the first bad byte keeps one
            // fault from being reported for up to six values at every position.
            if (HasFailure())
                return;
        }
    // Both outcomes occur: changed vertex data still loads, changed structure does not.
    EXPECT_GT(loaded, 0);
    // Without both counts the loop could pass while testing only one branch, for instance if every
    // changed file were refused.
    EXPECT_GT(failed, 0);
}
