// Inhabitants (man, woman), the lumberjack, their burning frames and the shared arm.
// Bodies are seen from the front and above: legs, torso, head. The game draws the arms as separate
// sprites that pivot at the shoulders, 1/16 tile either side of the axis and 21/64 tile above the
// feet, so the bodies carry only a round shoulder there.
#include "tools/assetgen/Art.h"
#include "tools/assetgen/Flames.h"
#include "tools/assetgen/Noise.h"
#include "tools/assetgen/Shapes.h"

#include <algorithm>
#include <vector>

namespace {

constexpr float bodyWidth = 0.25f, bodyHeight = 0.5f; // tile units covered by the 64 × 128 image
constexpr float cx = bodyWidth / 2;                   // the figure's axis
constexpr float shoulderX = 0.0625f, shoulderY = 0.328125f;
constexpr float headY = 0.392f, headRadius = 0.058f;

struct Outfit {
    Rgba shirt, legs, shoes, hair;
    bool dress = false, longHair = false, checks = false, helmet = false, beard = false;
    float torsoHalfWidth = 0.048f;
};

Outfit outfitOf(Person person) {
    switch (person) {
    case Person::Man: return {palette::manShirt, hexColor(0x4A4637), hexColor(0x2C2420), hexColor(0x4A2E1C)};
    case Person::Woman: {
        Outfit o{palette::dress, palette::skin, hexColor(0x5A2236), hexColor(0x8A4A22)};
        o.dress = o.longHair = true;
        o.torsoHalfWidth = 0.044f;
        return o;
    }
    case Person::Lumberjack: {
        Outfit o{palette::checkRed, hexColor(0x34465E), hexColor(0x3A2A1E), hexColor(0x5B3A21)};
        o.checks = o.helmet = o.beard = true;
        o.torsoHalfWidth = 0.054f;
        return o;
    }
    }
    return {};
}

struct Figure {
    Outfit o;

    float legs(Vec2 p) const {
        float top = o.dress ? 0.13f : 0.17f;
        float l = sdCapsule(p, {cx - 0.022f, top}, {cx - 0.024f, 0.05f}, 0.016f);
        float r = sdCapsule(p, {cx + 0.022f, top}, {cx + 0.024f, 0.05f}, 0.016f);
        return std::min(l, r);
    }
    float shoes(Vec2 p) const {
        return std::min(sdEllipse(p, {cx - 0.027f, 0.036f}, {0.022f, 0.016f}),
                        sdEllipse(p, {cx + 0.027f, 0.036f}, {0.022f, 0.016f}));
    }
    float torso(Vec2 p) const {
        if (o.dress)
            return sdPolygon(p,
                             {{cx - 0.045f, 0.345f}, {cx + 0.045f, 0.345f}, {cx + 0.08f, 0.11f}, {cx - 0.08f, 0.11f}}) -
                   0.008f;
        return sdBox(p, {cx, 0.255f}, {o.torsoHalfWidth, 0.088f}, 0.028f);
    }
    float shoulders(Vec2 p) const {
        return std::min(sdCircle(p, {cx - shoulderX, shoulderY - 0.004f}, 0.021f),
                        sdCircle(p, {cx + shoulderX, shoulderY - 0.004f}, 0.021f));
    }
    float head(Vec2 p) const { return sdCircle(p, {cx, headY}, headRadius); }
    float hairBack(Vec2 p) const {
        if (!o.longHair)
            return 1e9f;
        return sdBox(p, {cx, headY - 0.035f}, {headRadius + 0.012f, 0.075f}, 0.04f);
    }
    float hat(Vec2 p) const {
        if (o.helmet)
            return std::min(sdIntersectCap(p, 0.004f),
                            sdBox(p, {cx, headY + 0.01f}, {headRadius + 0.016f, 0.01f}, 0.008f));
        // Hair on the top of the head, a fringe over the forehead.
        return opIntersect(sdCircle(p, {cx, headY + 0.004f}, headRadius + 0.006f),
                           -sdEllipse(p, {cx + 0.006f, headY - 0.03f}, {0.06f, 0.045f}));
    }
    float sdIntersectCap(Vec2 p, float grow) const {
        return opIntersect(sdCircle(p, {cx, headY + 0.008f}, headRadius + grow + 0.004f), headY + 0.012f - p.y);
    }
    float silhouette(Vec2 p) const {
        float d = std::min(std::min(legs(p), shoes(p)), std::min(torso(p), shoulders(p)));
        d = std::min(d, std::min(head(p), hairBack(p)));
        return std::min(d, hat(p));
    }
};

// Red-and-black check: dark bands one way and the other, darkest where they cross.
Rgba checkAt(Vec2 p) {
    const float size = 0.024f;
    auto band = [&](float v) {
        float f = v / size - std::floor(v / size);
        return f < 0.5f ? 1.0f : 0.0f;
    };
    float a = band(p.x + 0.004f), b = band(p.y);
    if (a > 0 && b > 0)
        return palette::checkBlack;
    if (a > 0 || b > 0)
        return mix(palette::checkRed, palette::checkBlack, 0.45f);
    return palette::checkRed;
}

// Draws a figure; `tint` darkens and warms every colour for the burning frames.
void drawFigure(Canvas& canvas, const Figure& f, float charring) {
    auto silhouette = [&](Vec2 p) { return f.silhouette(p); };
    auto tone = [&](Rgba c) { return charring > 0 ? mix(c, scaled(hexColor(0x3A1E12), 1.0f), charring) : c; };
    auto part = [&](auto sdf, auto colourAt) {
        canvas.draw(sdf,
                    [&](Vec2 p, float d) { return scaled(tone(colourAt(p)), bevelLight(sdf, p, d, 0.02f, 0.45f)); });
    };

    // Contact shadow at the feet, cast to the bottom-right, and a faint offset silhouette.
    canvas.draw(
        [&](Vec2 p) {
            return sdEllipse(p, {cx + 0.03f, 0.034f}, {0.075f, 0.022f});
        },
        [&](Vec2 p, float d) {
            (void)p;
            return withAlpha(Canvas::shadowColour, 0.45f * smoothstep(0, 0.03f, -d));
        });
    canvas.shadow(silhouette, {0.016f, -0.012f}, 0.008f, 0.22f);
    canvas.drawFlat([&](Vec2 p) { return silhouette(p) - outlineWidth * 0.8f; }, palette::outline);

    part([&](Vec2 p) { return f.hairBack(p); }, [&](Vec2) { return f.o.hair; });
    part([&](Vec2 p) { return f.legs(p); }, [&](Vec2) { return f.o.legs; });
    part([&](Vec2 p) { return f.shoes(p); }, [&](Vec2) { return f.o.shoes; });
    auto shirtAt = [&](Vec2 p) { return f.o.checks ? checkAt(p) : f.o.shirt; };
    part([&](Vec2 p) { return f.torso(p); }, shirtAt);
    if (!f.o.dress) // belt
        canvas.draw([&](Vec2 p) { return opIntersect(f.torso(p), std::fabs(p.y - 0.182f) - 0.008f); },
                    [&](Vec2, float) { return tone(hexColor(0x2A211B)); });
    else // a lighter collar on the dress
        canvas.draw([&](Vec2 p) { return opIntersect(f.torso(p), std::fabs(p.y - 0.33f) - 0.009f); },
                    [&](Vec2, float) { return tone(scaled(f.o.shirt, 1.3f)); });
    part([&](Vec2 p) { return f.shoulders(p); }, shirtAt);
    // A thin line between the shoulders and the torso keeps the arms' pivots readable.
    part([&](Vec2 p) { return f.head(p); },
         [&](Vec2 p) {
             return mix(palette::skin, palette::skinShade, clamp01((p.x - cx) / headRadius * 0.5f + 0.25f));
         });
    if (f.o.beard)
        canvas.draw([&](Vec2 p) { return opIntersect(f.head(p), p.y - (headY - 0.022f)); },
                    [&](Vec2, float) { return tone(hexColor(0x6B4226)); });
    // Eyes: two dark dots, a little below the middle of the face.
    for (float side : {-1.0f, 1.0f}) {
        Vec2 eye = {cx + side * 0.021f, headY - 0.008f};
        canvas.draw([&](Vec2 p) { return sdCircle(p, eye, 0.008f); },
                    [&](Vec2, float) { return tone(hexColor(0x1E1A17)); });
    }
    part([&](Vec2 p) { return f.hat(p); }, [&](Vec2) { return f.o.helmet ? palette::helmet : f.o.hair; });
}

} // namespace

