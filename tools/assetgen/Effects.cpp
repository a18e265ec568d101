// Fire frames, the smoke puff and the rocket.
#include "tools/assetgen/Art.h"
#include "tools/assetgen/Flames.h"
#include "tools/assetgen/Noise.h"
#include "tools/assetgen/Shapes.h"

#include <vector>

Canvas makeFire(int frame) {
    Canvas canvas(128, 128, 1, 1);
    // Warm light on the ground under the flames, fading well inside the tile.
    const Vec2 glowCentre = {0.5f, 0.3f};
    canvas.draw(
        [&](Vec2 p) {
            return sdEllipse(p, glowCentre, {0.46f, 0.3f});
        },
        [&](Vec2 p, float) {
            Vec2 q = {(p.x - glowCentre.x) / 0.46f, (p.y - glowCentre.y) / 0.3f};
            float falloff = 1 - clamp01(length(q));
            return withAlpha(palette::fireOrange, 0.4f * falloff * falloff);
        });
    // A cluster of tongues, tallest in the middle; every frame stretches and sways them differently.
    std::vector<FlameTongue> tongues = {
        {{0.50f, 0.16f}, 0.17f, 0.62f, 0.00f}, {{0.30f, 0.14f}, 0.12f, 0.46f, 0.37f},
        {{0.70f, 0.15f}, 0.13f, 0.50f, 0.71f}, {{0.17f, 0.12f}, 0.08f, 0.28f, 0.55f},
        {{0.83f, 0.13f}, 0.08f, 0.30f, 0.18f}, {{0.42f, 0.22f}, 0.09f, 0.52f, 0.86f},
        {{0.60f, 0.24f}, 0.08f, 0.48f, 0.29f},
    };
    drawFlames(canvas, tongues, frame, 0.6f, 501);
    // Sparks rising above the flames, different on each frame.
    Random random(600 + frame);
    for (int i = 0; i < 5; ++i) {
        Vec2 c = {random.range(0.2f, 0.8f), random.range(0.65f, 0.92f)};
        float r = random.range(0.008f, 0.014f);
        canvas.drawLocal(
            c, r + 0.02f, [&](Vec2 p) { return sdCircle(p, c, r); },
            [&](Vec2, float d) { return flameColour(0.7f + 3 * -d / r); });
    }
    return canvas;
}

Canvas makeSmoke() {
    Canvas canvas(128, 128, 1, 1);
    const Vec2 centre = {0.5f, 0.5f};
    std::vector<Vec2> lobes;
    std::vector<float> radii;
    Random random(700);
    lobes.push_back(centre);
    radii.push_back(0.2f);
    for (int i = 0; i < 7; ++i) {
        float a = 0.8976f * i + random.range(-0.3f, 0.3f);
        lobes.push_back(centre + Vec2{std::cos(a), std::sin(a)} * random.range(0.13f, 0.17f));
        radii.push_back(random.range(0.12f, 0.17f));
    }
    auto sdf = [&](Vec2 p) {
        float d = 1e9f;
        for (size_t i = 0; i < lobes.size(); ++i)
            d = opSmoothUnion(d, sdCircle(p, lobes[i], radii[i]), 0.06f);
        return d + 0.02f * periodicFbm(p.x * 8, p.y * 8, 8, 3, 0.5f, 701);
    };
    // Soft all the way: the edge fades over a tenth of a tile and never reaches the image border.
    for (int row = 0; row < canvas.height; ++row)
        for (int column = 0; column < canvas.width; ++column) {
            Vec2 p = canvas.centre(column, row);
            float d = sdf(p);
            float density = smoothstep(0.04f, -0.1f, d);
            if (density <= 0)
                continue;
            float lit = bevelLight(sdf, p, d, 0.2f, 0.8f);
            float billow = periodicFbm(p.x * 6, p.y * 6, 6, 4, 0.55f, 702);
            Rgba c = mix(palette::smokeDark, palette::smokeLight, clamp01(0.5f * lit + 0.2f + 0.35f * billow));
            canvas.blendOver(column, row, withAlpha(c, density * (0.8f + 0.2f * billow)), 1);
        }
    return canvas;
}

