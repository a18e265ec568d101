/*
 * Checks how MeshBuilder turns glTF files into vertices and indices. Most tests assemble a small
 * document with the fixture, patch its JSON text where a special node or primitive is needed,
 * write it to the scratch folder, load it and compare the resulting slots with values worked out
 * beforehand. They cover component types, node transforms, normals, vertex layouts, strides and
 * refused input. Data must be added to a Document before it is written, and accessor numbers
 * follow the order of the add calls. File names are reused between cases, so a file is loaded
 * before the next case overwrites it.
 */
#include "engine/assets/MeshBuilder.h"
#include "engine/assets/gltf.h"

#include "GltfFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace gltffixture;

namespace {

// A triangle in the xy plane, counter-clockwise seen from +z, with unsigned-byte indices.
struct Triangle {
    Document d;
    int position, indices;
    // Positions become accessor 0 and indices accessor 1, so the first attribute a test adds to d
    // is accessor 2.
    Triangle() {
        position = d.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, FLOAT, "VEC3");
        indices = d.add<uint8_t>({0, 1, 2, 0}, UBYTE, "SCALAR", 0, 3); // 4th byte: padding
    }
    // extraAttributes is pasted straight after the POSITION member, so it must be empty or start
    // with a comma, as the text from attribute() does.
    std::string mesh(const std::string& extraAttributes = "") const {
        return singleMesh("\"POSITION\": " + std::to_string(position) + extraAttributes, indices);
    }
};

// The leading comma lets results be chained after another member: attribute("COLOR_0", 2) gives ,
// "COLOR_0": 2.
std::string attribute(const char* name, int accessor) {
    return std::string(", \"") + name + "\": " + std::to_string(accessor);
}

// Vertices lie one after another in a flat float array: with 11 slots per vertex, slot 3 of vertex
// 2 is element 25. fieldFirstSlot must not be negative, and the pointer is only good until
// m.vertices changes.
const float* slot(MeshBuilder& m, unsigned vertex, int fieldFirstSlot) {
    return m.vertices.data() + vertex * Mesh::vertexLayoutSizes[m.layout] + fieldFirstSlot;
}

} // namespace

