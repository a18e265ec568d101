/*
 * Saves meshes built in memory as GLB and MD2, reads the files back as raw bytes and compares
 * headers, offsets and vertex data with the source mesh. Checks go from the outside in: a length
 * or offset taken from a header locates what a later check reads, so a minimum file size is
 * asserted before the sample mesh's headers are read. One small quad with uneven values serves
 * both formats. The last test turns to meshes and paths for which saving must return false.
 */
#include "engine/assets/MeshBuilder.h"

#include "AssetFiles.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstring>

namespace {

using assetfiles::Bytes;

// Copies the bytes out because a field may start at an address that is not aligned for T. Nothing
// checks the range, so the caller must know that offset + sizeof(T) lies within the file. Values
// come out in the host's byte order, so the tests expect a little-endian host, like the files.
template <typename T> T at(const Bytes& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

MeshBuilder sampleMesh() {
    MeshBuilder mesh;
    mesh.quad();
    mesh.scaleModel(4, 2, 1);
    mesh.setPoint(3, 4, 2, -3);
    mesh.setTexCoords(1, 0.25f, 0.75f);
    // Comes after scaling and moving point 3, since normals computed earlier would describe the
    // old faces.
    mesh.computeNormalsFromFaces();
    return mesh;
}

} // namespace

TEST(MeshExport, GlbHoldsTheMesh) {
    const MeshBuilder mesh = sampleMesh();
    const std::string file = assetfiles::path("quad.glb");
    ASSERT_TRUE(mesh.saveToGLB(file.c_str()));
    const Bytes glb = assetfiles::read(file);
    // 28 bytes are the 12-byte file header plus two 8-byte chunk headers, for JSON and binary
    // data.
    ASSERT_GE(glb.size(), 28u);
    EXPECT_EQ(std::string(glb.begin(), glb.begin() + 4), "glTF");
    EXPECT_EQ(at<uint32_t>(glb, 4), 2u);
    EXPECT_EQ(at<uint32_t>(glb, 8), glb.size());
    const uint32_t jsonLength = at<uint32_t>(glb, 12);
    EXPECT_EQ(jsonLength % 4, 0u);
    EXPECT_EQ(std::string(glb.begin() + 16, glb.begin() + 20), "JSON");
    ASSERT_LE(28 + jsonLength, glb.size());
    const size_t binStart = 28 + jsonLength;
    // The explicit length 4 keeps the trailing zero byte, at which a plain C string would end.
    EXPECT_EQ(std::string(glb.begin() + 24 + jsonLength, glb.begin() + 28 + jsonLength), std::string("BIN\0", 4));
    EXPECT_EQ(binStart + at<uint32_t>(glb, 20 + jsonLength), glb.size());

    rapidjson::Document doc;
    // The JSON has no terminator of its own, as the binary chunk follows directly, so the length
    // must be passed.
    doc.Parse(reinterpret_cast<const char*>(glb.data() + 20), jsonLength);
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_STREQ(doc["asset"]["version"].GetString(), "2.0");
    const auto& primitive = doc["meshes"][0]["primitives"][0];
    const auto& accessors = doc["accessors"];
    const auto& views = doc["bufferViews"];
    // Reads float component c of element i of the accessor named by an attribute.
    auto element = [&](unsigned accessor, unsigned i, unsigned c, unsigned components) {
        const auto& view = views[accessors[accessor]["bufferView"].GetUint()];
        // Takes each view as tightly packed floats: component 2 of position 3 lies 4 * (3 * 3 + 2)
        // = 44 bytes into its view.
        return at<float>(glb, binStart + view["byteOffset"].GetUint() + 4 * (components * i + c));
    };
    const unsigned position = primitive["attributes"]["POSITION"].GetUint();
    EXPECT_EQ(accessors[position]["count"].GetUint(), 4u);
    EXPECT_EQ(accessors[position]["max"][0].GetDouble(), 4.0);
    EXPECT_EQ(accessors[position]["min"][2].GetDouble(), -3.0);
    EXPECT_EQ(element(position, 3, 2, 3), -3.0f);
    EXPECT_EQ(element(position, 2, 0, 3), 4.0f);
    const unsigned uv = primitive["attributes"]["TEXCOORD_0"].GetUint();
    EXPECT_EQ(element(uv, 1, 0, 2), 0.25f);
    EXPECT_EQ(element(uv, 1, 1, 2), 0.25f); // 1 - 0.75: glTF's origin is the image's top left
    const unsigned normal = primitive["attributes"]["NORMAL"].GetUint();
    // Vertices have 11 floats here with the normal at slot 8, so this is the z of vertex 0's
    // normal.
    EXPECT_EQ(element(normal, 0, 2, 3), mesh.vertices[8 + 2]);
    EXPECT_TRUE(primitive["attributes"].HasMember("COLOR_0"));
    const auto& indexAccessor = accessors[primitive["indices"].GetUint()];
    // 5125 is glTF's code for unsigned 32-bit integers, which the loop below relies on when it
    // steps 4 bytes.
    EXPECT_EQ(indexAccessor["componentType"].GetUint(), 5125u);
    EXPECT_EQ(indexAccessor["count"].GetUint(), 6u);
    const size_t indexOffset = binStart + views[indexAccessor["bufferView"].GetUint()]["byteOffset"].GetUint();
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(at<uint32_t>(glb, indexOffset + 4 * i), mesh.indices[i]);
}

TEST(MeshExport, GlbOfPositionOnlyMeshHasOnlyPositions) {
    MeshBuilder mesh;
    mesh.layout = Mesh::PositionOnly;
    mesh.cube();
    const std::string file = assetfiles::path("cube.glb");
    ASSERT_TRUE(mesh.saveToGLB(file.c_str()));
    const Bytes glb = assetfiles::read(file);
    rapidjson::Document doc;
    doc.Parse(reinterpret_cast<const char*>(glb.data() + 20), at<uint32_t>(glb, 12));
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_EQ(doc["meshes"][0]["primitives"][0]["attributes"].MemberCount(), 1u);
    // With a single attribute, accessor 1 holds the indices: 6 faces * 2 triangles * 3 corners =
    // 36.
    EXPECT_EQ(doc["accessors"][1]["count"].GetUint(), 36u);
}

TEST(MeshExport, Md2HoldsOneFrame) {
    const MeshBuilder mesh = sampleMesh();
    const std::string file = assetfiles::path("quad.md2");
    ASSERT_TRUE(mesh.saveToMD2(file.c_str()));
    const Bytes md2 = assetfiles::read(file);
    // An MD2 header is 17 32-bit integers, 68 bytes; the last one, at 64, is the offset of the
    // file's end.
    ASSERT_GE(md2.size(), 68u);
    EXPECT_EQ(std::string(md2.begin(), md2.begin() + 4), "IDP2");
    EXPECT_EQ(at<int32_t>(md2, 4), 8);  // version
    EXPECT_EQ(at<int32_t>(md2, 24), 4); // vertices
    EXPECT_EQ(at<int32_t>(md2, 32), 2); // triangles
    EXPECT_EQ(at<int32_t>(md2, 40), 1); // frames
    EXPECT_EQ(at<int32_t>(md2, 64), int32_t(md2.size()));
    const int skinHeight = at<int32_t>(md2, 12);
    const int st = at<int32_t>(md2, 48), triangles = at<int32_t>(md2, 52), frame = at<int32_t>(md2, 56);
    EXPECT_EQ(at<int16_t>(md2, st + 4 * 1 + 2), int16_t(skinHeight / 4)); // v 0.75 counted from the top
    EXPECT_EQ(at<uint16_t>(md2, triangles + 2), 2);                       // triangle 0 = (0, 2, 1)
    // Positions come back within half a step of the byte packing.
    float scale[3], translate[3];
    std::memcpy(scale, md2.data() + frame, 12);
    std::memcpy(translate, md2.data() + frame + 12, 12);
    for (unsigned v = 0; v < 4; ++v)
        for (int axis = 0; axis < 3; ++axis) {
            // A frame starts with scale (12 bytes), translate (12) and a name (16), hence 40. Each
            // vertex then takes 4 bytes, three packed coordinates and a normal index.
            const float decoded = md2[frame + 40 + 4 * v + axis] * scale[axis] + translate[axis];
            EXPECT_NEAR(decoded, mesh.vertices[11 * v + axis], scale[axis] / 2 + 1e-6f) << v << " " << axis;
        }
}

TEST(MeshExport, ExportsRefuseMeshesTheyCannotHold) {
    MeshBuilder empty, badIndex, tooBig;
    badIndex.quad();
    // A quad has vertices 0 to 3, so index 4 is the first one out of range.
    badIndex.addIndice(0, 1, 4);
    tooBig.layout = Mesh::PositionOnly;
    // One vertex above MD2's limit of 2048; GLB has no such limit and must still accept the mesh.
    tooBig.resizeVertexArray(2049);
    tooBig.addIndice(0, 1, 2);
    struct Case {
        const char* name;
        const MeshBuilder* mesh;
        bool md2, glb;
    };
    const Case cases[] = {
        {"empty", &empty, false, false},
        {"index beyond vertices", &badIndex, false, false},
        {"more vertices than MD2 allows", &tooBig, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mesh->saveToMD2(assetfiles::path("refused.md2").c_str()), c.md2);
        EXPECT_EQ(c.mesh->saveToGLB(assetfiles::path("refused.glb").c_str()), c.glb);
    }
    MeshBuilder quad;
    quad.quad();
    const std::string unwritable = assetfiles::path("no/such/folder/x");
    EXPECT_FALSE(quad.saveToMD2(unwritable.c_str()));
    EXPECT_FALSE(quad.saveToGLB(unwritable.c_str()));
    EXPECT_FALSE(quad.saveToMESH(unwritable.c_str()));
}