Canvas makePerson(Person person) {
    Canvas canvas(64, 128, bodyWidth, bodyHeight);
    drawFigure(canvas, Figure{outfitOf(person)}, 0);
    return canvas;
}

Canvas makeBurningPerson(Person person, int frame) {
    Canvas canvas(64, 128, bodyWidth, bodyHeight);
    drawFigure(canvas, Figure{outfitOf(person)}, 0.55f);
    // Flames wrap the body from the legs to above the head; they stay inside the image.
    std::vector<FlameTongue> tongues = {
        {{cx, 0.1f}, 0.05f, 0.22f, 0.0f},
        {{cx - 0.055f, 0.18f}, 0.04f, 0.2f, 0.33f},
        {{cx + 0.055f, 0.2f}, 0.04f, 0.19f, 0.66f},
        {{cx - 0.02f, 0.3f}, 0.045f, 0.15f, 0.5f},
        {{cx + 0.03f, 0.34f}, 0.04f, 0.12f, 0.15f},
        {{cx - 0.075f, 0.08f}, 0.025f, 0.12f, 0.8f},
        {{cx + 0.075f, 0.09f}, 0.025f, 0.11f, 0.4f},
    };
    Canvas flames(64, 128, bodyWidth, bodyHeight);
    drawFlames(flames, tongues, frame, 0.22f, person == Person::Woman ? 811 : 801);
    // The flames are a little see-through so the figure stays recognisable.
    for (Rgba& p : flames.pixels)
        p = {p.r * 0.85f, p.g * 0.85f, p.b * 0.85f, p.a * 0.85f};
    canvas.composite(flames, 0, 0);
    return canvas;
}

Canvas makeArm() {
    // 32 × 128 pixels over 93/1024 × 47/128 tile units; the shoulder is at 7/8 of the height.
    const float width = 93.0f / 1024, height = 47.0f / 128;
    Canvas canvas(32, 128, width, height);
    const Vec2 shoulder = {width / 2, height * 0.875f};
    const Vec2 wrist = shoulder - Vec2{0, 0.135f};
    const Vec2 hand = wrist - Vec2{0, 0.014f};
    auto sdf = [&](Vec2 p) {
        return std::min(sdTaperedCapsule(p, shoulder, wrist, 0.017f, 0.013f), sdCircle(p, hand, 0.018f));
    };
    canvas.drawFlat([&](Vec2 p) { return sdf(p) - outlineWidth * 0.8f; }, palette::outline);
    canvas.draw(sdf, [&](Vec2 p, float d) {
        Rgba c = mix(palette::skin, palette::skinShade, clamp01((p.x - shoulder.x) / 0.02f * 0.5f + 0.3f));
        return scaled(c, bevelLight(sdf, p, d, 0.012f, 0.4f));
    });
    return canvas;
}
