// The four water bombers. A release with the water bomber tool sends the first idle bomber that
// holds enough water along the drawn line, from outside the map; it crosses one cell per 28 ticks
// (0.112 s), drenches the listed cells (burning ones turn into their burnt version, every one goes
// to -2400) and leaves three cells beyond the far edge. Idle bombers regain a cell of water every
// 250 ticks (1 s), up to 4. Bomber i always uses waterHandles[i] and planeHandles[i].
#include "game/Cendrak.h"

#include <algorithm>
#include <cstdlib>

static const int ticksPerCanadairCell = 28;
static const unsigned ticksPerRefill = 250;
static const float waterFadePerTick = 0.004f; // from 0.5 to silence in 125 ticks (0.5 s)

void Cendrak::launchCanadair(vec2i singleCellWay) {
    const int minX = std::min(selectionStart.x, selectionEnd.x), maxX = std::max(selectionStart.x, selectionEnd.x);
    const int minY = std::min(selectionStart.y, selectionEnd.y), maxY = std::max(selectionStart.y, selectionEnd.y);
    const unsigned count = (unsigned)((maxX - minX) + (maxY - minY) + 1);
    // The line is kept to a row or column of at most four cells while it is drawn.
    if ((maxX > minX && maxY > minY) || count > 4)
        return;

    Canadair* bomber = nullptr;
    unsigned index = 0;
    for (unsigned i = 0; i < 4 && !bomber; i++)
        if (!canadairs[i].flying && canadairs[i].water >= count) {
            bomber = &canadairs[i];
            index = i;
        }
    if (!bomber)
        return;

    bomber->flying = true;
    if (getVoicePause(planeHandles[index]))
        setVoicePause(planeHandles[index], false);

    // Always from outside the map, in the direction of the drag, on the line's row or column.
    const vec2i start = selectionStart, end = selectionEnd;
    const int width = (int)mapWidth, height = (int)mapHeight;
    bomber->direction = {0, 0};
    if (start.x == end.x && start.y == end.y) {
        bomber->direction = singleCellWay;
        if (singleCellWay.x != 0)
            bomber->cell = {singleCellWay.x > 0 ? -1 : width, start.y};
        else
            bomber->cell = {start.x, singleCellWay.y > 0 ? -1 : height};
    } else if (start.x == end.x) {
        bomber->cell.x = start.x;
        if (start.y < end.y) {
            bomber->direction = {0, 1};
            bomber->cell.y = -1;
        } else {
            bomber->direction = {0, -1};
            bomber->cell.y = height;
        }
    } else {
        bomber->cell.y = start.y;
        if (start.x < end.x) {
            bomber->direction = {1, 0};
            bomber->cell.x = -1;
        } else {
            bomber->direction = {-1, 0};
            bomber->cell.x = width;
        }
    }
    bomber->startCell = bomber->cell;
    bomber->nbDropCells = count;
    unsigned k = 0;
    for (int x = minX; x <= maxX; x++)
        for (int y = minY; y <= maxY; y++)
            bomber->dropCells[k++] = {x, y};
}

void Cendrak::fadeWaterVoice(unsigned i) {
    const SoundHandle voice = waterHandles[i];
    if (getVoicePause(voice))
        return;
    setVoiceVolume(voice, getVoiceVolume(voice) - waterFadePerTick);
    if (getVoiceVolume(voice) <= 0.0f)
        setVoicePause(voice, true);
}

void Cendrak::flyCanadairs() {
    const int width = (int)mapWidth, height = (int)mapHeight;
    for (unsigned i = 0; i < 4; i++) {
        Canadair& c = canadairs[i];
        if (!c.flying) {
            fadeWaterVoice(i);
            if (rocketFlying)
                continue;
            if (c.water > 3) {
                c.water = 4;
            } else if (++c.refillCounter > ticksPerRefill - 1) {
                c.refillCounter = 0;
                c.water++;
            }
            continue;
        }

        if (++c.stepCounter <= ticksPerCanadairCell - 1) {
            if (c.nbDropCells == 0)
                fadeWaterVoice(i);
            continue;
        }
        c.cell = {c.cell.x + c.direction.x, c.cell.y + c.direction.y};
        c.stepCounter = 0;
        if (c.nbDropCells == 0)
            fadeWaterVoice(i);

        if ((c.direction.x > 0 && c.cell.x > width + 1) || (c.direction.x < 0 && c.cell.x < -2) ||
            (c.direction.y > 0 && c.cell.y > height + 1) || (c.direction.y < 0 && c.cell.y < -2)) {
            c.flying = false;
            setVoicePause(planeHandles[i], true);
            continue;
        }

        for (unsigned k = 0; k < c.nbDropCells; k++) {
            if (c.dropCells[k].x != c.cell.x || c.dropCells[k].y != c.cell.y || !isOnMap(c.cell))
                continue;
            if (getVoicePause(waterHandles[i])) {
                setVoicePause(waterHandles[i], false);
                setVoiceVolume(waterHandles[i], 0.5f);
            }
            c.nbDropCells--;
            c.dropCells[k] = c.dropCells[c.nbDropCells];
            const unsigned index = cellIndex(c.cell);
            if (temperatures[index] > burningTemperature - 1)
                tiles[index] = getBurntVersion(tiles[index]);
            temperatures[index] = wetTemperature;
            if (c.water > 0)
                c.water--;
            break;
        }
    }
}