TEST(GltfMesh, EveryAttributeComponentType) {
    // Each case adds one attribute (three equal elements) to the triangle; vertex 2 is checked.
    using Add = std::function<std::string(Document&)>;
    const struct {
        const char* name;
        Add add;
        const int* field; // per-layout first slot
        std::vector<float> expected;
        bool integers = false; // joint slots hold 32-bit integers
    } cases[] = {
        {"uv float",
         [](Document& d) {
             // The loader flips v, so 0.75 in the file is expected as 0.25 in the vertex.
             return attribute("TEXCOORD_0", d.add<float>({0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f}, FLOAT, "VEC2"));
         },
         Mesh::uvPositionInLayout,
         {0.25f, 0.25f}},
        {"uv unsigned byte",
         [](Document& d) {
             // The twelve bytes form six pairs laid 4 bytes apart. Vertex 2 takes the third, (255,
             // 0), which scales to (1, 0) and becomes (1, 1) once v is flipped.
             return attribute("TEXCOORD_0",
                              d.add<uint8_t>({255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}, UBYTE, "VEC2", 4));
         },
         Mesh::uvPositionInLayout,
         {1, 1}},
        {"uv unsigned short",
         [](Document& d) {
             // 65535 scales to 1, and the flip takes v from 1 to 0.
             return attribute("TEXCOORD_0", d.add<uint16_t>({0, 65535, 0, 65535, 0, 65535}, USHORT, "VEC2"));
         },
         Mesh::uvPositionInLayout,
         {0, 0}},
        {"uv signed byte",
         [](Document& d) {
             // Signed bytes are expected to read as (0, 0), not as their values, and the flip then
             // gives (0, 1). A missing attribute differs: its slots stay (0, 0) with no flip.
             return attribute("TEXCOORD_0", d.add<int8_t>({1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}, BYTE, "VEC2", 4));
         },
         Mesh::uvPositionInLayout,
         {0, 1}},
        {"uv missing", [](Document&) { return std::string(); }, Mesh::uvPositionInLayout, {0, 0}},
        {"colour float",
         [](Document& d) {
             return attribute("COLOR_0", d.add<float>({0.5f, 0.25f, 1, 0.5f, 0.25f, 1, 0.5f, 0.25f, 1}, FLOAT, "VEC3"));
         },
         Mesh::colorPositionInLayout,
         {0.5f, 0.25f, 1}},
        {"colour float with alpha",
         [](Document& d) {
             // Alpha is 0 here, so a loader that multiplied the colour by it would give black; the
             // three colour slots must come through unchanged.
             return attribute("COLOR_0",
                              d.add<float>({0.5f, 0.25f, 1, 0, 0.5f, 0.25f, 1, 0, 0.5f, 0.25f, 1, 0}, FLOAT, "VEC4"));
         },
         Mesh::colorPositionInLayout,
         {0.5f, 0.25f, 1}},
        {"colour unsigned byte",
         [](Document& d) {
             // Three bytes per colour at stride 4, so reading them as tightly packed would shift
             // the later vertices. 51 / 255 is 0.2.
             return attribute("COLOR_0", d.add<uint8_t>({255, 51, 0, 255, 51, 0, 255, 51, 0}, UBYTE, "VEC3", 4));
         },
         Mesh::colorPositionInLayout,
         {1, 0.2f, 0}},
        {"colour unsigned short",
         [](Document& d) {
             // 13107 / 65535 is 0.2; the fourth component is dropped.
             return attribute("COLOR_0", d.add<uint16_t>({0, 65535, 13107, 1, 0, 65535, 13107, 1, 0, 65535, 13107, 1},
                                                         USHORT, "VEC4"));
         },
         Mesh::colorPositionInLayout,
         {0, 1, 0.2f}},
        {"colour missing", [](Document&) { return std::string(); }, Mesh::colorPositionInLayout, {1, 1, 1}},
        {"joints unsigned byte",
         [](Document& d) {
             // Joint numbers are kept as they are, not scaled to 0 ... 1 like colours: 255 stays
             // 255.
             return attribute("JOINTS_0", d.add<uint8_t>({1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255}, UBYTE, "VEC4"));
         },
         Mesh::jointPositionInLayout,
         {1, 2, 3, 255},
         true},
        {"joints unsigned short",
         [](Document& d) {
             // 300 does not fit in a byte, and 65535 must not turn into -1, the value that marks
             // an unset joint.
             return attribute("JOINTS_0",
                              d.add<uint16_t>({300, 0, 7, 65535, 300, 0, 7, 65535, 300, 0, 7, 65535}, USHORT, "VEC4"));
         },
         Mesh::jointPositionInLayout,
         {300, 0, 7, 65535},
         true},
        {"joints float",
         [](Document& d) {
             // Floating-point joints are expected to give the same -1 in each slot as a missing
             // attribute.
             return attribute("JOINTS_0", d.add<float>({1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, FLOAT, "VEC4"));
         },
         Mesh::jointPositionInLayout,
         {-1, -1, -1, -1},
         true},
        {"joints missing",
         [](Document&) { return std::string(); },
         Mesh::jointPositionInLayout,
         {-1, -1, -1, -1},
         true},
        {"weights float",
         [](Document& d) {
             // Weights are divided by their sum: (1, 1, 0, 0) sums to 2 and becomes (0.5, 0.5, 0,
             // 0).
             return attribute("WEIGHTS_0", d.add<float>({1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}, FLOAT, "VEC4"));
         },
         Mesh::weightPositionInLayout,
         {0.5f, 0.5f, 0, 0}},
        {"weights unsigned byte",
         [](Document& d) {
             // Each byte scales to 1, the sum is 4, and each weight ends as 0.25.
             return attribute("WEIGHTS_0", d.add<uint8_t>({255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
                                                          UBYTE, "VEC4"));
         },
         Mesh::weightPositionInLayout,
         {0.25f, 0.25f, 0.25f, 0.25f}},
        {"weights unsigned short",
         [](Document& d) {
             return attribute("WEIGHTS_0",
                              d.add<uint16_t>({0, 65535, 0, 0, 0, 65535, 0, 0, 0, 65535, 0, 0}, USHORT, "VEC4"));
         },
         Mesh::weightPositionInLayout,
         {0, 1, 0, 0}},
        {"weights all zero",
         [](Document& d) {
             // A zero sum cannot be divided by; the weights must stay zero and not become NaN.
             return attribute("WEIGHTS_0", d.add<float>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, FLOAT, "VEC4"));
         },
         Mesh::weightPositionInLayout,
         {0, 0, 0, 0}},
        {"weights missing", [](Document&) { return std::string(); }, Mesh::weightPositionInLayout, {0, 0, 0, 0}},
    };
    // A fresh triangle per case keeps one case's accessors out of the next. The attribute is added
    // before writeGlb, because the file holds only what the buffer contains at that moment.
    for (const auto& c : cases) {
        Triangle t;
        const std::string extra = c.add(t.d);
        const std::string file = t.d.writeGlb("attribute", t.mesh(extra));
        MeshBuilder m;
        m.layout = Mesh::PositionUvColorNormalSkin;
        ASSERT_TRUE(m.loadGLB(file.c_str())) << c.name;
        ASSERT_EQ(m.getVertexCount(), 3u) << c.name;
        // This layout is the one used because the cases need uv, colour, joint and weight slots
        // together; in a layout without the field the first slot is negative.
        const float* values = slot(m, 2, c.field[m.layout]);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            if (c.integers) {
                int32_t joint;
                // The slot holds the bits of an integer inside a float array. Copying the bytes
                // reads them without converting the value or breaking the aliasing rules.
                std::memcpy(&joint, values + i, 4);
                EXPECT_EQ(joint, int32_t(c.expected[i])) << c.name << " component " << i;
            } else {
                EXPECT_NEAR(values[i], c.expected[i], 1e-6f) << c.name << " component " << i;
            }
        }
    }
}

