// The per-frame update. The frame time is clamped to 0.033 s and simulated in fixed ticks of
// 0.004 s (so game speed follows the frame rate: about 210 ticks per second at 70 frames per second);
// animation, camera, input, the loop volumes and the rocket then advance once by the frame's seconds.
#include "engine/shell/InputManager.h"
#include "game/Cendrak.h"

#include <algorithm>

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
    updateCamera(dt);
    handleKeys();
    selectTool();
    if (handleRetry())
        return;

    frameDuration = dt;
    gameTime += dt;

    const VisibleRange range = computeVisibleRange();
    hoveredCellIndex = -1;
    const float* mouse = inputManager.mousePosition();
    const vec2i pixel = {(int)mouse[0], (int)mouse[1]};
    chooseToolByClick(pixel);
    handleLeftButton(mouseCell(pixel), pixel);
    rightButtonHeld = inputManager.mouseRight();

    updateLoopVolumes(range);
    updateRocket(dt);
    scoreRound();
}

void Cendrak::simulateTick() {
    setMapScores(launchPadScores, launchPadPosition);
    setMapScoresForMarker(axeScores, Axe);
    stepArrivals();
    stepBonshommes();
    stepBucherons();
    spreadFire();
    flyCanadairs();
}

// The fire loop follows the burning cells in view (248.0625 = 21 x 11.8125, the cells of one 16:9
// view; not limited, so a map on fire plays it louder than 1), the crowd loop the inhabitants in view
// and the screaming crowd the burning runners in view.
void Cendrak::updateLoopVolumes(const VisibleRange& range) {
    float fireVolume = 0.0f, crowdVolume = 0.0f;
    if (range.columnStart < range.columnEnd) {
        int burning = 0, people = 0;
        for (int x = std::max(range.columnStart, 0); x < std::min(range.columnEnd, (int)mapWidth); x++)
            for (int y = std::max(range.rowStart, 0); y < std::min(range.rowEnd, (int)mapHeight); y++) {
                const unsigned i = cellIndex({x, y});
                burning += temperatures[i] >= burningTemperature;
                people += bonshommesPerCell[i];
            }
        fireVolume = 2.0f * (float)burning / 248.0625f;
        crowdVolume = 5 * people > 1023 ? 1.0f : (float)(5 * people) / 1024.0f;
    }
    setVoiceVolume(fireHandle, fireVolume);
    setVoiceVolume(crowdHandle, crowdVolume);

    float screamVolume = 0.0f;
    if (nbBurningBonshommes > 0) {
        const float left = (float)range.columnStart, right = (float)(range.columnEnd + 1);
        const float bottom = (float)range.rowStart, top = (float)(range.rowEnd + 1);
        int runners = 0;
        for (unsigned i = 0; i < nbBurningBonshommes; i++) {
            const vec2f p = burningBonshommes[i].position;
            runners += p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;
        }
        screamVolume = 15 * runners > 2047 ? 2.0f : (float)(15 * runners) / 1024.0f;
    }
    setVoiceVolume(crowdHandle2, screamVolume);
}
