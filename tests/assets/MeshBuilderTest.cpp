/*
 * Runs MeshBuilder on small shapes whose results can be worked out by hand. Tests build a quad, a
 * cube or a few points, apply an operation such as saving, appending or computing normals, and
 * then inspect the vertex and index arrays or the getters' results. They therefore depend on the
 * order in which the shapes emit their vertices and on where each layout keeps its fields. File
 * tests save to the scratch folder and load the result into another mesh.
 */
#include "engine/assets/MeshBuilder.h"

#include "AssetFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A failed ASSERT leaves this helper only, not the calling test, but it does prevent reading
// through the null pointer that the getters return for a missing field or vertex.
void expectVec3(const float* actual, vec3f expected, float tolerance = 1e-6f) {
    ASSERT_NE(actual, nullptr);
    EXPECT_NEAR(actual[0], expected.x, tolerance);
    EXPECT_NEAR(actual[1], expected.y, tolerance);
    EXPECT_NEAR(actual[2], expected.z, tolerance);
}

} // namespace

TEST(MeshBuilder, QuadMeshFileIs210BytesAndReadsBack) {
    MeshBuilder quad;
    quad.quad();
    const std::string file = assetfiles::path("quad.mesh");
    ASSERT_TRUE(quad.saveToMESH(file.c_str()));
    // 2 + 4 + 4 header bytes, 4 vertices of 11 floats, 6 indices.
    const assetfiles::Bytes bytes = assetfiles::read(file);
    ASSERT_EQ(bytes.size(), 210u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[2], 4); // vertex count
    EXPECT_EQ(bytes[6], 6); // index count

    MeshBuilder loaded(file.c_str());
    EXPECT_EQ(loaded.getVertexCount(), 4u);
    EXPECT_EQ(loaded.indices, (std::vector<uint32_t>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(loaded.vertices, quad.vertices);
    expectVec3(loaded.getVertex(3), {1, 1, 0});
    expectVec3(loaded.getColor(2), {1, 1, 1});
    EXPECT_EQ(loaded.getTexCoord(1)[1], 1.0f);
}

TEST(MeshBuilder, SkinnedLayoutRoundTripsJointsBitForBit) {
    MeshBuilder mesh;
    mesh.layout = Mesh::PositionUvNormalSkin;
    mesh.addPoint(1, 2, 3);
    // Joints are integers kept in float slots. -1 has a bit pattern that reads as NaN, and 65536
    // does not fit 16 bits, so a conversion or a narrower field on the way would show.
    mesh.setJoint(0, {7, -1, 65536, 3});
    mesh.setWeight(0, {0.5f, 0.25f, 0.25f, 0});
    mesh.addIndice(0, 0, 0);
    const std::string file = assetfiles::path("skin.mesh");
    ASSERT_TRUE(mesh.saveToMESH(file.c_str()));
    MeshBuilder loaded;
    ASSERT_TRUE(loaded.loadMESH(file.c_str()));
    EXPECT_EQ(loaded.layout, Mesh::PositionUvNormalSkin);
    int32_t joints[4];
    // Copies the raw bits; converting the slots from float would not give the integers back. Entry
    // 5 of the position tables belongs to the skinned layout.
    std::memcpy(joints, loaded.vertices.data() + Mesh::jointPositionInLayout[5], sizeof joints);
    EXPECT_EQ(joints[1], -1);
    EXPECT_EQ(joints[2], 65536);
    EXPECT_EQ(loaded.vertices[Mesh::weightPositionInLayout[5] + 1], 0.25f);
}

// The reader is chosen by the first known name found anywhere in the path, in a fixed order.
TEST(MeshBuilder, LoadChoosesReaderBySubstringInFixedOrder) {
    MeshBuilder quad;
    quad.quad();
    struct Case {
        const char* name;
        bool readsMeshFile;
    };
    const Case cases[] = {
        {"plain.mesh", true},       {"foo.meshes", true},       // ".mesh" anywhere in the name
        {"x.mesh.bak", true},       {"model.mesh.json", false}, // ".json" is looked for first
        {"model.json.mesh", false}, {"a.gltf.mesh", true},      // ".mesh" comes before ".gltf"
        {"a.glb.mesh", true},       {"model.obj", false},       // no reader at all
        {"MODEL.MESH", false},                                  // case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = assetfiles::path(c.name);
        // The contents are the same valid mesh under each name, so the name alone decides the
        // outcome.
        ASSERT_TRUE(quad.saveToMESH(file.c_str()));
        MeshBuilder mesh;
        mesh.layout = Mesh::PositionOnly;
        mesh.addPoint(5, 5, 5);
        EXPECT_EQ(mesh.load(file.c_str()), c.readsMeshFile);
        EXPECT_EQ(mesh.getVertexCount(), c.readsMeshFile ? 4u : 1u);
        if (!c.readsMeshFile) {
            EXPECT_EQ(mesh.layout, Mesh::PositionOnly) << "mesh must stay untouched";
        }
    }
}

TEST(MeshBuilder, MissingFileLeavesMeshAsItWas) {
    MeshBuilder mesh;
    mesh.quad();
    const std::vector<float> before = mesh.vertices;
    // A file that cannot be opened leaves the old contents, whereas a file that opens but proves
    // damaged empties the mesh, as the damaged-file tests require.
    EXPECT_FALSE(mesh.load(assetfiles::path("absent.mesh").c_str()));
    EXPECT_EQ(mesh.vertices, before);
    EXPECT_EQ(mesh.indices.size(), 6u);
    EXPECT_FALSE(mesh.load(nullptr));
}

TEST(MeshBuilder, LoadOffsetedMovesOnlyPositions) {
    MeshBuilder quad;
    quad.quad();
    const std::string file = assetfiles::path("offset.mesh");
    ASSERT_TRUE(quad.saveToMESH(file.c_str()));
    MeshBuilder mesh;
    ASSERT_TRUE(mesh.loadOffseted(file.c_str(), {10, 20, 30}));
    expectVec3(mesh.getVertex(3), {11, 21, 30});
    expectVec3(mesh.getColor(3), {1, 1, 1});
    EXPECT_EQ(mesh.getTexCoord(3)[0], 1.0f);
}

TEST(MeshBuilder, AppendShiftsIndicesByVerticesBefore) {
    MeshBuilder base, other;
    base.quad();
    other.quad();
    // Scaling makes the second quad recognisable: its corner (1, 1, 0) becomes (2, 3, 0) and lands
    // at vertex 4 + 3 = 7.
    other.scaleModel(2, 3, 1);
    ASSERT_TRUE(base.append(other));
    EXPECT_EQ(base.getVertexCount(), 8u);
    EXPECT_EQ(base.indices, (std::vector<uint32_t>{0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}));
    expectVec3(base.getVertex(7), {2, 3, 0});

    // Source and destination are the same arrays here, so the copy must not be upset by their
    // growth. The 8 vertices already present shift the indices: 0 becomes 8 and 7 becomes 15.
    ASSERT_TRUE(base.append(base)); // appending itself doubles it
    EXPECT_EQ(base.getVertexCount(), 16u);
    EXPECT_EQ(base.indices[12], 8u);
    EXPECT_EQ(base.indices.back(), 15u);

    MeshBuilder differentLayout;
    differentLayout.layout = Mesh::PositionOnly;
    differentLayout.addPoint(0, 0, 0);
    EXPECT_FALSE(base.append(differentLayout));
    EXPECT_EQ(base.getVertexCount(), 16u);
}

TEST(MeshBuilder, ResizeFillsWithZerosAndAddPointReturnsSlot) {
    MeshBuilder mesh;
    mesh.resizeVertexArray(3);
    EXPECT_EQ(mesh.vertices, std::vector<float>(33, 0.0f));
    mesh.resizeIndexArray(4);
    EXPECT_EQ(mesh.indices, std::vector<uint32_t>(4, 0u));
    // The return value is the offset of the new vertex in the float array, 3 * 11, not its number.
    EXPECT_EQ(mesh.addPoint(1, 2, 3), 33);
    EXPECT_EQ(mesh.getVertexCount(), 4u);
    mesh.setIndice(1, 7, 8, 9); // would need entries 3..5: ignored
    EXPECT_EQ(mesh.indices, std::vector<uint32_t>(4, 0u));
    mesh.resizeIndexArray(6);
    mesh.setIndice(1, 7, 8, 9);
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 0, 0, 7, 8, 9}));
    mesh.reset();
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
}