// The same six indices are stored in each width and must come out as identical 32-bit values.
TEST(GltfMesh, EveryIndexType) {
    const struct {
        const char* name;
        std::function<int(Document&)> add;
    } cases[] = {
        {"unsigned byte",
         [](Document& d) {
             // Six indices count; the last two zeros are padding, and the explicit count of 6
             // keeps them out of the accessor.
             return d.add<uint8_t>({0, 1, 2, 2, 1, 0, 0, 0}, UBYTE, "SCALAR", 0, 6);
         }},
        {"unsigned short",
         [](Document& d) {
             return d.add<uint16_t>({0, 1, 2, 2, 1, 0, 0, 0}, USHORT, "SCALAR", 0, 6);
         }},
        {"unsigned int",
         [](Document& d) {
             // Six 32-bit values need no padding, so the count is left to be worked out from the
             // list.
             return d.add<uint32_t>({0, 1, 2, 2, 1, 0}, UINT, "SCALAR");
         }},
    };
    for (const auto& c : cases) {
        Document d;
        const int position = d.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, FLOAT, "VEC3");
        const int indices = c.add(d);
        MeshBuilder m;
        ASSERT_TRUE(
            m.loadGLB(d.writeGlb("indices", singleMesh("\"POSITION\": " + std::to_string(position), indices)).c_str()))
            << c.name;
        EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 0})) << c.name;
    }
}

TEST(GltfMesh, PositionsFollowTheNodeTransform) {
    Triangle t;
    // The sine and cosine of 45 degrees are both sqrt(0.5), so (0, 0, h, h) is a quarter turn
    // about z.
    const float h = std::sqrt(0.5f);
    std::string rest = t.mesh();
    // 11 is the length of the node text being replaced. std::to_string keeps six decimals, so the
    // rotation is slightly rounded and the results are compared within 1e-5.
    rest.replace(rest.find("{\"mesh\": 0}"), 11,
                 "{\"mesh\": 0, \"translation\": [1, 2, 3], \"scale\": [2, 2, 2], \"rotation\": [0, 0, " +
                     std::to_string(h) + ", " + std::to_string(h) + "]}");
    MeshBuilder m;
    ASSERT_TRUE(m.loadGLB(t.d.writeGlb("placed", rest).c_str()));
    // (1, 0, 0): scaled to (2, 0, 0), turned to (0, 2, 0), moved to (1, 4, 3).
    EXPECT_NEAR(m.getVertex(1)[0], 1, 1e-5f);
    EXPECT_NEAR(m.getVertex(1)[1], 4, 1e-5f);
    EXPECT_NEAR(m.getVertex(1)[2], 3, 1e-5f);
    // The origin is moved by the translation alone, to (1, 2, 3).
    EXPECT_NEAR(m.getVertex(0)[1], 2, 1e-5f);
}