namespace {

// The rocket's half width at height y (in tile units above its foot): a cylinder with an ogive nose.
constexpr float bodyBottom = 0.62f, bodyTop = 3.8f, noseTip = 4.62f, bodyRadius = 0.48f, axis = 1.5f;

float rocketRadius(float y) {
    if (y < bodyBottom || y > noseTip)
        return 0;
    if (y <= bodyTop)
        return bodyRadius - 0.03f * (y - bodyBottom) / (bodyTop - bodyBottom);
    float t = (y - bodyTop) / (noseTip - bodyTop);
    return (bodyRadius - 0.03f) * std::pow(std::cos(t * 1.5707963f), 0.75f);
}

// Distance to the body of revolution: the horizontal gap to the profile, divided by the secant of
// the profile's slope so that it stays a distance on the curved nose too.
float sdRocketBody(Vec2 p) {
    float dx = std::fabs(p.x - axis);
    if (p.y > noseTip)
        return length(Vec2{dx, p.y - noseTip});
    if (p.y < bodyBottom) {
        float r = rocketRadius(bodyBottom);
        return dx <= r ? bodyBottom - p.y : length(Vec2{dx - r, bodyBottom - p.y});
    }
    const float h = 0.005f;
    float slope = (rocketRadius(std::max(bodyBottom, p.y - h)) - rocketRadius(std::min(noseTip, p.y + h))) / (2 * h);
    float side = (dx - rocketRadius(p.y)) / std::sqrt(1 + slope * slope);
    return std::max(side, bodyBottom - p.y);
}

float sdFins(Vec2 p) {
    Vec2 m = {axis - std::fabs(p.x - axis), p.y}; // mirror onto the left fin
    float side = sdPolygon(m, {{axis - 0.3f, 1.85f},
                               {axis - 1.2f, 0.62f},
                               {axis - 1.25f, 0.28f},
                               {axis - 0.86f, 0.44f},
                               {axis - 0.3f, 0.75f}});
    float middle = sdBox(p, {axis, 0.95f}, {0.07f, 0.6f}, 0.05f);
    return std::min(side - 0.015f, middle);
}

// Light across a cylinder whose axis is vertical: t from -1 (left edge) to 1 (right edge).
float cylinderLight(float t) {
    t = std::clamp(t, -1.0f, 1.0f);
    float nz = std::sqrt(1 - t * t);
    float diffuse = -0.62f * t + 0.78f * nz;
    float highlight = std::exp(-(t + 0.45f) * (t + 0.45f) * 40);
    return 0.55f + 0.5f * diffuse + 0.25f * highlight;
}

} // namespace

Canvas makeRocket() {
    // 3 × 4.668 tiles stretched over 512 × 1024 pixels: drawing in tile units keeps it in proportion.
    Canvas canvas(512, 1024, 3, 4.66796875f);
    auto silhouette = [&](Vec2 p) {
        float nozzle =
            sdPolygon(p, {{axis - 0.2f, 0.66f}, {axis + 0.2f, 0.66f}, {axis + 0.3f, 0.3f}, {axis - 0.3f, 0.3f}});
        return std::min(std::min(sdRocketBody(p), sdFins(p)), nozzle);
    };
    canvas.shadow(silhouette, {0.14f, -0.1f}, 0.06f, 0.45f);

    // Nozzle: dark metal bell.
    canvas.drawOutlined(
        [&](Vec2 p) {
            return sdPolygon(p, {{axis - 0.2f, 0.66f}, {axis + 0.2f, 0.66f}, {axis + 0.3f, 0.3f}, {axis - 0.3f, 0.3f}});
        },
        [&](Vec2 p, float) { return scaled(hexColor(0x4A4D52), cylinderLight((p.x - axis) / 0.3f)); }, palette::outline,
        0.022f);
    // Side fins behind the body, red with a lit leading edge.
    canvas.drawOutlined(
        sdFins,
        [&](Vec2 p, float d) {
            float lit = p.x < axis ? 1.1f : 0.8f;
            return scaled(palette::red, lit * bevelLight(sdFins, p, d, 0.06f, 0.35f));
        },
        palette::outline, 0.022f);
    // Body: white cylinder, red nose and bands, a porthole low down (the saved count is written on the
    // plain white part higher up).
    canvas.drawOutlined(
        sdRocketBody,
        [&](Vec2 p, float) {
            float r = std::max(rocketRadius(p.y), 0.01f);
            float light = cylinderLight((p.x - axis) / r);
            Rgba c = palette::rocketWhite;
            if (p.y > bodyTop + 0.02f || (p.y > 3.6f && p.y < 3.7f) || (p.y > 0.86f && p.y < 0.98f))
                c = palette::red;
            return scaled(c, light);
        },
        palette::outline, 0.022f);
    // The middle fin, seen edge on, in front of the body.
    auto frontFin = [&](Vec2 p) { return sdBox(p, {axis, 0.8f}, {0.06f, 0.45f}, 0.05f); };
    canvas.drawOutlined(
        frontFin, [&](Vec2 p, float) { return scaled(palette::red, cylinderLight((p.x - axis) / 0.06f)); },
        palette::outline, 0.018f);
    // Porthole: steel rim, dark glass with a reflection.
    const Vec2 window = {axis, 1.7f};
    canvas.drawOutlined([&](Vec2 p) { return sdCircle(p, window, 0.2f); },
                        [&](Vec2 p, float) { return scaled(hexColor(0xB8BEC6), cylinderLight((p.x - axis) / 0.45f)); },
                        palette::outline, 0.018f);
    canvas.draw([&](Vec2 p) { return sdCircle(p, window, 0.14f); },
                [&](Vec2 p, float) {
                    float t = clamp01((p.y - window.y + 0.14f) / 0.28f);
                    return mix(hexColor(0x1C3554), hexColor(0x4F86C6), t);
                });
    canvas.draw(
        [&](Vec2 p) {
            return sdCapsule(p, window + Vec2{-0.07f, 0.02f}, window + Vec2{-0.02f, 0.08f}, 0.022f);
        },
        [&](Vec2, float) { return withAlpha(palette::white, 0.8f); });
    return canvas;
}
