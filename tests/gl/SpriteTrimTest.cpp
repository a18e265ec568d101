#include "engine/batching/SpriteTrim.h"

#include "engine/batching/SpriteLayers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A unit quad (0,0)..(1,1) with uv from u0,v0 to u1,v1, counter-clockwise corners.
static std::vector<float> quad(float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    const float corners[4][4] = {{0, 0, u0, v0}, {1, 0, u1, v0}, {1, 1, u1, v1}, {0, 1, u0, v1}};
    std::vector<float> vertices;
    for (const auto& c : corners) {
        const float vertex[11] = {c[0], c[1], 0, c[2], c[3], 1, 1, 1, 0, 0, 1};
        vertices.insert(vertices.end(), vertex, vertex + 11);
    }
    return vertices;
}

// Projection x model-view drawing the unit quad `pixels` pixels wide in a 1280 x 720 viewport.
static void scaleTo(float pixels, float* mvp) {
    for (int i = 0; i < 16; i++)
        mvp[i] = 0;
    mvp[0] = 2 * pixels / 1280;
    mvp[5] = 2 * pixels / 720;
    mvp[10] = 1;
    mvp[12] = -0.5f;
    mvp[15] = 1;
}

TEST(SpriteTrim, OutcomeByImageSupportSizeAndUv) {
    struct Case {
        const char* name;
        float pixels;       // drawn size of the 128 x 128 image
        int x0, y0, x1, y1; // texels with alpha
        std::vector<float> vertices;
        SpriteTrim expected;
    };
    const Case cases[] = {
        {"magnified puff with clear margins", 366, 18, 23, 108, 109, quad(), SpriteTrim::Trimmed},
        {"same size as the image", 128, 18, 23, 108, 109, quad(), SpriteTrim::Trimmed},
        {"minified: coarse levels blur to the edges", 16, 18, 23, 108, 109, quad(), SpriteTrim::Unchanged},
        {"alpha up to one edge", 366, 0, 23, 108, 109, quad(), SpriteTrim::Unchanged},
        {"fully transparent image", 366, 1, 1, 0, 0, quad(), SpriteTrim::Invisible},
        {"uv beyond the image wraps", 366, 18, 23, 108, 109, quad(-0.5f, 0, 1, 1), SpriteTrim::Unchanged},
        {"only the transparent part shown", 366, 18, 23, 40, 40, quad(0.7f, 0.7f, 1, 1), SpriteTrim::Invisible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float mvp[16];
        scaleTo(c.pixels, mvp);
        const SpriteTrimInput in{c.vertices.data(), mvp, 1280, 720, 128, 128, c.x0, c.y0, c.x1, c.y1};
        float out[44];
        EXPECT_EQ(trimSprite(in, out), c.expected);
    }
}

TEST(SpriteTrim, TrimmedCornersKeepPositionAndUvTogetherAndCoverTheAlpha) {
    const std::vector<float> vertices = quad();
    float mvp[16];
    scaleTo(366, mvp);
    const SpriteTrimInput in{vertices.data(), mvp, 1280, 720, 128, 128, 18, 23, 108, 109};
    float out[44];
    ASSERT_EQ(trimSprite(in, out), SpriteTrim::Trimmed);
    for (int k = 0; k < 4; k++) {
        const float* v = out + k * 11;
        SCOPED_TRACE(k);
        // On the unit quad position equals uv; the corner stays on its side of the quad.
        EXPECT_NEAR(v[0], v[3], 1e-6f);
        EXPECT_NEAR(v[1], v[4], 1e-6f);
        EXPECT_EQ(v[3] > 0.5f, vertices[k * 11 + 3] > 0.5f);
        EXPECT_EQ(v[4] > 0.5f, vertices[k * 11 + 4] > 0.5f);
        // The texels with alpha and one texel of filtering around them stay inside.
        EXPECT_LT(std::fmin(v[3], 1 - v[3]) * 128, v[3] < 0.5f ? 17.0f : 128 - 110.0f);
        EXPECT_LT(std::fmin(v[4], 1 - v[4]) * 128, v[4] < 0.5f ? 22.0f : 128 - 111.0f);
        EXPECT_EQ(v[5], 1); // colour and normal kept
        EXPECT_EQ(v[10], 1);
    }
}

// An image whose texels with alpha form a disc of that radius in its middle, or its whole square box.
static ImageSupport blobSupport(int size, float radius, bool disc) {
    std::vector<uint8_t> rgba((size_t)size * size * 4, 0);
    const float centre = (float)size / 2 - 0.5f;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float dx = (float)x - centre, dy = (float)y - centre;
            const bool inside =
                disc ? dx * dx + dy * dy <= radius * radius : std::fabs(dx) <= radius && std::fabs(dy) <= radius;
            rgba[((size_t)y * size + x) * 4 + 3] = inside ? 200 : 0;
        }
    }
    return imageSupport(rgba.data(), size, size, (size_t)size * 4);
}

