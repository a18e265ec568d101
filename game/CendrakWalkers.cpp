// How inhabitants and lumberjacks walk. Logically a walker is always in one cell; when its time for
// the cell is up it moves on and chooses its next direction by descending a distance field. Lanes,
// corners and U-turns are small integer offsets in 1/255 of a cell, turned into a drawn position only
// when the walker is drawn.
#include "game/Cendrak.h"

#include <cmath>
#include <cstdlib>

static bool operator==(vec2i a, vec2i b) { return a.x == b.x && a.y == b.y; }
static bool isZero(vec2i v) { return v.x == 0 && v.y == 0; }

static bool isQuarterTurn(vec2i previousDirection, vec2i direction) {
    return !isZero(previousDirection) && !isZero(direction) &&
           previousDirection.x * direction.x + previousDirection.y * direction.y == 0;
}

// Where a walker moving in direction with lane `lateral` enters a cell: on the edge it comes from,
// `lateral` to the left of its direction of travel.
static vec2i entryPoint(vec2i direction, int lateral) {
    if (direction.x > 0)
        return {-127, lateral};
    if (direction.x < 0)
        return {127, -lateral};
    if (direction.y > 0)
        return {-lateral, -127};
    return {lateral, 127};
}

static const vec2i arrowDirections[4] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}}; // ArrowLeft .. ArrowDown