// Fields a layout lacks, and vertices past the end, are neither written nor handed out.
TEST(MeshBuilder, FieldAccessStaysInsideVertexAndArray) {
    MeshBuilder mesh;
    mesh.layout = Mesh::PositionUv;
    mesh.resizeVertexArray(2);
    mesh.setColor(0, 9, 9, 9);
    mesh.setNormal(1, 9, 9, 9);
    mesh.setPoint(2, 9, 9, 9);
    mesh.setTexCoords(-1, 9, 9);
    // Two vertices of 5 floats, all still 0: the layout has neither colour nor normal, and
    // vertices 2 and -1 do not exist.
    EXPECT_EQ(mesh.vertices, std::vector<float>(10, 0.0f));
    EXPECT_EQ(mesh.getColor(0), nullptr);
    EXPECT_EQ(mesh.getNormal(0), nullptr);
    EXPECT_EQ(mesh.getVertex(2), nullptr);
    mesh.setTexCoords(1, 0.25f, 0.75f);
    // Vertex 1 starts at float 5 and its texture coordinates follow three position floats, so they
    // are at 8 and 9.
    EXPECT_EQ(mesh.vertices[8], 0.25f);
    EXPECT_EQ(mesh.vertices[9], 0.75f);
}

TEST(MeshBuilder, SmoothNormalsAverageFacesAndDefaultToUp) {
    // Two triangles folded along the x axis: one in the z = 0 plane facing +z, one in the y = 0
    // plane facing -y. Vertex 4 belongs to no triangle.
    MeshBuilder mesh;
    mesh.addPoint(0, 0, 0);
    mesh.addPoint(1, 0, 0);
    mesh.addPoint(0, 1, 0);
    mesh.addPoint(0, 0, 1);
    mesh.addPoint(5, 5, 5);
    mesh.addIndice(0, 1, 2);
    mesh.addIndice(0, 1, 3);
    mesh.computeNormalsFromFaces();
    // The face normals are (0, 0, 1) and (0, -1, 0). Their sum (0, -1, 1) has length sqrt(2),
    // which leaves sqrt(0.5) in two of the parts. The triangles are equally large, so weighting by
    // area would give the same result.
    const float h = std::sqrt(0.5f);
    expectVec3(mesh.getNormal(0), {0, -h, h});
    expectVec3(mesh.getNormal(1), {0, -h, h});
    expectVec3(mesh.getNormal(2), {0, 0, 1});
    expectVec3(mesh.getNormal(3), {0, -1, 0});
    expectVec3(mesh.getNormal(4), {0, 0, 1});

    // This variant writes a face's normal to its three corners without summing, so the result for
    // a shared corner depends on triangle order.
    mesh.computeNormalsFromFacesNonSharedVertices();
    expectVec3(mesh.getNormal(0), {0, -1, 0}); // the last triangle wins
    expectVec3(mesh.getNormal(2), {0, 0, 1});
}

