/*
 * Checks how MeshBuilder writes meshes to JSON files and reads them back. Saved meshes must return
 * with the same bits, and the written text is checked for key order, indentation and number form.
 * Other tests write texts by hand, many of them through triangleJson, and load them to see how
 * short lists, absent normals, trailing text and damaged input are treated. A failed load must
 * leave the builder's vertices and indices unchanged.
 */
#include "engine/assets/MeshBuilder.h"

#include "GltfFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using gltffixture::path;
using gltffixture::read;
using gltffixture::write;

// A layout-0 mesh whose values need every digit: thirds, tenths, tiny, huge and subnormal floats.
MeshBuilder awkwardMesh() {
    MeshBuilder m;
    m.quad();
    m.setPoint(0, 0.1f, 1.0f / 3.0f, -2.5e-8f);
    // As floats, -1e-45f becomes the negative subnormal nearest zero and 16777217 rounds to
    // 16777216, since 2^24 + 1 does not fit in a float's 24-bit significand.
    m.setPoint(3, 3.4e38f, -1e-45f, 16777217.0f);
    m.setTexCoords(1, 0.7f, 1e-7f);
    m.setColor(2, 0.2f, 0.4f, 0.6f);
    m.computeNormalsFromFaces();
    // Set after computeNormalsFromFaces, which would otherwise overwrite this hand-picked value.
    m.setNormal(1, 0.57735026f, -0.57735026f, 0.57735026f);
    return m;
}

// The arguments are pasted in as raw JSON: uvs and colors are whole arrays, while normals is a
// fragment that must start with its own comma and key. Left empty, it produces a model without a
// "normals" key.
std::string triangleJson(const std::string& uvs, const std::string& colors, const std::string& normals = "") {
    return R"({"model": {"vertices": [{"x": 0, "y": 0, "z": 0}, {"x": 1, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0}],
               "uvs": )" +
           uvs + R"(, "colors": )" + colors + R"(, "indices": [{"a": 0, "b": 1, "c": 2}])" + normals + "}}";
}

} // namespace

TEST(MeshJson, SavedMeshReadsBackBitForBit) {
    for (Mesh::VertexInputDesc layout : {Mesh::PositionUvColorNormal, Mesh::PositionUvColorNormalSkin}) {
        MeshBuilder saved = awkwardMesh();
        // awkwardMesh comes in one layout only, so for the other the mesh is rebuilt vertex by
        // vertex through the accessors. The raw float array cannot simply be copied, because its
        // arrangement depends on the layout.
        if (layout != saved.layout) {
            MeshBuilder other;
            // The layout has to be chosen before the array is sized and filled, as it decides
            // where each attribute lies.
            other.layout = layout;
            other.resizeVertexArray(saved.getVertexCount());
            for (unsigned v = 0; v < saved.getVertexCount(); ++v) {
                const float* p = saved.getVertex(v);
                other.setPoint(v, p[0], p[1], p[2]);
                other.setTexCoords(v, saved.getTexCoord(v)[0], saved.getTexCoord(v)[1]);
                other.setColor(v, saved.getColor(v)[0], saved.getColor(v)[1], saved.getColor(v)[2]);
                other.setNormal(v, saved.getNormal(v)[0], saved.getNormal(v)[1], saved.getNormal(v)[2]);
            }
            other.indices = saved.indices;
            saved = other;
        }
        const std::string file = path("roundtrip" + std::to_string(layout) + ".json");
        ASSERT_TRUE(saved.saveToJSON(file.c_str()));

        MeshBuilder loaded;
        // The loading builder gets the same layout first; otherwise the two arrays could not be
        // compared byte for byte.
        loaded.layout = layout;
        ASSERT_TRUE(loaded.loadJSON(file.c_str()));
        EXPECT_EQ(loaded.indices, saved.indices);
        // Fatal on mismatch, because the memcmp below reads the saved size from both buffers.
        ASSERT_EQ(loaded.vertices.size(), saved.vertices.size());
        // Comparing bytes is stricter than comparing floats, where -0.0 equals 0.0. The factor 4
        // is the size of a float.
        EXPECT_EQ(std::memcmp(loaded.vertices.data(), saved.vertices.data(), saved.vertices.size() * 4), 0)
            << "layout " << layout;
    }
}

