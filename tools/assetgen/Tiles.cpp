// Ground tiles: grass, burnt grass, tree, burnt tree and the two launch pad slabs.
// Ground textures come from periodic noise and strokes drawn with wrap-around, so that any tile
// joins any other tile of the same ground without a seam; trees and stumps stay inside their tile.
#include "tools/assetgen/Art.h"
#include "tools/assetgen/Noise.h"
#include "tools/assetgen/Shapes.h"

namespace {

constexpr int tileSize = 128; // pixels

Canvas tileCanvas() { return Canvas(tileSize, tileSize, 1, 1); }

// Writes a colour computed per pixel (for opaque grounds).
template <class Shade> void paintGround(Canvas& canvas, Shade shade) {
    for (int row = 0; row < canvas.height; ++row)
        for (int column = 0; column < canvas.width; ++column)
            canvas.blendOver(column, row, shade(canvas.centre(column, row)), 1);
}

// A short tapered stroke (a blade of grass, a charred stem) drawn with wrap-around.
void stroke(Canvas& canvas, Vec2 from, Vec2 to, float width, Rgba colour, float opacity) {
    Vec2 middle = (from + to) * 0.5f;
    float reach = length(to - from) * 0.5f + width + 0.01f;
    canvas.drawLocal(
        middle, reach, [&](Vec2 p) { return sdTaperedCapsule(p, from, to, width, width * 0.25f); },
        [&](Vec2, float) { return colour; }, true, opacity);
}

void spot(Canvas& canvas, Vec2 centre, float radius, Rgba colour, float opacity) {
    canvas.drawLocal(
        centre, radius + 0.01f, [&](Vec2 p) { return sdCircle(p, centre, radius); },
        [&](Vec2, float) { return colour; }, true, opacity);
}

void drawGrassGround(Canvas& canvas) {
    paintGround(canvas, [](Vec2 p) {
        float patches = periodicFbm(p.x * 3, p.y * 3, 3, 4, 0.55f, 11);
        float mottle = periodicFbm(p.x * 16, p.y * 16, 16, 2, 0.5f, 12);
        float light = periodicNoise(p.x * 6, p.y * 6, 6, 13);
        Rgba c = mix(palette::grassDark, palette::grass, clamp01(0.55f + 0.9f * patches));
        c = mix(c, palette::grassLight, 0.35f * smoothstep(0.2f, 0.7f, light));
        return scaled(c, 1 + 0.07f * mottle);
    });
    // Blades in small tufts: a darker stroke under a lighter one, offset towards the light.
    Random random(1234);
    for (int tuft = 0; tuft < 70; ++tuft) {
        Vec2 base = {random.unit(), random.unit()};
        int blades = 2 + int(random.unit() * 3);
        for (int b = 0; b < blades; ++b) {
            float angle = 1.5708f + random.range(-0.7f, 0.7f);
            float len = random.range(0.03f, 0.06f);
            Vec2 from = base + Vec2{random.range(-0.012f, 0.012f), 0};
            Vec2 to = from + Vec2{std::cos(angle) * len, std::sin(angle) * len};
            stroke(canvas, from + Vec2{0.006f, -0.006f}, to + Vec2{0.006f, -0.006f}, 0.006f,
                   scaled(palette::grassDark, 0.75f), 0.45f);
            stroke(canvas, from, to, 0.0055f, random.unit() < 0.6f ? palette::grassLight : palette::grass, 0.8f);
        }
    }
    // A few clover leaves and pale flowers for gentle variation.
    for (int i = 0; i < 5; ++i) {
        Vec2 c = {random.unit(), random.unit()};
        for (int k = 0; k < 3; ++k) {
            float a = 2.094f * k + random.unit();
            spot(canvas, c + Vec2{std::cos(a) * 0.011f, std::sin(a) * 0.011f}, 0.011f,
                 scaled(palette::grassLight, 1.05f), 0.8f);
        }
    }
    for (int i = 0; i < 4; ++i) {
        Vec2 c = {random.unit(), random.unit()};
        spot(canvas, c + Vec2{0.004f, -0.004f}, 0.009f, scaled(palette::grassDark, 0.7f), 0.5f);
        spot(canvas, c, 0.008f, i % 2 ? hexColor(0xF4F1DC) : hexColor(0xF2D65A), 0.95f);
    }
}

void drawBurntGround(Canvas& canvas) {
    paintGround(canvas, [](Vec2 p) {
        float patches = periodicFbm(p.x * 3, p.y * 3, 3, 4, 0.55f, 21);
        float grain = periodicFbm(p.x * 24, p.y * 24, 24, 2, 0.5f, 22);
        float ashy = periodicFbm(p.x * 5, p.y * 5, 5, 3, 0.5f, 23);
        Rgba c = scaled(palette::burnt, 0.9f + 0.25f * patches);
        c = mix(c, palette::ash, 0.55f * smoothstep(0.15f, 0.55f, ashy));
        return scaled(c, 1 + 0.1f * grain);
    });
    Random random(4321);
    // Charred stubble: short dark stems with a grey tip where the light catches the ash.
    for (int i = 0; i < 90; ++i) {
        Vec2 from = {random.unit(), random.unit()};
        float angle = 1.5708f + random.range(-0.9f, 0.9f);
        float len = random.range(0.015f, 0.035f);
        Vec2 to = from + Vec2{std::cos(angle) * len, std::sin(angle) * len};
        stroke(canvas, from, to, 0.005f, palette::charred, 0.85f);
        spot(canvas, to, 0.003f, palette::ash, 0.6f);
    }
    // Ash flecks.
    for (int i = 0; i < 140; ++i)
        spot(canvas, {random.unit(), random.unit()}, random.range(0.003f, 0.008f),
             scaled(palette::ash, random.range(0.9f, 1.3f)), random.range(0.4f, 0.9f));
    // A few embers still glowing: a soft halo and a bright centre.
    for (int i = 0; i < 5; ++i) {
        Vec2 c = {random.unit(), random.unit()};
        float r = random.range(0.006f, 0.011f);
        canvas.drawLocal(
            c, 0.05f, [&](Vec2 p) { return sdCircle(p, c, 0.04f); },
            [&](Vec2 p, float) { return withAlpha(palette::fireOrange, 0.35f * (1 - clamp01(length(p - c) / 0.04f))); },
            true);
        spot(canvas, c, r, palette::ember, 1);
        spot(canvas, c + Vec2{-0.002f, 0.002f}, r * 0.5f, palette::fireOrange, 0.9f);
    }
}

// Height of the tree crown at p: a cluster of leafy spheres, 0 outside. Used both for its outline and
// for the light on it (the normal comes from the slope of this height).
struct Crown {
    Vec2 lobes[9];
    float radii[9];
    int count = 0;