TEST(MeshBuilder, NormalsSkipTrianglesNamingMissingVertices) {
    MeshBuilder mesh;
    mesh.quad();
    // Corners 0 and 1 exist but 99 does not, so the triangle must be left out entirely rather than
    // affect its valid corners.
    mesh.addIndice(0, 1, 99);
    mesh.computeNormalsFromFaces();
    expectVec3(mesh.getNormal(0), {0, 0, 1});
    mesh.computeNormalsFromFacesNonSharedVertices();
    expectVec3(mesh.getNormal(3), {0, 0, 1});
}

// Every triangle of the closed shapes must face away from the shape's centre, and the normals the
// shapes carry must agree with the faces' winding.
TEST(MeshBuilder, CubeAndCylinderFaceOutwards) {
    struct Case {
        const char* name;
        vec3f centre;
        unsigned vertices, triangles;
    };
    MeshBuilder cube, cylinder;
    cube.cube();
    cylinder.cylinder(2.0f, 12, 3.0f);
    // The cube has 4 vertices for each of its 6 faces, so that a corner can carry three different
    // normals. The cylinder has 4 triangles per side, 12 * 4 = 48, and its centre is at half its
    // height of 3.
    const std::pair<MeshBuilder*, Case> shapes[] = {
        {&cube, {"cube", {0.5f, 0.5f, 0.5f}, 24, 12}},
        {&cylinder, {"cylinder", {0, 0, 1.5f}, 2 * 13 + 2 * 13, 12 * 4}},
    };
    for (const auto& [mesh, c] : shapes) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(mesh->getVertexCount(), c.vertices);
        ASSERT_EQ(mesh->indices.size(), 3u * c.triangles);
        const MeshBuilder original = *mesh;
        mesh->computeNormalsFromFacesNonSharedVertices();
        for (size_t t = 0; t < mesh->indices.size(); t += 3) {
            float centroid[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    centroid[a] += mesh->getVertex(mesh->indices[t + k])[a] / 3;
            const float* n = mesh->getNormal(mesh->indices[t]);
            // Dot product of the way from the centre to the triangle's middle with its normal. For
            // the cube's top that is 0.5 * 1, and an inward winding would make it negative.
            const float outward = (centroid[0] - c.centre.x) * n[0] + (centroid[1] - c.centre.y) * n[1] +
                                  (centroid[2] - c.centre.z) * n[2];
            EXPECT_GT(outward, 0.0f) << "triangle " << t / 3;
        }
        if (std::string(c.name) == "cube") {
            EXPECT_EQ(mesh->vertices, original.vertices) << "stored normals differ from the winding";
        }
    }
    float bounds[6] = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
    for (unsigned v = 0; v < cube.getVertexCount(); ++v)
        for (int a = 0; a < 3; ++a) {
            bounds[a] = std::min(bounds[a], cube.getVertex(v)[a]);
            bounds[a + 3] = std::max(bounds[a + 3], cube.getVertex(v)[a]);
        }
    EXPECT_EQ(std::vector<float>(bounds, bounds + 6), (std::vector<float>{0, 0, 0, 1, 1, 1}));
}

