#pragma once
// Flames shared by the fire frames and the burning people: tongues of fire that lick upwards, bent
// by noise that scrolls up one third of its period per frame, so that three frames shown in a loop
// flicker instead of jumping.
#include "tools/assetgen/Canvas.h"

#include <cstdint>
#include <vector>

struct FlameTongue {
    Vec2 base;    // in tile units
    float width;  // radius at the base
    float height; // from base to tip, before the per-frame stretch
    float phase;  // 0..1, offsets this tongue's stretch and sway in the cycle
};

// Colour of fire at a heat from 0 (the dark red edge) to 1 (the pale core).
Rgba flameColour(float heat);

// Draws the tongues as one merged flame for frame 0, 1 or 2. `size` sets the scale of the noise and
// of the heat gradient (about the height of the tallest tongue).
void drawFlames(Canvas& canvas, const std::vector<FlameTongue>& tongues, int frame, float size, uint32_t seed);