TEST(MeshJson, WriterUsesKeyOrderTabsAndShortestExactNumbers) {
    MeshBuilder m;
    m.addPoint(0.1f, 2.0f, -0.5f);
    m.addPoint(1, 0, 0);
    m.addPoint(0, 1, 0);
    m.addIndice(0, 1, 2);
    m.setTexCoords(0, 0.25f, 1);
    m.setColor(0, 1, 0.5f, 0);
    m.setNormal(0, 0, 0, 1);
    const std::string file = path("format.json");
    ASSERT_TRUE(m.saveToJSON(file.c_str()));
    const std::string text = read(file);

    // 0.1f is not exactly 0.1; widened to double, its shortest exact form is 0.10000000149011612.
    // Whole floats keep a decimal part, so 2 is written as 2.0.
    const std::string start = "{\n\t\"model\": {\n\t\t\"vertices\": [\n\t\t\t{\n\t\t\t\t\"x\": 0.10000000149011612,\n"
                              "\t\t\t\t\"y\": 2.0,\n\t\t\t\t\"z\": -0.5\n\t\t\t},\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    const size_t vertices = text.find("\"vertices\""), uvs = text.find("\"uvs\""), colors = text.find("\"colors\""),
                 indices = text.find("\"indices\""), normals = text.find("\"normals\"");
    // A missing key gives npos, the largest size_t, which fails as the left side of a comparison.
    // Only the last key, normals, could be missing unnoticed, hence the separate npos check.
    EXPECT_LT(vertices, uvs);
    EXPECT_LT(uvs, colors);
    EXPECT_LT(colors, indices);
    EXPECT_LT(indices, normals);
    EXPECT_NE(normals, std::string::npos);
    EXPECT_NE(text.find("\"a\": 0,\n\t\t\t\t\"b\": 1,\n\t\t\t\t\"c\": 2\n"), std::string::npos); // integers
    EXPECT_NE(text.find("\"u\": 0.25,\n\t\t\t\t\"v\": 1.0\n"), std::string::npos);
    EXPECT_EQ(text.find("  "), std::string::npos); // indented with tabs only
}

TEST(MeshJson, ShortUvListAndComputedNormals) {
    const std::string file = path("oneuv.json");
    // One UV for three vertices, no colours and no normals key: the load must accept this, leave
    // the other UVs at zero and work out the normals from the triangle.
    write(file, triangleJson(R"([{"u": 0.5, "v": 0.25}])", "[]"));
    MeshBuilder m;
    ASSERT_TRUE(m.loadJSON(file.c_str()));
    ASSERT_EQ(m.getVertexCount(), 3u);
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(m.getTexCoord(0)[0], 0.5f);
    EXPECT_FLOAT_EQ(m.getTexCoord(0)[1], 0.25f);
    for (unsigned v = 1; v < 3; ++v) {
        EXPECT_EQ(m.getTexCoord(v)[0], 0.0f);
        EXPECT_EQ(m.getTexCoord(v)[1], 0.0f);
    }
    // Counter-clockwise in the xy plane: every normal along +z.
    for (unsigned v = 0; v < 3; ++v) {
        EXPECT_FLOAT_EQ(m.getNormal(v)[2], 1.0f);
        EXPECT_FLOAT_EQ(m.getNormal(v)[0], 0.0f);
    }
    EXPECT_FLOAT_EQ(m.getVertex(1)[0], 1.0f);
}

