#include "engine/batching/SpriteFill.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int stride = 11;

struct Point {
    float x, y;
};

float cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Window position of a vertex; false behind the eye or beyond the near or far plane (where clipping
// cuts the quad).
bool toWindow(const float* p, const float* mvp, float width, float height, ClipDepth depth, Point& out) {
    float clip[4];
    for (int r = 0; r < 4; r++)
        clip[r] = mvp[r] * p[0] + mvp[4 + r] * p[1] + mvp[8 + r] * p[2] + mvp[12 + r];
    const float nearest = depth == ClipDepth::FromZero ? 0.0f : -clip[3];
    if (!(clip[3] > 0) || !(clip[2] >= nearest && clip[2] <= clip[3]))
        return false;
    out = {(clip[0] / clip[3] + 1) * width / 2, (clip[1] / clip[3] + 1) * height / 2};
    return true;
}

// The quad's corners in order around it, from its two triangles: each triangle's own vertex and the
// shared diagonal. False when the triangles do not share exactly one diagonal.
bool outline(const uint32_t* indices, uint32_t* around) {
    const uint32_t* first = indices;
    const uint32_t* second = indices + 3;
    for (int k = 0; k < 3; k++) {
        // Rotating the first triangle so that its own vertex comes first keeps its winding.
        const uint32_t own = first[k], a = first[(k + 1) % 3], b = first[(k + 2) % 3];
        int shared = 0, other = -1;
        for (int j = 0; j < 3; j++) {
            if (second[j] == a || second[j] == b)
                shared++;
            else
                other = (int)second[j];
        }
        if (shared == 2 && other >= 0 && (uint32_t)other != own && a != b) {
            around[0] = own, around[1] = a, around[2] = (uint32_t)other, around[3] = b;
            return true;
        }
    }
    return false;
}

// A channel the framebuffer stores as the same byte whether it is cleared to it or a fragment
// writes it: a whole number of 255ths, far from where rounding could go either way.
bool wholeByte(float value) {
    const float scaled = value * 255.0f;
    return scaled >= 0.0f && scaled <= 255.0f && std::fabs(scaled - std::round(scaled)) < 1e-3f;
}

} // namespace

bool spritePaintsOneColour(const float* vertices, const uint8_t* texel, const float* flatColour, float alpha,
                           float* rgba) {
    if (!texel) {
        std::copy(flatColour, flatColour + 4, rgba);
    } else {
        // Texel times vertex colour: with vertex colours of 0 or 1 the product is exact.
        const float* colour = vertices + 5;
        for (int k = 1; k < 4; k++)
            if (!std::equal(colour, colour + 3, vertices + k * stride + 5))
                return false;
        for (int c = 0; c < 3; c++) {
            if (colour[c] != 0.0f && colour[c] != 1.0f)
                return false;
            rgba[c] = (float)texel[c] / 255.0f * colour[c];
        }
        rgba[3] = alpha == 1.0f && texel[3] == 255 ? 1.0f : 0.0f;
    }
    return rgba[3] == 1.0f && wholeByte(rgba[0]) && wholeByte(rgba[1]) && wholeByte(rgba[2]);
}

bool quadCoversBox(const float* vertices, unsigned vertexCount, const uint32_t* indices, unsigned indexCount,
                   const float* mvp, float viewportWidth, float viewportHeight, const WindowBox& box,
                   ClipDepth depth) {
    if (vertexCount != 4 || indexCount != 6 || !(viewportWidth > 0 && viewportHeight > 0))
        return false;
    for (unsigned i = 0; i < 6; i++)
        if (indices[i] >= 4)
            return false;
    Point window[4];
    for (int k = 0; k < 4; k++)
        if (!toWindow(vertices + k * stride, mvp, viewportWidth, viewportHeight, depth, window[k]))
            return false;
    uint32_t around[4];
    if (!outline(indices, around))
        return false;
    // The outline convex: every turn around it is to the left.
    const Point q[4] = {window[around[0]], window[around[1]], window[around[2]], window[around[3]]};
    for (int k = 0; k < 4; k++)
        if (!(cross(q[k], q[(k + 1) % 4], q[(k + 2) % 4]) > 0))
            return false;
    for (int t = 0; t < 2; t++) {
        const uint32_t* triangle = indices + 3 * t;
        if (!(cross(window[triangle[0]], window[triangle[1]], window[triangle[2]]) > 0))
            return false; // culled as a back face
    }
    // A convex outline holds the box when it holds the box's corners. Pixel centres lie half a pixel
    // inside them, far more than the rasteriser's snapping of vertices moves an edge: the corners may
    // come a little inwards, so that a quad along the box's edges counts whatever the rounding.
    constexpr float inset = 1.0f / 64.0f;
    const float x0 = box.x0 + inset, y0 = box.y0 + inset, x1 = box.x1 - inset, y1 = box.y1 - inset;
    const Point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const Point& corner : corners)
        for (int k = 0; k < 4; k++)
            if (!(cross(q[k], q[(k + 1) % 4], corner) >= 0))
                return false;
    return true;
}
