// Distance fields: for every cell the number of 4-connected steps through walkable cells to the
// nearest target, by a breadth-first flood over two alternating work lists. Targets read 0 even when
// they cannot be walked on (a marked tree, a burning pad), so a neighbour may still step onto them;
// every cell no target can be reached from reads `unreachable`. Nothing is allocated per call.
#include "game/Cendrak.h"

void Cendrak::setMapScores(int* field, vec2i* targets, unsigned count) {
    const unsigned cells = mapWidth * mapHeight;
    for (unsigned i = 0; i < cells; i++)
        field[i] = unreachable;
    // Targets off the map are ignored, and the list never holds more than a map's worth of cells.
    unsigned listed = 0;
    for (unsigned k = 0; k < count && listed < cells; k++) {
        if (!isOnMap(targets[k]))
            continue;
        scoreFrontiers[0][listed++] = targets[k];
        field[cellIndex(targets[k])] = 0;
    }
    finishSetMapScores(field, listed);
}

void Cendrak::setMapScores(int* field, vec2i target) { setMapScores(field, &target, 1); }

void Cendrak::setMapScoresForMarker(int* field, Marker marker) {
    const unsigned cells = mapWidth * mapHeight;
    unsigned count = 0;
    for (unsigned i = 0; i < cells; i++) {
        field[i] = unreachable;
        if (markers[i] == marker) {
            scoreFrontiers[0][count++] = {(int)(i % mapWidth), (int)(i / mapWidth)};
            field[i] = 0;
        }
    }
    if (count > 0)
        finishSetMapScores(field, count);
    else
        setMapScores(field, launchPadPosition);
}

void Cendrak::finishSetMapScores(int* field, unsigned count) {
    vec2i* current = scoreFrontiers[0];
    vec2i* next = scoreFrontiers[1];
    const int width = (int)mapWidth, height = (int)mapHeight;
    for (int distance = 1; count > 0; distance++) {
        unsigned nextCount = 0;
        auto reach = [&](int x, int y) {
            unsigned i = (unsigned)(y * width + x);
            if (field[i] == unreachable && !isTileObstacle(i)) {
                field[i] = distance;
                next[nextCount++] = {x, y};
            }
        };
        for (unsigned k = 0; k < count; k++) {
            const vec2i c = current[k];
            if (c.x > 0)
                reach(c.x - 1, c.y);
            if (c.x < width - 1)
                reach(c.x + 1, c.y);
            if (c.y > 0)
                reach(c.x, c.y - 1);
            if (c.y < height - 1)
                reach(c.x, c.y + 1);
        }
        vec2i* swap = current;
        current = next;
        next = swap;
        count = nextCount;
    }
}
