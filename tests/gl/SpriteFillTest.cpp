#include "engine/batching/SpriteFill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Corners 0..3 counter-clockwise around the unit square; every test turns and scales it with mvp.
std::vector<float> unitSquare(float z = 0) {
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<float> vertices;
    for (const auto& c : corners) {
        const float vertex[11] = {c[0], c[1], z, c[0], c[1], 1, 1, 1, 0, 0, 1};
        vertices.insert(vertices.end(), vertex, vertex + 11);
    }
    return vertices;
}

// Window pixels of a 100 x 50 viewport: the square drawn from (x, y), size pixels wide, turned by
// degrees about its first corner, at depth z of the clip volume; w is the clip w of every vertex.
struct Placement {
    float x, y, size, degrees = 0, z = 0, w = 1;
};

void mvpFor(const Placement& p, float* mvp) {
    const float c = std::cos(p.degrees * 3.14159265f / 180), s = std::sin(p.degrees * 3.14159265f / 180);
    const float sx = 2.0f / 100 * p.size, sy = 2.0f / 50 * p.size;
    for (int i = 0; i < 16; i++)
        mvp[i] = 0;
    mvp[0] = c * sx * p.w, mvp[1] = s * sy * p.w;
    mvp[4] = -s * sx * p.w, mvp[5] = c * sy * p.w;
    mvp[12] = (2.0f * p.x / 100 - 1) * p.w, mvp[13] = (2.0f * p.y / 50 - 1) * p.w;
    mvp[14] = p.z * p.w;
    mvp[15] = p.w;
}

} // namespace

TEST(SpriteFill, QuadCoversTheWholeBoxOrNot) {
    const std::vector<uint32_t> diagonal02 = {0, 1, 2, 0, 2, 3}, diagonal13 = {1, 2, 3, 3, 0, 1};
    struct Case {
        const char* name;
        Placement placement;
        std::vector<uint32_t> indices;
        WindowBox box;
        bool covers;
    };
    const Case cases[] = {
        {"far larger than the viewport", {-500, -500, 2000}, diagonal02, {0, 0, 100, 50}, true},
        {"the other diagonal", {-500, -500, 2000}, diagonal13, {0, 0, 100, 50}, true},
        {"exactly the box", {10, 5, 40}, diagonal02, {10, 5, 50, 45}, true},
        {"half a pixel short on the right", {10, 5, 39.5f}, diagonal02, {10, 5, 50, 45}, false},
        {"turned, still over the box", {50, -60, 150, 45}, diagonal02, {20, 10, 80, 40}, true},
        {"turned, a corner of the box left out", {50, -60, 100, 45}, diagonal02, {0, 0, 100, 50}, false},
        {"perspective w, same place", {-500, -500, 2000, 0, 0, 3}, diagonal02, {0, 0, 100, 50}, true},
        {"behind the eye", {-500, -500, 2000, 0, 0, -1}, diagonal02, {0, 0, 100, 50}, false},
        {"beyond the far plane", {-500, -500, 2000, 0, 1.5f}, diagonal02, {0, 0, 100, 50}, false},
        {"back-facing (clockwise)", {-500, -500, 2000}, {0, 2, 1, 0, 3, 2}, {0, 0, 100, 50}, false},
        {"one triangle back-facing", {-500, -500, 2000}, {0, 1, 2, 0, 3, 2}, {0, 0, 100, 50}, false},
        {"triangles without a shared diagonal", {-500, -500, 2000}, {0, 1, 2, 1, 2, 3}, {0, 0, 100, 50}, false},
        {"the same triangle twice", {-500, -500, 2000}, {0, 1, 2, 0, 1, 2}, {0, 0, 100, 50}, false},
        {"an index past the vertices", {-500, -500, 2000}, {0, 1, 2, 0, 2, 4}, {0, 0, 100, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> vertices = unitSquare();
        float mvp[16];
        mvpFor(c.placement, mvp);
        EXPECT_EQ(quadCoversBox(vertices.data(), 4, c.indices.data(), (unsigned)c.indices.size(), mvp, 100, 50, c.box),
                  c.covers);
    }
}

// An arrow head: both triangles front-facing, but their union has a notch at the shared corner (1, 1).
// The box's corners lie in the union, the middle of its lower edge in the notch.
TEST(SpriteFill, ConcaveQuadIsRefusedThoughItHoldsTheBoxCorners) {
    std::vector<float> vertices = unitSquare();
    const float corners[4][2] = {{0, 0}, {1, 1}, {2, 0}, {1, 3}};
    for (int k = 0; k < 4; k++)
        vertices[k * 11] = corners[k][0], vertices[k * 11 + 1] = corners[k][1];
    const std::vector<uint32_t> indices = {0, 1, 3, 1, 2, 3};
    float mvp[16];
    mvpFor({0, 0, 10}, mvp); // 10 pixels a unit
    EXPECT_FALSE(quadCoversBox(vertices.data(), 4, indices.data(), 6, mvp, 100, 50, {6, 9, 14, 10}));
}

TEST(SpriteFill, OnlyQuadsOfFourVerticesAndSixIndices) {
    const std::vector<float> vertices = unitSquare();
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3, 0, 1, 2};
    float mvp[16];
    mvpFor({-500, -500, 2000}, mvp);
    EXPECT_FALSE(quadCoversBox(vertices.data(), 3, indices.data(), 6, mvp, 100, 50, {0, 0, 100, 50}));
    EXPECT_FALSE(quadCoversBox(vertices.data(), 4, indices.data(), 9, mvp, 100, 50, {0, 0, 100, 50}));
    EXPECT_FALSE(quadCoversBox(vertices.data(), 4, indices.data(), 6, mvp, 0, 50, {0, 0, 100, 50}));
}
