#include "engine/batching/SpriteTrim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int stride = 11;

// The quad as an axis-aligned uv box: corner[a][b] is the vertex at (a ? u max : u min,
// b ? v max : v min). False when it is not one, or reaches outside 0..1 (where wrapping repeats it).
struct UvBox {
    float u0, u1, v0, v1;
    int corner[2][2];
};

bool uvBox(const float* vertices, UvBox& box) {
    box.u0 = box.v0 = 2;
    box.u1 = box.v1 = -1;
    for (int k = 0; k < 4; k++) {
        const float u = vertices[k * stride + 3], v = vertices[k * stride + 4];
        box.u0 = std::min(box.u0, u), box.u1 = std::max(box.u1, u);
        box.v0 = std::min(box.v0, v), box.v1 = std::max(box.v1, v);
    }
    if (!(box.u0 >= 0 && box.u1 <= 1 && box.v0 >= 0 && box.v1 <= 1 && box.u0 < box.u1 && box.v0 < box.v1))
        return false;
    int seen = 0;
    for (int k = 0; k < 4; k++) {
        const float* vertex = vertices + k * stride;
        const bool a = vertex[3] == box.u1, b = vertex[4] == box.v1;
        if ((!a && vertex[3] != box.u0) || (!b && vertex[4] != box.v0))
            return false;
        box.corner[a][b] = k;
        seen |= 1 << (a * 2 + b);
        // One colour: trimmed corners would otherwise interpolate another one.
        if (std::memcmp(vertex + 5, vertices + 5, 3 * sizeof(float)) != 0)
            return false;
    }
    return seen == 15;
}

// Window position of a vertex, in pixels from the centre; false behind the eye.
bool toWindow(const SpriteTrimInput& in, const float* p, float* out) {
    float clip[4];
    for (int r = 0; r < 4; r++)
        clip[r] = in.mvp[r] * p[0] + in.mvp[4 + r] * p[1] + in.mvp[8 + r] * p[2] + in.mvp[12 + r];
    if (!(clip[3] > 0))
        return false;
    out[0] = clip[0] / clip[3] * in.viewportWidth / 2;
    out[1] = clip[1] / clip[3] * in.viewportHeight / 2;
    return true;
}

// The pixels k, 0 <= k < size, whose centre k + 0.5 lies in [low, high] (window pixels from the
// viewport's edge), with a margin for the rasteriser's snapping of vertices to its sub-pixel grid:
// first..last, none when first > last.
void pixelCentres(float low, float high, float size, float& first, float& last) {
    constexpr float snapMargin = 1.0f / 64.0f;
    first = std::max(std::ceil(low - snapMargin - 0.5f), 0.0f);
    last = std::min(std::floor(high + snapMargin - 0.5f), std::floor(size) - 1.0f);
}

// Texel steps per window pixel of the quad, in full-size texels: du/dx, dv/dx, du/dy, dv/dy. False
// when they cannot be told.
bool texelSteps(const SpriteTrimInput& in, const float* vertices, const UvBox& box, double* steps) {
    float s00[2], s10[2], s01[2];
    if (!toWindow(in, vertices + box.corner[0][0] * stride, s00) ||
        !toWindow(in, vertices + box.corner[1][0] * stride, s10) ||
        !toWindow(in, vertices + box.corner[0][1] * stride, s01))
        return false;
    // Texels per pixel: J = T x S^-1, with T the texel steps and S the window steps of the two edges.
    const double a = s10[0] - s00[0], b = s01[0] - s00[0], c = s10[1] - s00[1], d = s01[1] - s00[1];
    const double det = a * d - b * c;
    if (!(std::fabs(det) > 1e-9))
        return false;
    const double tu = (box.u1 - box.u0) * in.imageWidth, tv = (box.v1 - box.v0) * in.imageHeight;
    // Columns of J: the texel step per window pixel along x and along y.
    steps[0] = tu * d / det, steps[1] = -tv * c / det, steps[2] = -tu * b / det, steps[3] = tv * a / det;
    return true;
}

// Whether the position follows uv linearly over the quad, which a parallelogram's does.
bool isParallelogram(const float* vertices, const UvBox& box) {
    const float* p00 = vertices + box.corner[0][0] * stride;
    const float* p10 = vertices + box.corner[1][0] * stride;
    const float* p01 = vertices + box.corner[0][1] * stride;
    const float* p11 = vertices + box.corner[1][1] * stride;
    for (int i = 0; i < 3; i++) {
        if (std::fabs(p11[i] - (p10[i] + p01[i] - p00[i])) > 1e-5f * (1.0f + std::fabs(p11[i])))
            return false;
    }
    return true;
}