void Cendrak::chooseDirection(Bonhomme& bonhomme, int* field) {
    const vec2i c = bonhomme.cell;
    const unsigned here = cellIndex(c);
    if (field[here] == 0) {
        bonhomme.direction = {0, 0};
        return;
    }
    const Marker marker = markers[here];
    if (marker >= ArrowLeft && marker <= ArrowDown) {
        bonhomme.direction = arrowDirections[marker - ArrowLeft];
        return;
    }

    // Left, right, below, above: a blocked neighbour only counts when it is a target; an occupied
    // one costs a step more, so walkers spread over equally good ways.
    static const vec2i neighbours[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    vec2i candidates[4];
    int scores[4] = {unreachable, unreachable, unreachable, unreachable};
    unsigned count = 0;
    for (const vec2i d : neighbours) {
        const vec2i n = {c.x + d.x, c.y + d.y};
        if (!isOnMap(n))
            continue;
        const unsigned i = cellIndex(n);
        int score;
        if (isTileObstacle(i)) {
            if (field[i] != 0)
                continue;
            score = 0;
        } else {
            score = field[i] + ((field[i] > 0 && bonshommesPerCell[i] != 0) ? 1 : 0);
        }
        candidates[count] = d;
        scores[count] = score;
        count++;
    }

    // After the launch nobody heads for the pad any more: any open neighbour will do.
    if (count > 0 && rocketLaunched) {
        bonhomme.direction = candidates[nextRandom(bonhomme.randomState) % count];
        return;
    }

    int best = scores[0];
    for (int k = 1; k < 4; k++)
        if (scores[k] < best)
            best = scores[k];
    vec2i bestCandidates[4];
    unsigned nbBest = 0;
    for (unsigned k = 0; k < count; k++)
        if (scores[k] == best)
            bestCandidates[nbBest++] = candidates[k];
    if (nbBest > 0 && best != unreachable) {
        bonhomme.direction = bestCandidates[nextRandom(bonhomme.randomState) % nbBest];
        return;
    }

    // Nothing reachable: any direction that stays on the map (the move step bounces off blocked cells).
    vec2i open[4];
    unsigned nbOpen = 0;
    static const vec2i fallback[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const vec2i d : fallback)
        if (isOnMap({c.x + d.x, c.y + d.y}))
            open[nbOpen++] = d;
    if (nbOpen == 0) { // a one-cell map
        bonhomme.direction = {0, 0};
        return;
    }
    bonhomme.direction = open[nextRandom(bonhomme.randomState) % nbOpen];
}

void Cendrak::advance(Bonhomme& bonhomme, int* field, bool countInCells) {
    bonhomme.tickCounter++;
    if (bonhomme.tickCounter >= bonhomme.ticksForCell)
        moveToNextCell(bonhomme, field, countInCells);
}

void Cendrak::moveToNextCell(Bonhomme& b, int* field, bool countInCells) {
    if (!(b.direction == b.previousDirection)) {
        b.cellStartPosition =
            computeNextCellStartPosition(b.cellStartPosition, b.previousDirection, b.direction, b.lateralOffset);
        if (b.direction.x == -b.previousDirection.x && b.direction.y == -b.previousDirection.y)
            revertCellStartPosition(b);
    }
    if (countInCells)
        bonshommesPerCell[cellIndex(b.cell)]--;

    // Blocked cells bounce the walker back along the mirrored lane, unless they are its target.
    // Outside the map counts as blocked: an arrow at the edge may point there.
    const vec2i old = b.cell;
    b.cell = {old.x + b.direction.x, old.y + b.direction.y};
    if (!isOnMap(b.cell) || (isTileObstacle(cellIndex(b.cell)) && field[cellIndex(b.cell)] != 0)) {
        b.cell = old;
        b.direction = {-b.direction.x, -b.direction.y};
        revertCellStartPosition(b);
    }
    if (countInCells)
        bonshommesPerCell[cellIndex(b.cell)]++;
    b.tickCounter = 0;

    if (!isZero(b.direction)) {
        b.previousDirection = b.direction;
        chooseDirection(b, field);
        b.ticksForCell = b.ticksPerCell;
        if (b.direction == b.previousDirection)
            return;
    } else {
        b.ticksForCell = b.ticksPerCell;
        if (isZero(b.previousDirection))
            return;
    }

    // A changed course: time the walk from this cell's entry point to the next cell's, in cell-local
    // units. Up to one cell (a U-turn or a quick inside corner) the walker slows down; a wide outside
    // corner takes whole multiples of the pace.
    int8_t lateral = b.lateralOffset;
    const vec2i next = computeNextCellStartPosition(b.cellStartPosition, b.previousDirection, b.direction, lateral);
    const int d = std::abs(next.x + 255 * b.direction.x - b.cellStartPosition.x) +
                  std::abs(next.y + 255 * b.direction.y - b.cellStartPosition.y);
    const int pace = b.ticksPerCell;
    if (d <= 255)
        b.ticksForCell = d / 2 + d / 3;
    else
        b.ticksForCell = (d / (pace + pace / 4)) * pace;
}

vec2i Cendrak::computeNextCellStartPosition(vec2i start, vec2i previousDirection, vec2i direction,
                                            int8_t& lateral) const {
    if (isQuarterTurn(previousDirection, direction))
        return entryPoint(direction, lateral);
    return start;
}

void Cendrak::revertCellStartPosition(Bonhomme& b) {
    b.lateralOffset = (int8_t)-b.lateralOffset;
    if (!isZero(b.direction))
        b.cellStartPosition = entryPoint(b.direction, b.lateralOffset);
}

// Counter-clockwise (seen from above, y up) for down->right, right->up, up->left and left->down.
static bool turnsCounterClockwise(vec2i previousDirection, vec2i direction) {
    return previousDirection.x * direction.y - previousDirection.y * direction.x > 0;
}

// A quarter turn about z, counter-clockwise or clockwise (0.70710677 = sin 45 degrees).
Quaternion Cendrak::computeRotation(vec2i previousDirection, vec2i direction) const {
    const float z = turnsCounterClockwise(previousDirection, direction) ? 0.70710677f : -0.70710677f;
    return {0.0f, 0.0f, z, 0.70710677f};
}

vec3f Cendrak::computeRotationCenter(vec2i previousDirection, vec2i direction) const {
    if (isQuarterTurn(previousDirection, direction))
        return {(float)direction.x, (float)direction.y, 0.0f};
    return {0.0f, 0.0f, 0.0f};
}

void Cendrak::setDisplayPosition(Bonhomme& b) {
    // Progress through the cell, 0 at the entry point and 1 at the next cell's. The second term places
    // the walker between ticks with the frame time the fixed step has not simulated (249.99998 is the
    // single-precision 1 / 0.004). A degenerate corner allotted 0 ticks counts as done.
    float t = 1.0f;
    if (b.ticksForCell != 0)
        t = (float)b.tickCounter / (float)b.ticksForCell + stepRemainder * (float)b.ticksForCell / 249.99998f;

    const vec2i d = b.direction, p = b.previousDirection;
    const float sx = (float)b.cell.x + (float)b.cellStartPosition.x / 255.0f;
    const float sy = (float)b.cell.y + (float)b.cellStartPosition.y / 255.0f;

    if (d == p) { // straight on, or standing since the last move
        b.displayPosition = {sx + t * (float)d.x, sy + t * (float)d.y};
    } else if (d.x == -p.x && d.y == -p.y) {
        // U-turn: slow down to a halt half a cell in along the old direction, then come back.
        const float mx = sx - 0.5f * (float)d.x, my = sy - 0.5f * (float)d.y;
        if (t < 0.5f) {
            const float u = 1.0f - (1.0f - 2.0f * t) * (1.0f - 2.0f * t);
            b.displayPosition = {sx + u * (mx - sx), sy + u * (my - sy)};
        } else {
            const float u = (2.0f * t - 1.0f) * (2.0f * t - 1.0f);
            b.displayPosition = {mx + u * (sx - mx), my + u * (sy - my)};
        }
    } else if (isZero(d)) {
        b.displayPosition = {sx, sy};
    } else {
        // Quarter circle around the cell corner between the entry edge and the exit edge.
        const float px = (float)b.cell.x + (p.x != 0 ? (float)b.cellStartPosition.x / 255.0f : 0.5f * (float)d.x);
        const float py = (float)b.cell.y + (p.y != 0 ? (float)b.cellStartPosition.y / 255.0f : 0.5f * (float)d.y);
        // The arc of the spherical interpolation from the identity to computeRotation(p, d).
        const float s = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        float angle = 1.5707964f * s; // radians
        if (computeRotation(p, d).z < 0.0f)
            angle = -angle;
        const float c = std::cos(angle), n = std::sin(angle);
        const float rx = sx - px, ry = sy - py;
        b.displayPosition = {px + c * rx - n * ry, py + n * rx + c * ry};
    }
}

void Cendrak::swingArm(float& angle, float& direction, float speed, float seconds) {
    const float step = direction * speed * seconds;
    const float swung = angle + step;
    if ((swung > 150.0f && direction > 0.0f) || (swung < 60.0f && direction < 0.0f)) {
        direction = -direction;
        angle -= step;
    } else {
        angle = swung;
    }
}

void Cendrak::swingArms(float seconds) {
    for (unsigned i = 0; i < nbBonshommes; i++)
        swingArm(bonshommes[i].armAngle, bonshommes[i].armDirection, bonshommes[i].armSpeed, seconds);
}
