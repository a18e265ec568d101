// The per-frame update: the frame time is clamped to 0.033 s and simulated in fixed ticks of
// 0.004 s; animation, runners and the rocket then advance by the frame's seconds.
#include "game/Cendrak.h"
#include "engine/shell/InputManager.h"

static const float tickSeconds = 0.004f;
static const float maxFrameSeconds = 0.033f; // at most eight ticks per frame

void Cendrak::prepare(float seconds) {
    const float dt = seconds > maxFrameSeconds ? maxFrameSeconds : seconds;
    screamCooldown += dt;
    inputManager.pollAll();

    // The remainder (at most one tick) is not carried over; drawing uses it to place walkers
    // between ticks.
    stepRemainder = dt;
    if (dt > tickSeconds) {
        do {
            stepRemainder -= tickSeconds;
            simulateTick();
        } while (stepRemainder > tickSeconds);
    }

    swingArms(dt);
    updateBurningBonshommes(dt);

    frameDuration = dt;
    gameTime += dt;

    updateRocket(dt);
}

void Cendrak::simulateTick() {
    setMapScores(launchPadScores, launchPadPosition);
    setMapScoresForMarker(axeScores, Axe);
    stepArrivals();
    stepBonshommes();
    stepBucherons();
    spreadFire();
}