// Coarsest mip level that sampling the quad may read, from its texel steps.
int coarsestLevel(const SpriteTrimInput& in, const double* steps) {
    const double dudx = steps[0], dvdx = steps[1], dudy = steps[2], dvdy = steps[3];
    const double rho = std::max(std::hypot(dudx, dvdx), std::hypot(dudy, dvdy));
    const double lod = std::log2(rho) + 0.5;
    int maxLevel = 0;
    while ((std::max(in.imageWidth, in.imageHeight) >> maxLevel) > 1)
        maxLevel++;
    if (!std::isfinite(lod))
        return lod < 0 ? 0 : maxLevel;
    // Trilinear filtering reads the level below the estimate and the next one.
    return lod <= 0 ? 0 : std::min((int)std::floor(lod) + 1, maxLevel);
}

// Range of one axis, 0..1 of the image, outside of which a sample reads only transparent texels
// at every level up to `level`.
void visibleRange(int32_t first, int32_t last, int32_t size, int level, float& low, float& high) {
    const int32_t levelSize = std::max(size >> level, 1);
    // One texel of that level for the bilinear reach, one full-size texel for rounding.
    low = (float)((first >> level) - 1) / (float)levelSize - 1.0f / (float)size;
    high = (float)((last >> level) + 2) / (float)levelSize + 1.0f / (float)size;
}

// What trimming, cutting and the magnification test read of a sprite's quad, worked out once.
struct QuadShape {
    bool boxed = false; // its uv form an axis-aligned box inside an image of some size
    UvBox box;
    bool parallelogram = false;
    bool stepsKnown = false; // steps: texel steps per window pixel (texelSteps)
    double steps[4] = {};
    int level = -1; // coarsest mip level that sampling may read; -1 when it cannot be told
};

QuadShape shapeOf(const SpriteTrimInput& in) {
    QuadShape shape;
    if (in.imageWidth <= 0 || in.imageHeight <= 0 || !uvBox(in.vertices, shape.box))
        return shape;
    shape.boxed = true;
    shape.parallelogram = isParallelogram(in.vertices, shape.box);
    shape.stepsKnown = texelSteps(in, in.vertices, shape.box, shape.steps);
    if (shape.stepsKnown)
        shape.level = coarsestLevel(in, shape.steps);
    return shape;
}

SpriteTrim trimQuad(const SpriteTrimInput& in, const QuadShape& shape, float* out) {
    if (in.x0 > in.x1 || in.y0 > in.y1)
        return SpriteTrim::Invisible;
    if (!shape.boxed || shape.level < 0)
        return SpriteTrim::Unchanged;
    const UvBox& box = shape.box;
    const int level = shape.level;
    float uLow, uHigh, vLow, vHigh;
    visibleRange(in.x0, in.x1, in.imageWidth, level, uLow, uHigh);
    visibleRange(in.y0, in.y1, in.imageHeight, level, vLow, vHigh);
    const float u0 = std::max(box.u0, uLow), u1 = std::min(box.u1, uHigh);
    const float v0 = std::max(box.v0, vLow), v1 = std::min(box.v1, vHigh);
    if (u0 >= u1 || v0 >= v1)
        return SpriteTrim::Invisible;
    if (!(u0 > box.u0 && u1 < box.u1 && v0 > box.v0 && v1 < box.v1) || !shape.parallelogram)
        return SpriteTrim::Unchanged;
    const float* p00 = in.vertices + box.corner[0][0] * stride;
    const float* p10 = in.vertices + box.corner[1][0] * stride;
    const float* p01 = in.vertices + box.corner[0][1] * stride;
    for (int a = 0; a < 2; a++) {
        for (int b = 0; b < 2; b++) {
            const int k = box.corner[a][b];
            float* vertex = out + k * stride;
            std::memcpy(vertex, in.vertices + k * stride, stride * sizeof(float));
            const float u = a ? u1 : u0, v = b ? v1 : v0;
            const float fu = (u - box.u0) / (box.u1 - box.u0), fv = (v - box.v0) / (box.v1 - box.v0);
            for (int i = 0; i < 3; i++)
                vertex[i] = p00[i] + (p10[i] - p00[i]) * fu + (p01[i] - p00[i]) * fv;
            vertex[3] = u;
            vertex[4] = v;
        }
    }
    return SpriteTrim::Trimmed;
}