namespace {

// A triangle in the plane x + y = 0 whose front face (counter-clockwise) looks along (-1, -1, 0),
// given that normal when `normal` is set; the nodes are the document's "nodes" array, mesh 0 on one.
std::string tiltedTriangle(const std::string& nodes, bool normal, const std::vector<float>& normalValue = {}) {
    // The edges from vertex 0 are (1, -1, 0) and (0, 0, 1), whose cross product is (-1, -1, 0).
    // normalValue goes to all three vertices just as given, without being normalised, and is
    // ignored when normal is false.
    Document d;
    const int position = d.add<float>({0, 0, 0, 1, -1, 0, 0, 0, 1}, FLOAT, "VEC3");
    const int indices = d.add<uint8_t>({0, 1, 2, 0}, UBYTE, "SCALAR", 0, 3);
    std::string attributes = "\"POSITION\": " + std::to_string(position);
    if (normal) {
        const float h = std::sqrt(0.5f);
        std::vector<float> n = normalValue.empty() ? std::vector<float>{-h, -h, 0} : normalValue;
        attributes +=
            attribute("NORMAL", d.add<float>({n[0], n[1], n[2], n[0], n[1], n[2], n[0], n[1], n[2]}, FLOAT, "VEC3"));
    }
    std::string rest = singleMesh(attributes, indices);
    // The 13 characters cover the whole array with its brackets, so nodes must bring its own
    // brackets and may hold several nodes.
    rest.replace(rest.find("[{\"mesh\": 0}]"), 13, nodes);
    // The versions with and without normals get separate names, so writing one leaves the other in
    // place.
    return d.writeGlb(normal ? "tilted" : "tilted-faces", rest);
}

// The rotation by `radians` about `axis` as the four glTF numbers.
std::string rotation(float x, float y, float z, float radians) {
    // A unit quaternion is the unit axis times the sine of half the angle, then the cosine of that
    // half. Dividing by length lets callers pass axes such as (1, 2, 3); a zero axis would divide
    // by zero.
    const float length = std::sqrt(x * x + y * y + z * z), s = std::sin(radians / 2) / length;
    return "[" + std::to_string(x * s) + ", " + std::to_string(y * s) + ", " + std::to_string(z * s) + ", " +
           std::to_string(std::cos(radians / 2)) + "]";
}

} // namespace

TEST(GltfMesh, NormalsTurnWithTheNodeByItsInverseTranspose) {
    // The normals of the file, once placed, must be those of the placed triangle itself: the face
    // normals the builder computes from the placed positions (or their opposite for a mirroring
    // node, whose counter-clockwise side is the back). A normal merely turned, or moved by the
    // transform itself, leans wrongly under non-uniform scale.
    const struct {
        const char* name;
        std::string nodes;
        // Set for a node with negative determinant. Scale (-1, 2, 1) takes the file's normal along
        // (1, -1/2, 0), while the placed triangle's own face normal is along (-2, 1, 0), the exact
        // opposite direction.
        bool mirrors = false;
    } cases[] = {
        {"quarter turn, scale 4 along x",
         "[{\"mesh\": 0, \"translation\": [1, 2, 3], \"scale\": [4, 1, 1], \"rotation\": " +
             rotation(0, 0, 1, 1.5708f) + "}]"},
        {"oblique turn, three scales",
         "[{\"mesh\": 0, \"scale\": [0.5, 3, 2], \"rotation\": " + rotation(1, 2, 3, 1.0f) + "}]"},
        {"a parent's turn, the node's own scale", "[{\"children\": [1], \"rotation\": " + rotation(1, 0, 0, 1.5708f) +
                                                      "}, {\"mesh\": 0, \"scale\": [1, 2, 3]}]"},
        {"mirrored along x", "[{\"mesh\": 0, \"scale\": [-1, 2, 1]}]", true},
    };
    for (const auto& c : cases) {
        // Both builders load the same placed triangle; only the first file carries normals, so the
        // second shows what the geometry itself gives.
        MeshBuilder given, computed;
        ASSERT_TRUE(given.loadGLB(tiltedTriangle(c.nodes, true).c_str())) << c.name;
        ASSERT_TRUE(computed.loadGLB(tiltedTriangle(c.nodes, false).c_str())) << c.name;
        for (unsigned v = 0; v < 3; ++v) {
            const float* n = given.getNormal(v);
            // Length is checked apart from direction, so a failure tells a missing normalisation
            // from a wrong turn.
            EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f) << c.name;
            for (int i = 0; i < 3; ++i) {
                const float expected = computed.getNormal(v)[i] * (c.mirrors ? -1 : 1);
                EXPECT_NEAR(n[i], expected, 1e-5f) << c.name << ": vertex " << v << " component " << i;
            }
        }
    }
    // The first case worked by hand: (-1, -1, 0) through the inverse scale is (-1/4, -1, 0), along
    // (-1, -4, 0) / sqrt(17), which the quarter turn takes to (4, -1, 0) / sqrt(17).
    MeshBuilder m;
    // The loop compares two results of the same builder; these fixed numbers would also catch an
    // error shared by both.
    ASSERT_TRUE(m.loadGLB(tiltedTriangle(cases[0].nodes, true).c_str()));
    EXPECT_NEAR(m.getNormal(0)[0], 4 / std::sqrt(17.0f), 1e-5f);
    EXPECT_NEAR(m.getNormal(0)[1], -1 / std::sqrt(17.0f), 1e-5f);
    EXPECT_NEAR(m.getNormal(0)[2], 0, 1e-5f);
}

