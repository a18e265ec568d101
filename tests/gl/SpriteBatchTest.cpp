/*
 * Checks how SpriteBatch::add gathers separate meshes into one vertex list and one index list,
 * without drawing anything. Each added vertex carries its own copy of the matrix and the values
 * derived from the style, so sprites with different placement or colour can share the lists. The
 * tests read these lists directly after add.
 */
#include "engine/batching/SpriteBatch.h"

#include <gtest/gtest.h>

// One quad of the sprite layout: corners (0,0)..(1,1), uv equal to the corner, vertex colour
// (0.5, 0.25, 1), normal (0, 0, 1).
static const float quadVertices[4 * SpriteBatch::meshFloatsPerVertex] = {
    0, 0, 0, 0, 0, 0.5f, 0.25f, 1, 0, 0, 1, //
    1, 0, 0, 1, 0, 0.5f, 0.25f, 1, 0, 0, 1, //
    1, 1, 0, 1, 1, 0.5f, 0.25f, 1, 0, 0, 1, //
    0, 1, 0, 0, 1, 0.5f, 0.25f, 1, 0, 0, 1,
};
static const uint32_t quadIndices[6] = {0, 1, 2, 0, 2, 3};

// Column-major: scale x by 2, y by 3, then translate by (10, 20, 0).
static const float scaleThenMove[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};

TEST(SpriteBatch, QuadsKeepTheirPositionsAndMatrixAndAreIndexedAfterEarlierOnes) {
    SpriteBatch batch;
    SpriteBatch::Style style;
    batch.add(quadVertices, 4, quadIndices, 6, scaleThenMove, style);
    batch.add(quadVertices, 4, quadIndices, 6, scaleThenMove, style);
    ASSERT_EQ(batch.vertices.size(), 8u);
    ASSERT_EQ(batch.indices.size(), 12u);
    // Vertex 6 is corner 2 of the second quad. Its position stays (1, 1, 0); with the matrix
    // applied it would be (12, 23, 0).
    const SpriteBatch::Vertex& corner = batch.vertices[6];
    EXPECT_EQ(corner.position[0], 1);
    EXPECT_EQ(corner.position[1], 1);
    EXPECT_EQ(corner.position[2], 0);
    for (int k = 0; k < 16; k++)
        EXPECT_EQ(corner.modelView[k], scaleThenMove[k]) << "element " << k;
    // The second quad's triangles point at its own vertices, in the mesh's order.
    const std::vector<uint32_t> second(batch.indices.begin() + 6, batch.indices.end());
    EXPECT_EQ(second, (std::vector<uint32_t>{4, 5, 6, 4, 6, 7}));
    batch.clear();
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(batch.vertices.empty());
}

TEST(SpriteBatch, StyleSetsLayerNarrowImageScaleAndColour) {
    struct Case {
        const char* name;
        SpriteBatch::Style style;
        float u, layer; // of corner 2, whose mesh u is 1
        float colour[4];
    };
    // The style's fields are layer, u scale, whether to use the mesh colour, and a colour. In the
    // narrow row, u becomes 1 * 0.5 = 0.5 while v stays 1. The mesh has no alpha, so that comes
    // from the style in both colour modes.
    const Case cases[] = {
        {"mesh colour, opaque", {0, 1, true, {1, 1, 1, 1}}, 1, 0, {0.5f, 0.25f, 1, 1}},
        {"mesh colour, faded", {3, 1, true, {1, 1, 1, 0.25f}}, 1, 3, {0.5f, 0.25f, 1, 0.25f}},
        {"narrow image in a double-width layer", {1, 0.5f, true, {1, 1, 1, 1}}, 0.5f, 1, {0.5f, 0.25f, 1, 1}},
        {"flat colour", {0, 1, false, {1, 0, 0, 0.75f}}, 1, 0, {1, 0, 0, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteBatch batch;
        batch.add(quadVertices, 4, quadIndices, 6, scaleThenMove, c.style);
        const SpriteBatch::Vertex& corner = batch.vertices[2];
        EXPECT_FLOAT_EQ(corner.texCoord[0], c.u);
        EXPECT_FLOAT_EQ(corner.texCoord[1], 1);
        EXPECT_FLOAT_EQ(corner.texCoord[2], c.layer);
        for (int k = 0; k < 4; k++)
            EXPECT_FLOAT_EQ(corner.colour[k], c.colour[k]) << "component " << k;
    }
}

// Four vertices allow indices 0 to 3, so the 4 discards its whole triangle, including the valid 0
// and 2. The last two indices do not make up a triangle and are left out too.
TEST(SpriteBatch, TrianglesWithIndicesOutsideTheMeshAreDropped) {
    const uint32_t indices[] = {0, 1, 2, 0, 2, 4, 0, 2}; // a bad index, then a partial triangle
    SpriteBatch batch;
    batch.add(quadVertices, 4, indices, 8, scaleThenMove, SpriteBatch::Style());
    EXPECT_EQ(batch.indices, (std::vector<uint32_t>{0, 1, 2}));
}