    float height(Vec2 p) const {
        float h = 0;
        for (int i = 0; i < count; ++i) {
            Vec2 d = p - lobes[i];
            float s = radii[i] * radii[i] - dot(d, d);
            if (s > 0)
                h = std::max(h, std::sqrt(s) + 0.6f * radii[i]);
        }
        // Leaf clusters ruffle the surface.
        return h + 0.012f * periodicFbm(p.x * 14, p.y * 14, 14, 2, 0.5f, 31) * (h > 0);
    }
    float distance(Vec2 p) const {
        float d = 1e9f;
        for (int i = 0; i < count; ++i)
            d = opSmoothUnion(d, sdCircle(p, lobes[i], radii[i]), 0.04f);
        return d + 0.012f * periodicNoise(p.x * 18, p.y * 18, 18, 32);
    }
};

Crown makeCrown() {
    Crown crown;
    Vec2 centre = {0.48f, 0.52f}; // up-left of the middle, leaving room for the shadow
    crown.lobes[crown.count] = centre;
    crown.radii[crown.count++] = 0.26f;
    Random random(77);
    for (int i = 0; i < 8; ++i) {
        float a = 0.785f * i + random.range(-0.2f, 0.2f);
        float ring = random.range(0.19f, 0.22f);
        crown.lobes[crown.count] = centre + Vec2{std::cos(a) * ring, std::sin(a) * ring};
        crown.radii[crown.count++] = random.range(0.16f, 0.195f);
    }
    return crown;
}

void drawCrown(Canvas& canvas) {
    Crown crown = makeCrown();
    auto sdf = [&](Vec2 p) { return crown.distance(p); };
    canvas.shadow(sdf, {0.045f, -0.05f}, 0.035f, 0.55f);
    canvas.drawOutlined(
        sdf,
        [&](Vec2 p, float d) {
            const float e = 0.004f;
            float h = crown.height(p);
            Vec2 slope = {(crown.height(p + Vec2{e, 0}) - crown.height(p - Vec2{e, 0})) / (2 * e),
                          (crown.height(p + Vec2{0, e}) - crown.height(p - Vec2{0, e})) / (2 * e)};
            // Surface normal (-slope, 1), lit from the top-left and a little from the viewer.
            float nx = -slope.x, ny = -slope.y, nz = 1;
            float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            float diffuse = (nx * -0.55f + ny * 0.55f + nz * 0.63f) / len;
            float crevice = smoothstep(0.0f, 0.06f, h - 0.25f * 0.6f);
            Rgba c =
                mix(scaled(palette::crownDark, 0.7f), scaled(palette::crown, 1.2f), clamp01(diffuse * 1.1f - 0.15f));
            c = mix(mix(c, palette::trunk, 0.25f), c, 0.5f + 0.5f * crevice);
            // Bright leaf tips on the lit rim.
            float tips = smoothstep(0.35f, 0.7f, periodicNoise(p.x * 22, p.y * 22, 22, 33));
            c = mix(c, palette::grassLight, 0.3f * tips * clamp01(diffuse));
            return scaled(c, 1 - 0.15f * (1 - smoothstep(0, 0.05f, -d)));
        },
        scaled(palette::crownDark, 0.45f), 0.012f);
}

void drawBurntTreeRemains(Canvas& canvas) {
    const Vec2 stump = {0.48f, 0.52f};
    // Fallen ash where the crown was.
    canvas.draw([&](Vec2 p) { return sdCircle(p, stump, 0.4f) + 0.03f * periodicNoise(p.x * 9, p.y * 9, 9, 41); },
                [&](Vec2 p, float d) {
                    float grain = periodicFbm(p.x * 20, p.y * 20, 20, 2, 0.5f, 42);
                    return withAlpha(scaled(palette::ash, 0.85f + 0.2f * grain), 0.45f * smoothstep(0, 0.12f, -d));
                });
    // Bare charred branches radiating from the stump, each with a fork.
    struct Branch {
        Vec2 a, b;
        float r;
    };
    std::vector<Branch> branches;
    Random random(99);
    for (int i = 0; i < 7; ++i) {
        float a = 0.8976f * i + random.range(-0.25f, 0.25f);
        float len = random.range(0.26f, 0.36f);
        Vec2 tip = stump + Vec2{std::cos(a) * len, std::sin(a) * len};
        branches.push_back({stump, tip, 0.026f});
        Vec2 mid = stump + (tip - stump) * random.range(0.45f, 0.65f);
        float fa = a + (random.unit() < 0.5f ? -0.6f : 0.6f);
        float flen = len * random.range(0.35f, 0.5f);
        branches.push_back({mid, mid + Vec2{std::cos(fa) * flen, std::sin(fa) * flen}, 0.015f});
    }
    auto sdf = [&](Vec2 p) {
        float d = sdCircle(p, stump, 0.085f);
        for (const Branch& b : branches)
            d = std::min(d, sdTaperedCapsule(p, b.a, b.b, b.r, b.r * 0.3f));
        return d;
    };
    canvas.shadow(sdf, {0.03f, -0.035f}, 0.02f, 0.6f);
    canvas.drawOutlined(
        sdf,
        [&](Vec2 p, float d) {
            float lit = bevelLight(sdf, p, d, 0.02f, 0.9f);
            float grain = periodicNoise(p.x * 40, p.y * 40, 40, 43);
            return scaled(palette::charred, lit * (1 + 0.15f * grain));
        },
        hexColor(0x120F0E), 0.008f);
    // Stump top: growth rings in ash grey, a crack, and a live ember.
    canvas.draw([&](Vec2 p) { return sdCircle(p, stump, 0.065f); },
                [&](Vec2 p, float) {
                    float r = length(p - stump);
                    float rings = 0.5f + 0.5f * std::cos(r * 260);
                    return mix(scaled(palette::charred, 1.3f), palette::ash, 0.35f * rings);
                });
    canvas.draw(
        [&](Vec2 p) {
            return sdCapsule(p, stump + Vec2{-0.04f, 0.03f}, stump + Vec2{0.01f, -0.01f}, 0.006f);
        },
        [&](Vec2, float) { return hexColor(0x120F0E); });
    Vec2 ember = stump + Vec2{0.02f, 0.015f};
    canvas.draw(
        [&](Vec2 p) { return sdCircle(p, ember, 0.05f); },
        [&](Vec2 p, float) { return withAlpha(palette::fireOrange, 0.4f * (1 - clamp01(length(p - ember) / 0.05f))); });
    canvas.draw([&](Vec2 p) { return sdCircle(p, ember, 0.013f); }, [&](Vec2, float) { return palette::fireYellow; });
}

Rgba concreteAt(Vec2 p) {
    float slabs = periodicFbm(p.x * 4, p.y * 4, 4, 4, 0.5f, 51);
    float grain = periodicFbm(p.x * 32, p.y * 32, 32, 2, 0.5f, 52);
    Rgba c = mix(palette::concreteDark, palette::concrete, clamp01(0.6f + 0.8f * slabs));
    c = scaled(c, 1 + 0.06f * grain);
    // Slab joints along the tile edges: each tile draws half of a joint.
    float edge = std::min(std::min(p.x, 1 - p.x), std::min(p.y, 1 - p.y));
    return scaled(c, 0.72f + 0.28f * smoothstep(0.004f, 0.014f, edge));
}

} // namespace