// Covers the inputs where the inverse transpose does nothing useful: a transform that leaves
// directions alone, one without an inverse, and a normal without a direction. None may end up as
// NaN or be needlessly altered.
TEST(GltfMesh, NormalsANodeCannotTurnKeepASafeValue) {
    const float h = std::sqrt(0.5f);
    const struct {
        const char* name;
        std::string nodes;
        std::vector<float> normal, expected;
    } cases[] = {
        // Directions unchanged: the file's values as they are, even when not of unit length.
        {"uniform scale, no turn",
         "[{\"mesh\": 0, \"translation\": [1, 2, 3], \"scale\": [2, 2, 2]}]",
         {0, 0, 0.5f},
         {0, 0, 0.5f}},
        // A node scaled to nothing on one axis has no inverse: the normal keeps the turned direction.
        {"zero scale",
         "[{\"mesh\": 0, \"scale\": [1, 1, 0], \"rotation\": " + rotation(0, 0, 1, 1.5708f) + "}]",
         {-h, -h, 0},
         {h, -h, 0}},
        {"zero normal",
         "[{\"mesh\": 0, \"scale\": [2, 1, 1], \"rotation\": " + rotation(0, 0, 1, 1.5708f) + "}]",
         {0, 0, 0},
         {0, 0, 0}},
    };
    // For the zero scale, the quarter turn takes (x, y) to (-y, x), so (-h, -h, 0) is expected at
    // (h, -h, 0).
    for (const auto& c : cases) {
        MeshBuilder m;
        ASSERT_TRUE(m.loadGLB(tiltedTriangle(c.nodes, true, c.normal).c_str())) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m.getNormal(2)[i], c.expected[i], 1e-5f) << c.name << " component " << i;
    }
    MeshBuilder kept;
    ASSERT_TRUE(kept.loadGLB(tiltedTriangle(cases[0].nodes, true, cases[0].normal).c_str()));
    // Exact equality here, unlike the tolerance above: the stored 0.5 must come back bit for bit,
    // with no rescaling on the way.
    EXPECT_EQ(kept.getNormal(1)[2], 0.5f);
}

