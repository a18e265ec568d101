// Fire as a per-cell temperature: burning cells (1200 and more) heat their four neighbours by one
// unit per tick, the left and right map edges heat their column twice as if fire burnt beyond them,
// unheated cells cool towards 0 (not back to the cold -1200), and wet cells (below -1200, after a
// water drop) climb back by one per tick. Burning cells never go out on their own.
#include "game/Cendrak.h"

bool Cendrak::raiseTemperature(int index, int x, int y, int amount) {
    const int width = (int)mapWidth, height = (int)mapHeight;
    const int hot = burningTemperature - 1;
    bool heated = false;
    if (y > 0 && temperatures[index - width] > hot) {
        temperatures[index] += amount;
        heated = true;
    }
    if (y < height - 1 && temperatures[index + width] > hot) {
        temperatures[index] += amount;
        heated = true;
    }
    if (x > 0) {
        if (temperatures[index - 1] > hot) {
            temperatures[index] += amount;
            heated = true;
        }
    } else {
        temperatures[index] += 2 * amount;
        heated = true;
    }
    if (x < width - 1) {
        if (temperatures[index + 1] > hot) {
            temperatures[index] += amount;
            heated = true;
        }
    } else {
        temperatures[index] += 2 * amount;
        heated = true;
    }
    return heated;
}

// One tick. The sweep updates in place, column by column from the left and bottom up, so a cell that
// ignites early already heats the cells visited after it in the same tick.
void Cendrak::spreadFire() {
    const int width = (int)mapWidth, height = (int)mapHeight;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++) {
            int index = y * width + x;
            int t = temperatures[index];
            if (t < coldTemperature) {
                temperatures[index] = t + 1;
                raiseTemperature(index, x, y, 1);
            } else if (t <= burningTemperature - 1) {
                bool heated = raiseTemperature(index, x, y, 1);
                if (!heated && temperatures[index] > 0)
                    temperatures[index]--;
                if (heated && (tiles[index] == LaunchPad || tiles[index] == LaunchPadStriped) &&
                    temperatures[index] > burningTemperature - 1 && !rocketLaunched)
                    launchRocket();
            }
        }
}

void Cendrak::launchRocket() {
    rocketLaunched = true;
    rocketTimer = 0.0f;
    rocketHandle = playSound(rocketSound, -1.0f, false);
    setVoiceVolume(rocketHandle, 2.0f);
    seekVoice(rocketHandle, 1.0); // the sound's first second is lead-in
}