// Twice the signed window area of the triangle of vertices a, b, c; 0 when it cannot be told.
float windowArea(const SpriteTrimInput& in, const float* a, const float* b, const float* c) {
    float wa[2], wb[2], wc[2];
    if (!toWindow(in, a, wa) || !toWindow(in, b, wb) || !toWindow(in, c, wc))
        return 0;
    return (wb[0] - wa[0]) * (wc[1] - wa[1]) - (wb[1] - wa[1]) * (wc[0] - wa[0]);
}

unsigned cutCorners(const SpriteTrimInput& in, const QuadShape& shape, const int32_t* corners, const uint32_t* indices,
                    const float* quad, float* out, uint32_t* fan) {
    UvBox trimmed;
    if (!shape.boxed || !uvBox(quad, trimmed) || !isParallelogram(quad, trimmed))
        return 0;
    const int level = shape.level;
    if (level < 0 || level > 16)
        return 0;
    // Both triangles of the quad must turn the same way: the fan keeps that winding.
    for (int t = 0; t < 2; t++) {
        if (indices[t * 3] > 3 || indices[t * 3 + 1] > 3 || indices[t * 3 + 2] > 3)
            return 0;
    }
    const float area0 =
        windowArea(in, quad + indices[0] * stride, quad + indices[1] * stride, quad + indices[2] * stride);
    const float area1 =
        windowArea(in, quad + indices[3] * stride, quad + indices[4] * stride, quad + indices[5] * stride);
    if (!(area0 * area1 > 0))
        return 0;
    // A sample at (p, q), in full-size texels, reads texels at most 1.5 texels of its level away on each
    // axis; two texels more for rounding.
    const float reach = 3.0f * float(1 << level) + 2.0f;
    const float width = float(in.imageWidth), height = float(in.imageHeight);
    const float uSize = trimmed.u1 - trimmed.u0, vSize = trimmed.v1 - trimmed.v0;
    // Around the quad in uv: (u0, v0), (u1, v0), (u1, v1), (u0, v1); corner k of the image is a + 2 b.
    const int around[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float points[8][2];
    unsigned count = 0;
    bool cut = false;
    for (int k = 0; k < 4; k++) {
        const int a = around[k][0], b = around[k][1];
        const float u = a ? trimmed.u1 : trimmed.u0, v = b ? trimmed.v1 : trimmed.v0;
        // Texel distance of the quad's corner from the image's, and how far the cut may reach from it.
        const float distance = (a ? width - u * width : u * width) + (b ? height - v * height : v * height);
        float depth = float(corners[a + 2 * b]) - reach - distance;
        // No deeper than half of either side, so that cuts never meet.
        depth = std::min({depth, uSize * width / 2, vSize * height / 2});
        if (!(depth > 1.0f)) {
            points[count][0] = u, points[count][1] = v, count++;
            continue;
        }
        cut = true;
        const float du = (a ? -depth : depth) / width, dv = (b ? -depth : depth) / height;
        // The point on the side that comes in, then the one on the side that goes on.
        if (k % 2 == 0) {
            points[count][0] = u, points[count][1] = v + dv, count++;
            points[count][0] = u + du, points[count][1] = v, count++;
        } else {
            points[count][0] = u + du, points[count][1] = v, count++;
            points[count][0] = u, points[count][1] = v + dv, count++;
        }
    }
    if (!cut)
        return 0;
    const float* p00 = quad + trimmed.corner[0][0] * stride;
    const float* p10 = quad + trimmed.corner[1][0] * stride;
    const float* p01 = quad + trimmed.corner[0][1] * stride;
    for (unsigned i = 0; i < count; i++) {
        float* vertex = out + i * stride;
        std::memcpy(vertex, p00, stride * sizeof(float)); // colour and normal, the same at every corner
        const float fu = (points[i][0] - trimmed.u0) / uSize, fv = (points[i][1] - trimmed.v0) / vSize;
        for (int c = 0; c < 3; c++)
            vertex[c] = p00[c] + (p10[c] - p00[c]) * fu + (p01[c] - p00[c]) * fv;
        vertex[3] = points[i][0];
        vertex[4] = points[i][1];
    }
    const bool reverse = windowArea(in, out, out + stride, out + 2 * stride) * area0 < 0;
    for (unsigned i = 1; i + 1 < count; i++) {
        fan[(i - 1) * 3] = 0;
        fan[(i - 1) * 3 + 1] = reverse ? i + 1 : i;
        fan[(i - 1) * 3 + 2] = reverse ? i : i + 1;
    }
    return count;
}

bool magnifies(const SpriteTrimInput& in, const QuadShape& shape) {
    // No perspective: the texel steps are the same at every pixel.
    if (!shape.boxed || !shape.parallelogram || !shape.stepsKnown || in.mvp[3] != 0 || in.mvp[7] != 0 ||
        in.mvp[11] != 0 || in.mvp[15] != 1)
        return false;
    const double* steps = shape.steps;
    // OpenGL lets a driver estimate the scale anywhere from the largest step to the sum of the
    // largest step in u and the largest in v; below 1 at the top of that range, the level of detail
    // is negative for every driver. The margin covers the rounding of the driver's derivatives.
    const double largestU = std::max(std::fabs(steps[0]), std::fabs(steps[2]));
    const double largestV = std::max(std::fabs(steps[1]), std::fabs(steps[3]));
    return largestU + largestV < 0.99;
}

} // namespace