// A file with a value that is not finite must fail to load, say why on stderr and leave the
// builder's earlier content alone.
TEST(GltfMesh, NonFiniteValuesAreRefused) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Each case gives the primitive's attributes and node; the triangle is otherwise valid.
    const struct {
        const char* name;
        std::function<std::string(Document&)> attributes;
        // These defaults serve the cases that put the bad value in the binary buffer. JSON has no
        // way to write infinity or NaN, so the last case uses a number too large for a float
        // instead.
        const char* node = "{\"mesh\": 0}";
        const char* message = "infinite or NaN";
    } cases[] = {
        {"+inf position",
         [=](Document& d) {
             return "\"POSITION\": " + std::to_string(d.add<float>({0, 0, 0, inf, 0, 0, 0, 1, 0}, FLOAT, "VEC3"));
         }},
        {"NaN position",
         [=](Document& d) {
             return "\"POSITION\": " + std::to_string(d.add<float>({0, 0, 0, 1, 0, 0, 0, nan, 0}, FLOAT, "VEC3"));
         }},
        {"-inf normal",
         [=](Document& d) {
             // Only the last vertex is bad, so a check that stopped at the first vertex would miss
             // it.
             return "\"POSITION\": 0" +
                    attribute("NORMAL", d.add<float>({0, 0, 1, 0, 0, 1, 0, 0, -inf}, FLOAT, "VEC3"));
         }},
        {"+inf texture coordinate",
         [=](Document& d) {
             return "\"POSITION\": 0" + attribute("TEXCOORD_0", d.add<float>({0, 0, inf, 0, 0, 1}, FLOAT, "VEC2"));
         }},
        {"NaN colour",
         [=](Document& d) {
             return "\"POSITION\": 0" +
                    attribute("COLOR_0", d.add<float>({1, 1, 1, 1, nan, 1, 1, 1, 1}, FLOAT, "VEC3"));
         }},
        {"+inf weight",
         [=](Document& d) {
             return "\"POSITION\": 0" +
                    attribute("WEIGHTS_0", d.add<float>({1, 0, 0, 0, 1, 0, 0, 0, inf, 0, 0, 0}, FLOAT, "VEC4"));
         }},
        {"translation beyond the float range", [](Document&) { return std::string("\"POSITION\": 0"); },
         "{\"mesh\": 0, \"translation\": [1e39, 0, 0]}", "beyond the float range"},
    };
    for (const auto& c : cases) {
        Document d;
        // Cases that spoil another attribute name accessor 0 directly, so this must stay the first
        // add. The two position cases add their own accessor and leave this one unused.
        d.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, FLOAT, "VEC3"); // accessor 0: finite positions
        const std::string attributes = c.attributes(d);
        const int indices = d.add<uint8_t>({0, 1, 2, 0}, UBYTE, "SCALAR", 0, 3);
        std::string rest = singleMesh(attributes, indices);
        rest.replace(rest.find("{\"mesh\": 0}"), 11, c.node);
        const std::string file = d.writeGlb("nonfinite", rest);
        MeshBuilder m;
        // The layout has to hold colours and weights, since a field absent from the layout is not
        // written.
        m.layout = Mesh::PositionUvColorNormalSkin;
        // The quad gives the builder known content; with an empty one, a load that cleared it
        // before failing would go unnoticed.
        m.quad();
        const MeshBuilder before = m;
        ::testing::internal::CaptureStderr();
        // EXPECT rather than ASSERT: returning here would leave stderr captured, with no matching
        // GetCapturedStderr.
        EXPECT_FALSE(m.loadGLB(file.c_str())) << c.name;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.message), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(m.vertices, before.vertices) << c.name;
        EXPECT_EQ(m.indices, before.indices) << c.name;
    }
}

TEST(GltfMesh, APrimitiveWithoutIndicesTakesItsVerticesInOrder) {
    // Two triangles of six vertices, once without indices and once with 0 ... 5 written out.
    Document d;
    const int position = d.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, FLOAT, "VEC3");
    const int indices = d.add<uint8_t>({0, 1, 2, 3, 4, 5, 0, 0}, UBYTE, "SCALAR", 0, 6);
    const std::string indexed = singleMesh("\"POSITION\": " + std::to_string(position), indices);
    std::string unindexed = indexed;
    // Removes the member name and one further character, the index accessor's digit. That is
    // enough because the accessor is number 1; a two-digit number would leave a stray digit in the
    // JSON.
    unindexed.erase(unindexed.find(", \"indices\""), std::string(", \"indices\": ").size() + 1);
    ASSERT_EQ(unindexed.find("indices"), std::string::npos);
    MeshBuilder listed, inOrder, text;
    ASSERT_TRUE(listed.loadGLB(d.writeGlb("indexed", indexed).c_str()));
    ASSERT_TRUE(inOrder.loadGLB(d.writeGlb("unindexed", unindexed).c_str()));
    ASSERT_TRUE(text.loadGLTF(d.writeGltf("unindexed", unindexed).c_str()));
    EXPECT_EQ(inOrder.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(inOrder.vertices, listed.vertices); // normals computed from the same triangles
    EXPECT_EQ(text.vertices, listed.vertices);
    EXPECT_EQ(text.indices, inOrder.indices);
    // Vertex 4 belongs to the second triangle, so this shows that the normals were computed past
    // the first three vertices.
    EXPECT_FLOAT_EQ(inOrder.getNormal(4)[2], 1.0f);
}

// The triangle is counter-clockwise seen from +z, so each vertex should get (0, 0, 1).
TEST(GltfMesh, MissingNormalsAreComputedFromTheFaces) {
    Triangle t;
    MeshBuilder m;
    ASSERT_TRUE(m.loadGLB(t.d.writeGlb("nonormals", t.mesh()).c_str()));
    for (unsigned v = 0; v < 3; ++v)
        EXPECT_FLOAT_EQ(m.getNormal(v)[2], 1.0f);
}

