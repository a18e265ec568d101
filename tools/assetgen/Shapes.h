#pragma once
// Signed distance functions of the basic shapes (negative inside, in drawing units) and the ways of
// combining them. Drawings build their silhouettes from these.
#include "tools/assetgen/Canvas.h"

#include <algorithm>
#include <initializer_list>

inline float sdCircle(Vec2 p, Vec2 centre, float radius) { return length(p - centre) - radius; }

inline float sdEllipse(Vec2 p, Vec2 centre, Vec2 radii) {
    // Distance scaled by the ellipse's smaller radius: exact on the axes, close enough elsewhere
    // for the soft edges drawn with it.
    Vec2 q = {(p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y};
    return (length(q) - 1) * std::min(radii.x, radii.y);
}

// Box of half size `half` with corners rounded by `radius`.
inline float sdBox(Vec2 p, Vec2 centre, Vec2 half, float radius = 0) {
    Vec2 d = {std::fabs(p.x - centre.x) - half.x + radius, std::fabs(p.y - centre.y) - half.y + radius};
    Vec2 outside = {std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return length(outside) + std::min(std::max(d.x, d.y), 0.0f) - radius;
}

// Segment from a to b, thickened to `radius` (a capsule).
inline float sdCapsule(Vec2 p, Vec2 a, Vec2 b, float radius) {
    Vec2 pa = p - a, ba = b - a;
    float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
    return length(pa - ba * h) - radius;
}

// Capsule whose radius changes from ra at a to rb at b.
inline float sdTaperedCapsule(Vec2 p, Vec2 a, Vec2 b, float ra, float rb) {
    Vec2 pa = p - a, ba = b - a;
    float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
    return length(pa - ba * h) - mixf(ra, rb, h);
}

// Convex or concave polygon (points in order), exact distance.
inline float sdPolygon(Vec2 p, std::initializer_list<Vec2> points) {
    const Vec2* v = points.begin();
    size_t n = points.size();
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        Vec2 b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
        d = std::min(d, dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

inline float opUnion(float a, float b) { return std::min(a, b); }
inline float opSubtract(float a, float b) { return std::max(a, -b); }
inline float opIntersect(float a, float b) { return std::max(a, b); }
// Union that blends the two shapes over `k` units, for organic joints.
inline float opSmoothUnion(float a, float b, float k) {
    float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return mixf(b, a, h) - k * h * (1 - h);
}