SpriteTrim trimSprite(const SpriteTrimInput& in, float* out) { return trimQuad(in, shapeOf(in), out); }

unsigned cutSpriteCorners(const SpriteTrimInput& in, const int32_t* corners, const uint32_t* indices, const float* quad,
                          float* out, uint32_t* fan) {
    return cutCorners(in, shapeOf(in), corners, indices, quad, out, fan);
}

bool sampleMagnifies(const SpriteTrimInput& in) { return magnifies(in, shapeOf(in)); }

bool windowPixelBox(const float* positions, unsigned count, unsigned floatsApart, const float* mvp, float viewportWidth,
                    float viewportHeight, int32_t* box) {
    SpriteTrimInput in{};
    in.mvp = mvp;
    in.viewportWidth = viewportWidth;
    in.viewportHeight = viewportHeight;
    float low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
    for (unsigned k = 0; k < count; k++) {
        float window[2];
        if (!toWindow(in, positions + (size_t)k * floatsApart, window))
            return false;
        for (int axis = 0; axis < 2; axis++) {
            low[axis] = std::min(low[axis], window[axis]);
            high[axis] = std::max(high[axis], window[axis]);
        }
    }
    // toWindow counts from the viewport's centre.
    const float size[2] = {viewportWidth, viewportHeight};
    for (int axis = 0; axis < 2; axis++) {
        float first, last;
        pixelCentres(low[axis] + size[axis] / 2, high[axis] + size[axis] / 2, size[axis], first, last);
        // Empty stays empty: the first pixel past the last one.
        box[axis] = first <= last ? (int32_t)first : 1;
        box[axis + 2] = first <= last ? (int32_t)last : 0;
    }
    return true;
}

bool coversNoPixelCentre(const float* vertices, unsigned vertexCount, const float* mvp, float viewportWidth,
                         float viewportHeight) {
    if (vertexCount == 0 || !(viewportWidth > 0 && viewportHeight > 0))
        return false;
    int32_t box[4];
    if (!windowPixelBox(vertices, vertexCount, stride, mvp, viewportWidth, viewportHeight, box))
        return false;
    return box[0] > box[2] || box[1] > box[3];
}

void addShownSprite(SpriteBatch& batch, const float* vertices, unsigned vertexCount, const uint32_t* indices,
                    unsigned indexCount, const float* modelView, const float* mvp, const SpriteBatch::Style& style,
                    const ImageSupport* support, float viewportWidth, float viewportHeight) {
    float trimmed[4 * SpriteBatch::meshFloatsPerVertex];
    float cut[8 * SpriteBatch::meshFloatsPerVertex];
    uint32_t fan[18];
    if (support && vertexCount == 4 && indexCount == 6 && viewportWidth > 0 && viewportHeight > 0) {
        const SpriteTrimInput in = {vertices,        mvp,         viewportWidth, viewportHeight, support->width,
                                    support->height, support->x0, support->y0,   support->x1,    support->y1};
        const QuadShape shape = shapeOf(in);
        switch (trimQuad(in, shape, trimmed)) {
        case SpriteTrim::Invisible: return;
        case SpriteTrim::Trimmed:
            if (unsigned count = cutCorners(in, shape, support->corners, indices, trimmed, cut, fan)) {
                batch.add(cut, count, fan, (count - 2) * 3, modelView, style);
                return;
            }
            vertices = trimmed;
            break;
        case SpriteTrim::Unchanged: break;
        }
    }
    batch.add(vertices, vertexCount, indices, indexCount, modelView, style);
}
