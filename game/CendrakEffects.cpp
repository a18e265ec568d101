// Animated effects: flames on burning tiles, the burning runners' frames, the rocket and its smoke.
// Animations run at twelve frames per second of frame time over three frames each. A cell's flame
// keeps its own phase (seeded out of step at every reset) and only advances while drawn; all burning
// runners share one phase that lives as long as the program. Smoke puffs grow, drift, turn and fade;
// half of them are drawn behind the rocket and half in front.
#include "game/Cendrak.h"

#include <algorithm>
#include <cmath>

static const float framesPerSecond = 12.0f;
static const float frameCount = 3.0f;
static const float halfDegreesToRadians = 0.017453292f / 2.0f;

// Phase of a phase-wrapped animation after `seconds` more: a phase reaching 3 starts again at 0, so a
// fourth frame is never drawn.
static float advancePhase(float phase, float seconds) {
    phase += framesPerSecond * seconds;
    return phase >= frameCount ? 0.0f : phase;
}

int Cendrak::advanceFirePhase(unsigned cell) {
    const float phase = advancePhase(fireAnimationPhases[cell], frameDuration);
    fireAnimationPhases[cell] = phase;
    return std::clamp((int)phase, 0, 2);
}

int Cendrak::advanceBurningPhase(float seconds) {
    burningBonhommeIndex = advancePhase(burningBonhommeIndex, seconds);
    return std::clamp((int)burningBonhommeIndex, 0, 2);
}

// Burning woman frames for a woman, burning man frames for anyone else, lumberjacks included.
unsigned Cendrak::burningFrame(int kind, int frame) { return (kind == 1 ? 3u : 0u) + (unsigned)frame; }

// Opaque for the first 1.5 s, then fading linearly to nothing at 2.5 s.
float Cendrak::smokePuffAlpha(float age) {
    const float left = smokePuffLifetime - age;
    return left > 1.0f ? 1.0f : std::max(left, 0.0f);
}

// With the particle shader bound and given the map projection. Before the launch no puff is drawn,
// young or not; the rocket always is.
void Cendrak::drawSmokeAndRocket() {
    if (rocketLaunched)
        for (unsigned i = 0; i < maxSmokePuffs; i += 2)
            drawSmokePuff(smokePuffs[i]);
    tilesShader.bind();
    rocketSprite.render(mapWorld.getMVMat());
    particleShader.bind();
    if (rocketLaunched)
        for (unsigned i = 1; i < maxSmokePuffs; i += 2)
            drawSmokePuff(smokePuffs[i]);
}

// A puff grows from one tile to six tiles across over its 2.5 s, drifting at its speed and turned by
// its angle (degrees).
void Cendrak::drawSmokePuff(const SmokePuff& puff) {
    const float age = gameTime - puff.birthTime;
    if (age >= smokePuffLifetime)
        return;
    particleShader.sendFloat("alpha", smokePuffAlpha(age));
    smokeSprite.position = {puff.position.x + puff.direction.x * age, puff.position.y + puff.direction.y * age, 0.0f};
    const float size = 1.0f + 2.0f * age;
    smokeSprite.setScale(size, size, 1.0f);
    const float h = puff.angle * halfDegreesToRadians;
    smokeSprite.rotation = {0.0f, 0.0f, std::sin(h), std::cos(h)};
    smokeSprite.render(mapWorld.getMVMat());
}
