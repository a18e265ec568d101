// The three tool cursors, 32 × 32 pixels, drawn in pixel units (y upwards, so a hot spot at
// pixel row r is at y = 32 - r).
#include "tools/assetgen/Art.h"
#include "tools/assetgen/Shapes.h"

#include <algorithm>

namespace {

constexpr int size = 32;

Canvas cursorCanvas() { return Canvas(size, size, size, size); }

Vec2 fromTopLeft(float x, float y) { return {x, size - y}; }

// Outline and soft drop shadow under a cursor shape.
template <class Sdf> void base(Canvas& canvas, Sdf sdf) {
    canvas.shadow(sdf, {1.2f, -1.2f}, 1.2f, 0.45f);
    canvas.drawFlat([&](Vec2 p) { return sdf(p) - 1.3f; }, palette::outline);
}

Canvas bomberCursor() {
    Canvas canvas = cursorCanvas();
    const Vec2 aim = fromTopLeft(11, 11);
    auto ring = [&](Vec2 p) { return std::fabs(sdCircle(p, aim, 7.5f)) - 0.9f; };
    auto ticks = [&](Vec2 p) {
        float d = sdCircle(p, aim, 1.4f);
        for (int i = 0; i < 4; ++i) {
            Vec2 dir = rotate({1, 0}, 1.5708f * i);
            d = std::min(d, sdCapsule(p, aim + dir * 4.5f, aim + dir * 10.0f, 0.8f));
        }
        return d;
    };
    // A drop of water at the bottom-right: what the bombers bring.
    const Vec2 dropCentre = fromTopLeft(24, 25);
    auto drop = [&](Vec2 p) {
        float body = sdCircle(p, dropCentre, 4.2f);
        float tip =
            sdPolygon(p, {dropCentre + Vec2{-3.6f, 2.0f}, dropCentre + Vec2{0, 9.0f}, dropCentre + Vec2{3.6f, 2.0f}});
        return opSmoothUnion(body, tip, 1.0f);
    };
    auto all = [&](Vec2 p) { return std::min(std::min(ring(p), ticks(p)), drop(p)); };
    base(canvas, all);
    canvas.drawFlat(ring, palette::white);
    canvas.drawFlat(ticks, palette::white);
    canvas.draw(drop, [&](Vec2 p, float d) { return scaled(hexColor(0x3F8FE0), bevelLight(drop, p, d, 2.0f, 0.4f)); });
    canvas.drawFlat(
        [&](Vec2 p) {
            return sdCircle(p, dropCentre + Vec2{-1.5f, 1.2f}, 1.1f);
        },
        withAlpha(palette::white, 0.85f));
    return canvas;
}

Canvas sprayCursor() {
    Canvas canvas = cursorCanvas();
    // A spray can leaning towards the top-left; its mist fans out from the nozzle to the hot spot.
    const float tilt = 0.785f; // the can's axis points up and to the left
    const Vec2 canCentre = fromTopLeft(20.5f, 20.5f);
    auto local = [&](Vec2 p) { return rotate(p - canCentre, -tilt); }; // +y along the can, towards the nozzle
    auto body = [&](Vec2 p) { return sdBox(local(p), {0, -1.5f}, {4.0f, 6.0f}, 1.8f); };
    auto cap = [&](Vec2 p) { return sdBox(local(p), {0, 5.6f}, {2.3f, 1.5f}, 1.0f); };
    auto nozzle = [&](Vec2 p) { return sdBox(local(p), {0, 7.6f}, {1.0f, 0.8f}, 0.5f); };
    const Vec2 hot = fromTopLeft(2.5f, 2.5f), jet = canCentre + rotate({0, 8.6f}, tilt);
    auto mist = [&](Vec2 p) {
        float d = sdCircle(p, hot, 1.5f);
        // Droplets along the cone, spreading as they leave the nozzle.
        const float along[] = {0.12f, 0.25f, 0.38f, 0.5f, 0.62f, 0.72f, 0.8f, 0.9f};
        const float across[] = {0.3f, -0.7f, 1.0f, -1.4f, 1.6f, -2.0f, 2.4f, -0.2f};
        Vec2 axis = hot - jet, side = rotate(axis, 1.5708f) * (1 / length(axis));
        for (int i = 0; i < 8; ++i)
            d = std::min(d, sdCircle(p, jet + axis * along[i] + side * across[i], 0.7f + 0.5f * along[i]));
        return d;
    };
    auto can = [&](Vec2 p) { return std::min(std::min(body(p), cap(p)), nozzle(p)); };
    base(canvas, [&](Vec2 p) { return std::min(can(p), mist(p)); });
    canvas.draw(body, [&](Vec2 p, float d) {
        Vec2 q = local(p);
        Rgba c = std::fabs(q.y + 1.0f) < 1.6f ? palette::white : palette::red;
        return scaled(c, bevelLight(body, p, d, 2.0f, 0.35f));
    });
    canvas.draw(cap, [&](Vec2 p, float d) { return scaled(hexColor(0xB8BEC6), bevelLight(cap, p, d, 1.2f, 0.3f)); });
    canvas.drawFlat(nozzle, hexColor(0x2B2B2B));
    canvas.drawFlat(mist, palette::white);
    return canvas;
}

// The axe leans right with its blade at the top-left; the hot spot is the middle of the cutting
// edge: local point (-10.5, 8.5) turned by the tilt about the pivot (16.5, 18), in pixels.
constexpr float axeTilt = -0.65f;
constexpr int axeEdgeX = 13, axeEdgeY = 5;

Canvas axeCursor() {
    Canvas canvas = cursorCanvas();
    const float tilt = axeTilt;
    const Vec2 pivot = fromTopLeft(16.5f, 18);
    auto local = [&](Vec2 p) { return rotate(p - pivot, -tilt); };
    auto handle = [&](Vec2 p) { return sdBox(local(p), {0, -2.5f}, {1.7f, 12.5f}, 1.5f); };
    auto head = [&](Vec2 p) {
        Vec2 q = local(p);
        float wedge =
            sdPolygon(q, {{2.0f, 11.5f}, {2.0f, 6.0f}, {-3.0f, 5.5f}, {-9.0f, 2.5f}, {-9.0f, 14.5f}, {-3.0f, 11.5f}});
        return opIntersect(wedge, sdCircle(q, {2.0f, 8.5f}, 12.5f)) - 0.3f;
    };
    auto edge = [&](Vec2 p) { return opIntersect(head(p), -(sdCircle(local(p), {2.0f, 8.5f}, 10.0f))); };
    base(canvas, [&](Vec2 p) { return std::min(handle(p), head(p)); });
    canvas.draw(handle,
                [&](Vec2 p, float d) { return scaled(hexColor(0x9A6434), bevelLight(handle, p, d, 1.2f, 0.35f)); });
    canvas.draw(head, [&](Vec2 p, float d) { return scaled(hexColor(0x9AA2AC), bevelLight(head, p, d, 1.5f, 0.4f)); });
    canvas.drawFlat(edge, hexColor(0xE8ECF0));
    return canvas;
}

} // namespace

std::vector<CursorArt> makeCursors() {
    std::vector<CursorArt> cursors;
    cursors.push_back({"cursorCanadair.cur", bomberCursor(), 11, 11});
    cursors.push_back({"cursorSpray.cur", sprayCursor(), 2, 2});
    cursors.push_back({"cursorAxe.cur", axeCursor(), axeEdgeX, axeEdgeY});
    return cursors;
}