Canvas makeGrass() {
    Canvas canvas = tileCanvas();
    drawGrassGround(canvas);
    return canvas;
}

Canvas makeBurntGrass() {
    Canvas canvas = tileCanvas();
    drawBurntGround(canvas);
    return canvas;
}

Canvas makeTree() {
    Canvas canvas = tileCanvas();
    drawGrassGround(canvas);
    drawCrown(canvas);
    return canvas;
}

Canvas makeBurntTree() {
    Canvas canvas = tileCanvas();
    drawBurntGround(canvas);
    drawBurntTreeRemains(canvas);
    return canvas;
}

Canvas makeLaunchPad() {
    Canvas canvas = tileCanvas();
    paintGround(canvas, [](Vec2 p) {
        Rgba c = concreteAt(p);
        // Soot from earlier launches, strongest in the middle.
        float soot = (1 - smoothstep(0.05f, 0.42f, length(p - Vec2{0.5f, 0.5f}))) *
                     (0.6f + 0.4f * periodicNoise(p.x * 7, p.y * 7, 7, 53));
        return mix(c, hexColor(0x3A3A3C), 0.45f * clamp01(soot));
    });
    const Vec2 centre = {0.5f, 0.5f};
    auto wear = [](Vec2 p) {
        return 0.85f + 0.15f * smoothstep(-0.2f, 0.4f, periodicNoise(p.x * 20, p.y * 20, 20, 54));
    };
    auto paint = [&](Vec2 p, float) { return withAlpha(palette::white, wear(p)); };
    // White landing circle with four aiming ticks.
    auto ring = [&](Vec2 p) { return std::fabs(sdCircle(p, centre, 0.33f)) - 0.025f; };
    auto ticks = [&](Vec2 p) {
        float d = 1e9f;
        for (int i = 0; i < 4; ++i) {
            Vec2 dir = rotate({1, 0}, 1.5708f * i);
            d = std::min(d, sdCapsule(p, centre + dir * 0.12f, centre + dir * 0.22f, 0.018f));
        }
        return d;
    };
    canvas.drawFlat([&](Vec2 p) { return std::min(ring(p), ticks(p)) - 0.008f; }, withAlpha(hexColor(0x26272B), 0.35f));
    canvas.draw(ring, paint);
    canvas.draw(ticks, paint);
    canvas.draw([&](Vec2 p) { return sdCircle(p, centre, 0.035f); }, [&](Vec2, float) { return palette::hazard; });
    return canvas;
}

Canvas makeLaunchPadStriped() {
    Canvas canvas = tileCanvas();
    float aa = canvas.pixelSize();
    paintGround(canvas, [aa](Vec2 p) {
        // Diagonal stripes, three per tile along each axis, so that they run on across neighbours.
        float s = (p.x + p.y) * 3;
        float f = s - std::floor(s);
        float distance = (std::fabs(f - 0.5f) - 0.25f) / 3 * 0.7071f; // to the stripe edge, in units
        float yellow = clamp01(0.5f + distance / aa);
        Rgba c = mix(palette::hazardDark, palette::hazard, yellow);
        // Worn paint: scuffs show the concrete underneath.
        float scuff = smoothstep(0.35f, 0.6f, periodicFbm(p.x * 6, p.y * 6, 6, 3, 0.55f, 61));
        c = mix(c, concreteAt(p), 0.55f * scuff);
        float grain = periodicFbm(p.x * 32, p.y * 32, 32, 2, 0.5f, 62);
        float edge = std::min(std::min(p.x, 1 - p.x), std::min(p.y, 1 - p.y));
        return scaled(c, (1 + 0.07f * grain) * (0.72f + 0.28f * smoothstep(0.004f, 0.014f, edge)));
    });
    return canvas;
}
