// The water bomber and the marks the player puts on the map: selector, axe mark and arrows.
// Each direction is drawn separately rather than rotated as an image, so that light and shadow stay
// at the top-left and bottom-right whichever way the drawing points.
#include "tools/assetgen/Art.h"
#include "tools/assetgen/Noise.h"
#include "tools/assetgen/Shapes.h"

#include <algorithm>

namespace {

const Vec2 middle = {0.5f, 0.5f};

// Local coordinates of p in a drawing centred on the tile whose +x axis points along `heading`.
Vec2 toLocal(Vec2 p, float heading) { return rotate(p - middle, -heading); }

struct Canadair {
    float heading;

    float fuselage(Vec2 q) const {
        float hull = sdEllipse(q, {0.06f, 0}, {0.3f, 0.062f});
        float tail = sdTaperedCapsule(q, {-0.1f, 0}, {-0.36f, 0}, 0.055f, 0.022f);
        return opSmoothUnion(hull, tail, 0.03f);
    }
    float wing(Vec2 q) const {
        return sdPolygon(q, {{0.13f, -0.4f}, {0.13f, 0.4f}, {0.0f, 0.4f}, {-0.03f, 0.0f}, {0.0f, -0.4f}}) - 0.012f;
    }
    float tailplane(Vec2 q) const { return sdBox(q, {-0.33f, 0}, {0.035f, 0.15f}, 0.025f); }
    float engines(Vec2 q) const {
        return std::min(sdEllipse(q, {0.12f, 0.17f}, {0.11f, 0.036f}), sdEllipse(q, {0.12f, -0.17f}, {0.11f, 0.036f}));
    }
    float floats(Vec2 q) const {
        return std::min(sdEllipse(q, {0.07f, 0.34f}, {0.055f, 0.018f}),
                        sdEllipse(q, {0.07f, -0.34f}, {0.055f, 0.018f}));
    }
    float solid(Vec2 p) const {
        Vec2 q = toLocal(p, heading);
        return std::min(std::min(std::min(fuselage(q), wing(q)), std::min(tailplane(q), engines(q))), floats(q));
    }
};

} // namespace

Canvas makeCanadair(float heading) {
    Canvas canvas(128, 128, 1, 1);
    Canadair plane{heading};
    auto solid = [&](Vec2 p) { return plane.solid(p); };
    // It flies: the shadow lies further off and softer than a standing object's.
    canvas.shadow(solid, {0.05f, -0.05f}, 0.03f, 0.38f);
    canvas.drawFlat([&](Vec2 p) { return solid(p) - outlineWidth; }, palette::outline);

    auto part = [&](auto sdf, auto colourAt) {
        auto world = [&](Vec2 p) { return sdf(toLocal(p, heading)); };
        canvas.draw(world, [&](Vec2 p, float d) {
            return scaled(colourAt(toLocal(p, heading)), bevelLight(world, p, d, 0.03f, 0.45f));
        });
    };
    const Rgba yellow = palette::planeBody, shade = scaled(palette::planeBody, 0.82f);
    part([&](Vec2 q) { return plane.floats(q); }, [&](Vec2) { return palette::white; });
    part([&](Vec2 q) { return plane.wing(q); }, [&](Vec2 q) { return std::fabs(q.y) > 0.31f ? palette::red : yellow; });
    part([&](Vec2 q) { return plane.tailplane(q); }, [&](Vec2) { return palette::red; });
    part([&](Vec2 q) { return plane.fuselage(q); }, [&](Vec2 q) { return q.x < -0.22f ? palette::red : yellow; });
    part([&](Vec2 q) { return plane.engines(q); }, [&](Vec2) { return shade; });
    // Tail fin seen from above, cockpit glazing, a dark line where the wing meets the hull.
    part(
        [&](Vec2 q) {
            return sdCapsule(q, {-0.24f, 0}, {-0.37f, 0}, 0.014f);
        },
        [&](Vec2) { return scaled(palette::red, 0.8f); });
    part(
        [&](Vec2 q) {
            return sdBox(q, {0.27f, 0}, {0.025f, 0.038f}, 0.018f);
        },
        [&](Vec2) { return hexColor(0x2A4C74); });
    // Propellers: spinning discs, mostly transparent, with a blurred blade.
    for (float side : {-1.0f, 1.0f}) {
        Vec2 hub = {0.235f, 0.17f * side};
        auto disc = [&](Vec2 p) { return sdEllipse(toLocal(p, heading), hub, {0.016f, 0.085f}); };
        canvas.draw(disc, [&](Vec2, float) { return withAlpha(hexColor(0x3A3A3A), 0.35f); });
        auto blade = [&](Vec2 p) {
            return sdCapsule(toLocal(p, heading), hub + Vec2{0, -0.07f}, hub + Vec2{0, 0.07f}, 0.008f);
        };
        canvas.draw(blade, [&](Vec2, float) { return withAlpha(hexColor(0x2A2A2A), 0.6f); });
        auto spinner = [&](Vec2 p) { return sdCircle(toLocal(p, heading), hub, 0.014f); };
        canvas.draw(spinner, [&](Vec2, float) { return palette::red; });
    }
    return canvas;
}