TEST(MeshJson, GivenNormalsAreTakenAndExistingSlotsKept) {
    // A builder that already holds three red vertices keeps their colour where the file has none.
    MeshBuilder m;
    // The points at 9 are placeholders that the load must replace, whereas the red must survive
    // wherever the file gives no colour.
    for (int v = 0; v < 3; ++v) {
        m.addPoint(9, 9, 9);
        m.setColor(v, 1, 0, 0);
    }
    const std::string file = path("normals.json");
    // One colour and two normals for three vertices, so only vertex 0 changes from red to green.
    write(file, triangleJson("[]", R"([{"r": 0, "g": 1, "b": 0}])",
                             R"(, "normals": [{"x": 1, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0}])"));
    ASSERT_TRUE(m.loadJSON(file.c_str()));
    EXPECT_FLOAT_EQ(m.getNormal(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(m.getNormal(1)[1], 1.0f);
    EXPECT_FLOAT_EQ(m.getColor(0)[1], 1.0f); // from the file
    EXPECT_FLOAT_EQ(m.getColor(1)[0], 1.0f); // kept
    EXPECT_FLOAT_EQ(m.getVertex(2)[1], 1.0f);
}

TEST(MeshJson, ParsingStopsAfterTheFirstValue) {
    const std::string file = path("trailing.json");
    write(file, triangleJson("[]", "[]") + "\n# not JSON at all {[");
    MeshBuilder m;
    EXPECT_TRUE(m.loadJSON(file.c_str()));
    EXPECT_EQ(m.getVertexCount(), 3u);
}

TEST(MeshJson, LoadChoosesTheJsonReaderByName) {
    MeshBuilder saved = awkwardMesh();
    const std::string file = path("quad.mesh.json");
    ASSERT_TRUE(saved.saveToJSON(file.c_str()));
    // No explicit loadJSON call here: the constructor gets just the path, so the .json ending must
    // be enough to pick the reader.
    MeshBuilder loaded(file.c_str());
    EXPECT_EQ(loaded.vertices, saved.vertices);
}

TEST(MeshJson, SavingNonFiniteValuesFails) {
    MeshBuilder m = awkwardMesh();
    // JSON has no number form for NaN, so the save must report failure.
    m.setPoint(2, std::numeric_limits<float>::quiet_NaN(), 0, 0);
    EXPECT_FALSE(m.saveToJSON(path("nan.json").c_str()));
    // This mesh is finite, so the failure can only come from the path.
    EXPECT_FALSE(awkwardMesh().saveToJSON(path("no/such/folder/x.json").c_str()));
}

TEST(MeshJson, DamagedFilesFailAndLeaveTheBuilderAsItWas) {
    const std::string vertex = R"({"x": 0, "y": 0, "z": 0})";
    const std::string threeVertices = "[" + vertex + "," + vertex + "," + vertex + "]";
    // Each row differs from a loadable file in one respect. The truncated text stops after 60
    // characters, inside the second vertex. Index 3 is the first one out of range for three
    // vertices, and the uv and colour lists with four entries are one too long. The million open
    // brackets would exhaust the stack of a parser that recursed without a depth limit.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"not JSON", "model: vertices"},
        {"truncated", triangleJson("[]", "[]").substr(0, 60)},
        {"array at the top", "[1, 2, 3]"},
        {"no model", R"({"mesh": {}})"},
        {"model not an object", R"({"model": [1]})"},
        {"no vertices", R"({"model": {"uvs": [], "colors": [], "indices": []}})"},
        {"no uvs", R"({"model": {"vertices": [], "colors": [], "indices": []}})"},
        {"no colors", R"({"model": {"vertices": [], "uvs": [], "indices": []}})"},
        {"no indices", R"({"model": {"vertices": [], "uvs": [], "colors": []}})"},
        {"vertex without z", R"({"model": {"vertices": [{"x": 0, "y": 0}], "uvs": [], "colors": [], "indices": []}})"},
        {"coordinate as text",
         R"({"model": {"vertices": [{"x": "0", "y": 0, "z": 0}], "uvs": [], "colors": [], "indices": []}})"},
        {"vertex not an object", R"({"model": {"vertices": [0], "uvs": [], "colors": [], "indices": []}})"},
        {"index beyond the vertices", R"({"model": {"vertices": )" + threeVertices +
                                          R"(, "uvs": [], "colors": [], "indices": [{"a": 0, "b": 1, "c": 3}]}})"},
        {"negative index", R"({"model": {"vertices": )" + threeVertices +
                               R"(, "uvs": [], "colors": [], "indices": [{"a": -1, "b": 1, "c": 2}]}})"},
        {"fractional index", R"({"model": {"vertices": )" + threeVertices +
                                 R"(, "uvs": [], "colors": [], "indices": [{"a": 0.5, "b": 1, "c": 2}]}})"},
        {"more uvs than vertices", triangleJson(R"([{"u":0,"v":0},{"u":0,"v":0},{"u":0,"v":0},{"u":0,"v":0}])", "[]")},
        {"more colours than vertices",
         triangleJson("[]", R"([{"r":0,"g":0,"b":0},{"r":0,"g":0,"b":0},{"r":0,"g":0,"b":0},{"r":0,"g":0,"b":0}])")},
        {"normal without y", triangleJson("[]", "[]", R"(, "normals": [{"x": 0, "z": 1}])")},
        {"normals not a list", triangleJson("[]", "[]", R"(, "normals": 3)")},
        {"nested a million deep", std::string(1000000, '[')},
    };
    for (const auto& c : cases) {
        const std::string file = path("damaged.json");
        write(file, c.text);
        MeshBuilder m;
        // Starting from a filled builder shows that a failed load neither clears it nor leaves
        // part of the file behind.
        m.quad();
        const MeshBuilder before = m;
        EXPECT_FALSE(m.loadJSON(file.c_str())) << c.name;
        EXPECT_EQ(m.vertices, before.vertices) << c.name;
        EXPECT_EQ(m.indices, before.indices) << c.name;
    }
    MeshBuilder m;
    m.quad();
    // A missing file and a null path must also return false, with the quad's four vertices still
    // in place.
    EXPECT_FALSE(m.loadJSON(path("missing.json").c_str()));
    EXPECT_FALSE(m.loadJSON(nullptr));
    EXPECT_EQ(m.getVertexCount(), 4u);
}