// Corners cut off a trimmed quad must lie where the sampler reads only transparent texels, and the fan
// must turn as the quad's triangles did, or the culling would drop it (or keep what it dropped).
TEST(SpriteTrim, CornersCutOffOnlyWhereEveryTexelReadIsTransparent) {
    struct Case {
        const char* name;
        bool disc;
        float pixels;   // drawn size of the 128 x 128 image
        bool mirrored;  // drawn with a negative x scale
        bool clockwise; // the quad's triangles turn clockwise in uv
        int level;      // the coarsest mip level a driver may read at that size
        unsigned count; // vertices after the cut, 0 for none
    };
    const Case cases[] = {
        {"a disc, magnified", true, 366, false, false, 0, 8},
        {"a disc, magnified and mirrored", true, 366, true, false, 0, 8},
        {"a disc, the quad wound the other way", true, 366, false, true, 0, 8},
        {"a disc, minified: cut less deep", true, 40, false, false, 3, 8},
        {"a square: nothing to cut", false, 366, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        const uint32_t counterClockwise[6] = {0, 1, 2, 0, 2, 3}, clockwise[6] = {0, 2, 1, 0, 3, 2};
        const uint32_t* indices = c.clockwise ? clockwise : counterClockwise;
        SCOPED_TRACE(c.name);
        const ImageSupport support = blobSupport(128, 40, c.disc);
        const std::vector<float> vertices = quad();
        float mvp[16];
        scaleTo(c.pixels, mvp);
        if (c.mirrored)
            mvp[0] = -mvp[0];
        const SpriteTrimInput in{vertices.data(), mvp,        1280,       720,       128, 128,
                                 support.x0,      support.y0, support.x1, support.y1};
        float trimmed[44], cut[88];
        uint32_t fan[18];
        ASSERT_EQ(trimSprite(in, trimmed), SpriteTrim::Trimmed);
        const unsigned count = cutSpriteCorners(in, support.corners, indices, trimmed, cut, fan);
        ASSERT_EQ(count, c.count);
        // On the unit quad position equals uv: winding and containment are checked in uv, where the
        // mirroring does not show.
        const float sign = c.clockwise ? -1.0f : 1.0f;
        for (unsigned t = 0; t + 2 < count; t++) {
            const float* a = cut + fan[t * 3] * 11;
            const float* b = cut + fan[t * 3 + 1] * 11;
            const float* d = cut + fan[t * 3 + 2] * 11;
            const float area = (b[3] - a[3]) * (d[4] - a[4]) - (b[4] - a[4]) * (d[3] - a[3]);
            EXPECT_GT(area * sign, 0) << "triangle " << t;
        }
        // Samples in the corners cut off, at every level up to the coarsest, read only transparent
        // texels: the two texels each way that bilinear filtering takes at that level, each the
        // average of the full-size texels under it (mirrored beyond the edges).
        auto hasAlpha = [&](int x, int y) {
            x = x < 0 ? -1 - x : x > 127 ? 255 - x : x;
            y = y < 0 ? -1 - y : y > 127 ? 255 - y : y;
            const float dx = (float)x - 63.5f, dy = (float)y - 63.5f;
            return dx * dx + dy * dy <= 40.0f * 40.0f;
        };
        auto inside = [&](float u, float v) {
            for (unsigned i = 0; i < count; i++) {
                const float* p = cut + i * 11;
                const float* q = cut + ((i + 1) % count) * 11;
                if ((q[3] - p[3]) * (v - p[4]) - (q[4] - p[4]) * (u - p[3]) < 0)
                    return false;
            }
            return true;
        };
        float u0 = 1, u1 = 0, v0 = 1, v1 = 0;
        for (int k = 0; k < 4; k++) {
            u0 = std::fmin(u0, trimmed[k * 11 + 3]), u1 = std::fmax(u1, trimmed[k * 11 + 3]);
            v0 = std::fmin(v0, trimmed[k * 11 + 4]), v1 = std::fmax(v1, trimmed[k * 11 + 4]);
        }
        for (int j = 0; j <= 200; j++) {
            for (int i = 0; i <= 200; i++) {
                const float u = u0 + (u1 - u0) * (float)i / 200, v = v0 + (v1 - v0) * (float)j / 200;
                if (count == 0 || inside(u, v))
                    continue;
                for (int level = 0; level <= c.level; level++) {
                    const int size = 1 << level; // full-size texels under one of the level
                    const int x = (int)std::floor(u * 128 / (float)size - 0.5f);
                    const int y = (int)std::floor(v * 128 / (float)size - 0.5f);
                    for (int t = 0; t < 4; t++)
                        for (int fy = 0; fy < size; fy++)
                            for (int fx = 0; fx < size; fx++)
                                ASSERT_FALSE(hasAlpha((x + (t & 1)) * size + fx, (y + (t >> 1)) * size + fy))
                                    << "uv " << u << ", " << v << " at level " << level;
                }
            }
        }
    }
}

// A sampler without mipmaps may stand in for the mipmapped one only where every conforming driver
// magnifies: the sum of the largest texel steps in u and in v per pixel stays below one.
TEST(SpriteTrim, MagnificationEverywhereByScaleTurnAndPlacement) {
    struct Case {
        const char* name;
        float width, height; // drawn size of the 128 x 128 image, in pixels
        float degrees;       // turn
        std::vector<float> vertices;
        bool perspective;
        bool expected;
    };
    const Case cases[] = {
        {"three times the image", 366, 366, 0, quad(), false, true},
        {"just over twice", 260, 260, 0, quad(), false, true},
        {"just under twice: a driver may add the u and v steps", 250, 250, 0, quad(), false, false},
        {"the image's own size", 128, 128, 0, quad(), false, false},
        {"minified", 61, 61, 0, quad(), false, false},
        {"under twice but turned by 45 degrees", 200, 200, 45, quad(), false, true},
        {"wide but squeezed vertically", 366, 100, 0, quad(), false, false},
        {"uv beyond the image wraps", 366, 366, 0, quad(-0.5f, 0, 1, 1), false, false},
        {"perspective", 366, 366, 0, quad(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float turn = c.degrees * 3.14159265f / 180, cs = std::cos(turn), sn = std::sin(turn);
        float mvp[16] = {};
        mvp[0] = 2 * c.width * cs / 1280, mvp[1] = 2 * c.width * sn / 720;
        mvp[4] = -2 * c.height * sn / 1280, mvp[5] = 2 * c.height * cs / 720;
        mvp[10] = 1;
        mvp[15] = 1;
        if (c.perspective)
            mvp[11] = 0.01f;
        const SpriteTrimInput in{c.vertices.data(), mvp, 1280, 720, 128, 128, 0, 0, 127, 127};
        EXPECT_EQ(sampleMagnifies(in), c.expected);
    }
}

// Meshes given in window pixels of a 16 x 9 viewport: drawn only when their box holds a pixel centre
// (x + 0.5, y + 0.5) inside the viewport, or lies within the rasteriser's snapping of one.
TEST(SpriteTrim, MeshesThatCoverNoPixelCentre) {
    const float width = 16, height = 9;
    float mvp[16] = {};
    mvp[0] = 2 / width, mvp[5] = 2 / height, mvp[10] = 1, mvp[15] = 1;
    mvp[12] = -1, mvp[13] = -1;
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        float w; // clip w of every corner
        bool none;
    } const cases[] = {
        {"between four centres", 0.6f, 0.6f, 1.4f, 1.4f, 1, true},
        {"over one centre", 0.4f, 0.6f, 0.9f, 1.6f, 1, false},
        {"between centres in x only", 2.55f, 0.2f, 3.45f, 8.8f, 1, true},
        {"a hair short of a centre", 0.51f, 0.6f, 0.9f, 1.6f, 1, false},
        {"beyond the right edge", 16.1f, 2, 40, 5, 1, true},
        {"across the right edge", 15.4f, 2, 40, 5, 1, false},
        {"below the viewport", 2, -20, 9, -0.6f, 1, true},
        {"whole viewport", -1, -1, 17, 10, 1, false},
        {"behind the eye", 0.6f, 0.6f, 1.4f, 1.4f, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> vertices = quad();
        for (int k = 0; k < 4; k++) {
            float* v = &vertices[k * 11];
            v[0] = v[0] == 0 ? c.x0 : c.x1;
            v[1] = v[1] == 0 ? c.y0 : c.y1;
        }
        mvp[15] = c.w;
        EXPECT_EQ(coversNoPixelCentre(vertices.data(), 4, mvp, width, height), c.none);
    }
}