Canvas makeSelector() {
    Canvas canvas(128, 128, 1, 1);
    auto frame = [](Vec2 p) { return std::fabs(sdBox(p, middle, {0.42f, 0.42f}, 0.1f)) - 0.024f; };
    // A soft dark halo on both sides of the frame keeps it visible on pale and bright ground alike.
    canvas.draw(
        [&](Vec2 p) { return frame(p) - 0.035f; },
        [&](Vec2 p, float) { return withAlpha(hexColor(0x10140E), 0.5f * (1 - smoothstep(-0.035f, 0.0f, frame(p)))); });
    canvas.draw(frame, [&](Vec2 p, float d) { return scaled(palette::white, bevelLight(frame, p, d, 0.012f, 0.12f)); });
    return canvas;
}

namespace {

// Draws a white symbol with a dark outline and a shadow, lightly shaded so it stays flat and legible.
template <class Sdf> void drawMark(Canvas& canvas, Sdf sdf, float outline) {
    canvas.shadow(sdf, {0.025f, -0.03f}, 0.02f, 0.55f);
    canvas.drawFlat([&](Vec2 p) { return sdf(p) - outline; }, palette::outline);
    canvas.draw(sdf, [&](Vec2 p, float d) {
        Rgba c = mix(hexColor(0xDADDE0), palette::white, smoothstep(0.0f, 0.03f, -d) * 0.6f + 0.4f);
        return scaled(c, bevelLight(sdf, p, d, 0.03f, 0.08f));
    });
}

} // namespace

Canvas makeAxeMark() {
    Canvas canvas(128, 128, 1, 1);
    const float tilt = -0.6f; // leaning to the right, the blade at the top-left
    auto sdf = [&](Vec2 p) {
        Vec2 q = rotate(p - Vec2{0.53f, 0.47f}, -tilt);
        float handle = sdBox(q, {0.05f, -0.08f}, {0.034f, 0.3f}, 0.03f);
        float eye = sdBox(q, {0.05f, 0.2f}, {0.06f, 0.075f}, 0.02f);
        float poll = sdBox(q, {0.13f, 0.2f}, {0.035f, 0.055f}, 0.015f);
        // The blade flares from the eye into a tall, curved cutting edge.
        float flare = sdPolygon(
            q, {{0.0f, 0.26f}, {0.0f, 0.14f}, {-0.13f, 0.07f}, {-0.25f, 0.02f}, {-0.25f, 0.4f}, {-0.13f, 0.34f}});
        float blade = opIntersect(flare, sdCircle(q, {0.16f, 0.21f}, 0.41f)) - 0.01f;
        return std::min(std::min(handle, eye), std::min(poll, blade));
    };
    drawMark(canvas, sdf, 0.03f);
    return canvas;
}

Canvas makeArrow(float heading) {
    Canvas canvas(128, 128, 1, 1);
    auto sdf = [&](Vec2 p) {
        Vec2 q = toLocal(p, heading); // +x is the arrow's direction
        float shaft = sdBox(q, {-0.14f, 0}, {0.2f, 0.075f}, 0.03f);
        float head = sdPolygon(q, {{0.35f, 0}, {0.02f, 0.27f}, {0.02f, -0.27f}}) - 0.025f;
        return std::min(shaft, head);
    };
    // Sprayed paint: a few specks around the shape under the outline.
    Random random(900 + int(heading * 100));
    for (int i = 0; i < 40; ++i) {
        Vec2 c = middle + rotate({random.range(-0.42f, 0.42f), random.range(-0.35f, 0.35f)}, heading);
        float r = random.range(0.006f, 0.012f);
        if (sdf(c) < 0.05f && sdf(c) > 0.035f)
            canvas.drawLocal(
                c, r + 0.01f, [&](Vec2 p) { return sdCircle(p, c, r); },
                [](Vec2, float) { return withAlpha(palette::white, 0.7f); });
    }
    drawMark(canvas, sdf, 0.03f);
    return canvas;
}