TEST(MeshBuilder, CylinderAppendsToExistingMesh) {
    MeshBuilder mesh;
    mesh.quad();
    mesh.cylinder(1.0f, 3, 1.0f);
    EXPECT_EQ(mesh.getVertexCount(), 4u + 8 + 8);
    EXPECT_EQ(mesh.indices.size(), 6u + 3 * 12);
    EXPECT_EQ(mesh.indices[6], 4u);
    mesh.cylinder(1.0f, 2, 1.0f); // too few sides: nothing
    EXPECT_EQ(mesh.getVertexCount(), 20u);
}

TEST(MeshBuilder, RayFindsNearestTriangle) {
    MeshBuilder mesh;
    mesh.cube();
    float distance = -1;
    // The ray crosses the top at z = 1 and the bottom at z = 0; the nearer hit, 5 - 1 = 4, must
    // win over 5.
    ASSERT_TRUE(mesh.rayThroughMesh({0.5f, 0.25f, 5}, {0, 0, -1}, distance));
    EXPECT_NEAR(distance, 4.0f, 1e-5f);
    // The distance counts in lengths of the direction vector, which is not normalised: the wall is
    // 0.5 away and the direction is 2 long, giving 0.25.
    ASSERT_TRUE(mesh.rayThroughMesh({0.5f, 0.5f, 0.5f}, {2, 0, 0}, distance)); // from inside
    EXPECT_NEAR(distance, 0.25f, 1e-5f);
    EXPECT_FALSE(mesh.rayThroughMesh({0.5f, 0.5f, 5}, {0, 0, 1}, distance)); // pointing away
    EXPECT_FALSE(mesh.rayThroughMesh({3, 3, 5}, {0, 0, -1}, distance));
}
