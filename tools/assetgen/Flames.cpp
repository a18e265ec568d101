/*
 * Paints fire from a distance field and a colour ramp. Each pixel position is bent by scrolling
 * noise and measured against the blended tongues, and the resulting distance becomes a heat that
 * picks the colour. Everything that depends on the frame repeats after three frames.
 */
#include "tools/assetgen/Flames.h"

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Noise.h"
#include "tools/assetgen/Shapes.h"

Rgba flameColour(float heat) {
    heat = clamp01(heat);
    // Each branch rescales its band to 0..1 so neighbouring colours meet without a step: heat
    // 0.475 gives 0.175 / 0.35 = 0.5, halfway from orange to yellow.
    if (heat < 0.3f)
        return mix(palette::fireEdge, palette::fireOrange, heat / 0.3f);
    if (heat < 0.65f)
        return mix(palette::fireOrange, palette::fireYellow, (heat - 0.3f) / 0.35f);
    return mix(palette::fireYellow, palette::fireCore, (heat - 0.65f) / 0.35f);
}

void drawFlames(Canvas& canvas, const std::vector<FlameTongue>& tongues, int frame, float size, uint32_t seed) {
    const float cycle = frame / 3.0f;
    const float tau = 6.2831853f;
    // Noise lattice: 4 cells per `size` across, period 12 cells vertically; each frame scrolls it 4
    // cells up, so frame 3 would equal frame 0.
    const float cells = 4 / size;
    auto bend = [&](Vec2 p) {
        float n = periodicNoise(p.x * cells, p.y * cells - 4.0f * frame, 12, seed);
        float rise = clamp01(p.y / size); // tips bend more than bases
        return Vec2{p.x + 0.16f * size * n * rise, p.y};
    };
    auto sdf = [&](Vec2 p) {
        Vec2 q = bend(p);
        float d = 1e9f;
        for (const FlameTongue& t : tongues) {
            // With phase 0 the stretch is 1, about 1.17 and about 0.83 in frames 0, 1 and 2.
            float stretch = 1 + 0.2f * std::sin(tau * (cycle + t.phase));
            float sway = 0.05f * size * std::sin(tau * (cycle + t.phase * 1.7f + 0.25f));
            Vec2 tip = t.base + Vec2{sway, t.height * stretch};
            d = opSmoothUnion(d, sdTaperedCapsule(q, t.base, tip, t.width, t.width * 0.08f), 0.25f * size * 0.3f);
        }
        return d;
    };
    // Heat grows inwards from the edge and fades towards the tips.
    canvas.draw(sdf, [&](Vec2 p, float d) {
        float depth = clamp01(-d / (0.22f * size));
        float base = 1.0f;
        // The minimum lets the tongue with the highest base decide, so the fade starts above that
        // base.
        for (const FlameTongue& t : tongues)
            base = std::min(base, clamp01((p.y - t.base.y) / (1.3f * size)));
        // Cells, scroll and period are all doubled together, so this finer noise also loops after
        // three frames.
        float flicker = 0.12f * periodicNoise(p.x * cells * 2, p.y * cells * 2 - 8.0f * frame, 24, seed + 7);
        return flameColour(depth * (1.05f - 0.45f * base) + flicker);
    });
}