TEST(GltfMesh, ChildMeshIsPlacedByItsAncestors) {
    Triangle t;
    std::string rest = t.mesh();
    // The middle nodes carry no mesh. The root's scale also stretches the translations below it, 5
    // to 10 and 1 to 2, so composing the nodes in the wrong order gives other positions.
    rest.replace(rest.find("[{\"mesh\": 0}]"), 13,
                 R"([{"children": [1], "translation": [10, 0, 0], "scale": [2, 2, 2]},
                     {"children": [2], "translation": [0, 5, 0]},
                     {"mesh": 0, "translation": [0, 0, 1]}])");
    MeshBuilder m;
    ASSERT_TRUE(m.loadGLB(t.d.writeGlb("child", rest).c_str()));
    // World = T(10,0,0) S(2) x T(0,5,0) x T(0,0,1): (x, y, z) -> (10 + 2x, 10 + 2y, 2 + 2z).
    const float expected[3][3] = {{10, 10, 2}, {12, 10, 2}, {10, 12, 2}};
    for (unsigned v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.getVertex(v)[c], expected[v][c], 1e-5f) << v << "," << c;
}

TEST(GltfMesh, TextFormWithItsBinaryMatchesTheBinaryForm) {
    Triangle t;
    const int uv = t.d.add<float>({0, 0, 1, 0, 0, 1}, FLOAT, "VEC2");
    const std::string rest = t.mesh(attribute("TEXCOORD_0", uv));
    MeshBuilder fromText, fromBinary, byName;
    ASSERT_TRUE(fromText.loadGLTF(t.d.writeGltf("pair", rest).c_str()));
    ASSERT_TRUE(fromBinary.loadGLB(t.d.writeGlb("pair", rest).c_str()));
    EXPECT_EQ(fromText.vertices, fromBinary.vertices);
    EXPECT_EQ(fromText.indices, fromBinary.indices);
    EXPECT_EQ(fromText.getVertexCount(), 3u);
    // load is given only a path, so the form has to be told from the file itself. It reads the
    // files written just above, which must therefore come first.
    ASSERT_TRUE(byName.load(path("pair.gltf").c_str()));
    EXPECT_EQ(byName.vertices, fromText.vertices);
    // The same builder loads again: equal vertices show that a load replaces the earlier content
    // and does not add to it.
    ASSERT_TRUE(byName.load(path("pair.glb").c_str()));
    EXPECT_EQ(byName.vertices, fromText.vertices);
}

TEST(GltfMesh, LayoutsWithoutAFieldSkipIt) {
    // A fully attributed, skinned triangle read into each layout: positions everywhere, and only
    // the fields of that layout written.
    Triangle t;
    // The uv is 0.5 in both components, which the flip of v leaves unchanged.
    const std::string extra =
        attribute("NORMAL", t.d.add<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}, FLOAT, "VEC3")) +
        attribute("TEXCOORD_0", t.d.add<float>({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, FLOAT, "VEC2")) +
        attribute("COLOR_0", t.d.add<float>({1, 0, 0, 1, 0, 0, 1, 0, 0}, FLOAT, "VEC3")) +
        attribute("JOINTS_0", t.d.add<uint8_t>({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, UBYTE, "VEC4")) +
        attribute("WEIGHTS_0", t.d.add<float>({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, FLOAT, "VEC4"));
    const std::string file = t.d.writeGlb("layouts", t.mesh(extra));
    for (int layout = 0; layout < Mesh::layoutCount; ++layout) {
        MeshBuilder m;
        // The layout is set before loading because it decides how many slots each vertex gets and
        // which fields are written.
        m.layout = Mesh::VertexInputDesc(layout);
        ASSERT_TRUE(m.loadGLB(file.c_str())) << layout;
        ASSERT_EQ(m.vertices.size(), 3u * Mesh::vertexLayoutSizes[layout]) << layout;
        EXPECT_EQ(m.getVertex(1)[0], 1.0f) << layout;
        // A negative first slot means the layout lacks the field, and its getter must not be used
        // then.
        if (Mesh::uvPositionInLayout[layout] >= 0) {
            EXPECT_EQ(m.getTexCoord(1)[0], 0.5f) << layout;
        }
        if (Mesh::colorPositionInLayout[layout] >= 0) {
            EXPECT_EQ(m.getColor(1)[0], 1.0f) << layout;
        }
        if (Mesh::normalPositionInLayout[layout] >= 0) {
            EXPECT_EQ(m.getNormal(1)[2], 1.0f) << layout;
        }
    }
    // Layout 0 ignores the joints: its 11 slots per vertex are position, uv, colour and normal only.
    MeshBuilder m;
    ASSERT_TRUE(m.loadGLB(file.c_str()));
    // Slots 11 to 21 are vertex 1: three for position, two for uv, three for colour and three for
    // normal.
    const std::vector<float> vertex1(m.vertices.begin() + 11, m.vertices.begin() + 22);
    EXPECT_EQ(vertex1, (std::vector<float>{1, 0, 0, 0.5f, 0.5f, 1, 0, 0, 0, 0, 1}));
}

TEST(GltfMesh, InterleavedAttributesAreReadWithTheirStride) {
    // Positions and uvs of the three vertices in one view, 20 bytes per vertex.
    Document d;
    const std::vector<float> interleaved = {0, 0, 0, 0.1f, 0.2f, 1, 0, 0, 0.3f, 0.4f, 0, 1, 0, 0.5f, 0.6f};
    std::string bytes(interleaved.size() * 4, '\0');
    std::memcpy(bytes.data(), interleaved.data(), bytes.size());
    // Element size and stride are both 20, so the bytes are copied unchanged but the view still
    // states its byteStride.
    const int view = d.addView(bytes, 20, 20);
    const int position = d.addAccessor(view, FLOAT, 3, "VEC3");
    // The uv starts after the three position floats, 12 bytes into each vertex. Both accessors
    // share the view and step by its stride of 20.
    const int uv = d.addAccessor(view, FLOAT, 3, "VEC2", ", \"byteOffset\": 12");
    const int indices = d.add<uint16_t>({0, 1, 2, 0}, USHORT, "SCALAR", 0, 3);
    MeshBuilder m;
    ASSERT_TRUE(m.loadGLB(
        d.writeGlb("interleaved",
                   singleMesh("\"POSITION\": " + std::to_string(position) + attribute("TEXCOORD_0", uv), indices))
            .c_str()));
    EXPECT_EQ(m.getVertex(2)[1], 1.0f);
    EXPECT_FLOAT_EQ(m.getTexCoord(1)[0], 0.3f);
    // Only v is flipped: the stored 0.4 is expected as 0.6, while u stays 0.3.
    EXPECT_FLOAT_EQ(m.getTexCoord(1)[1], 1 - 0.4f);
    EXPECT_FLOAT_EQ(m.getTexCoord(2)[1], 1 - 0.6f);
}

// A round trip through saveToGLB and loadGLB must return the cube with its vertices in the same
// order.
TEST(GltfMesh, ReadsWhatTheGlbWriterWrites) {
    MeshBuilder saved;
    saved.cube();
    const std::string file = path("cube.glb");
    ASSERT_TRUE(saved.saveToGLB(file.c_str()));
    MeshBuilder loaded;
    ASSERT_TRUE(loaded.loadGLB(file.c_str()));
    EXPECT_EQ(loaded.indices, saved.indices);
    // ASSERT, because the loop indexes both arrays by the saved size and would read past a shorter
    // one.
    ASSERT_EQ(loaded.vertices.size(), saved.vertices.size());
    for (size_t i = 0; i < saved.vertices.size(); ++i)
        EXPECT_NEAR(loaded.vertices[i], saved.vertices[i], 1e-6f) << i;
}

// Tried in turn: no mesh, a mesh entry with nothing in it, and no asset. Each call must return
// false and leave the quad's four vertices in place.
TEST(GltfMesh, FillMeshNeedsAPrimitive) {
    gltf_asset asset;
    asset.meshes.resize(1);
    MeshBuilder m;
    m.quad();
    EXPECT_FALSE(m.fillMesh(&asset, nullptr, nullptr, 0, nullptr));
    EXPECT_FALSE(m.fillMesh(&asset, &asset.meshes[0], nullptr, 0, nullptr));
    EXPECT_FALSE(m.fillMesh(nullptr, &asset.meshes[0], nullptr, 0, nullptr));
    EXPECT_EQ(m.getVertexCount(), 4u);
}
