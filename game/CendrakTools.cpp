// The player's mouse and keys, once per frame: the wheel picks the tool (0 water bomber, 1 spray,
// 2 axe), Space starts a new game once per press, and the left button's press, drag and release
// draw a water bomber's line, paint an arrow on grass or mark a tree for the lumberjacks.
#include "engine/platform/Cursor.h"
#include "engine/shell/InputManager.h"
#include "game/Cendrak.h"

#include <cstdlib>

static bool sameCell(vec2i a, vec2i b) { return a.x == b.x && a.y == b.y; }

void Cendrak::selectTool() {
    while (inputManager.popMouseWheelUp())
        tool = (tool + 1) % 3;
    while (inputManager.popMouseWheelDown())
        tool = tool == 0 ? 2 : tool - 1;
    // Setting the same cursor again still costs a round of X requests every frame.
    if (tool != cursorTool) {
        setCursor(cursors[tool]);
        cursorTool = tool;
    }
}

// True when Space was just pressed and a new game has started: the frame ends there.
bool Cendrak::handleRetry() {
    const bool space = inputManager.buttonA();
    if (space && !spaceHeld) {
        spaceHeld = true;
        reset();
        return true;
    }
    if (!space && spaceHeld)
        spaceHeld = false;
    return false;
}

// The cell under a client pixel, or (-1, -1) off the map or while the window has no size.
vec2i Cendrak::mouseCell(vec2i pixel) const {
    if (!(windowWidth > 0.0f && windowHeight > 0.0f))
        return {-1, -1};
    const vec2i cell = pixelPositionToTile(pixel);
    return isOnMap(cell) ? cell : vec2i{-1, -1};
}

void Cendrak::handleLeftButton(vec2i cell, vec2i pixel) {
    const bool down = inputManager.mouseLeft();
    const bool onMap = isOnMap(cell);
    if (down && !leftButtonHeld) {
        leftButtonHeld = true;
        pressMousePixel = pixel;
        selectionStart = selectionEnd = cell;
        pressedCellIndex = draggedCellIndex = onMap ? (int)cellIndex(cell) : -1;
        if (onMap && tool == 2)
            axeAiming = true;
        if (onMap && tool == 1)
            sprayAiming = true;
    } else if (down) {
        mousePixel = pixel;
        if (!onMap)
            return;
        if (tool == 0) {
            // The line keeps to the start's row or column.
            if (cell.x == selectionStart.x || cell.y == selectionStart.y) {
                selectionEnd = cell;
                draggedCellIndex = (int)cellIndex(cell);
            } else if (draggedCellIndex == pressedCellIndex) {
                // A single cell so far: wait for the mouse to come back to a row or column.
            } else if (selectionEnd.x == selectionStart.x) {
                selectionEnd.y = cell.y;
            } else {
                selectionEnd.x = cell.x;
            }
            // No longer than the fullest bomber can drench.
            unsigned fullest = 0;
            for (const Canadair& c : canadairs)
                if (c.water > fullest)
                    fullest = c.water;
            const int maxLength = fullest > 0 ? (int)fullest - 1 : 0;
            const int dx = selectionEnd.x - selectionStart.x, dy = selectionEnd.y - selectionStart.y;
            if (std::abs(dx) > maxLength)
                selectionEnd.x = selectionStart.x + (dx > 0 ? maxLength : -maxLength);
            else if (std::abs(dy) > maxLength)
                selectionEnd.y = selectionStart.y + (dy > 0 ? maxLength : -maxLength);
        } else if (tool == 2) {
            selectionStart = selectionEnd = cell;
            pressedCellIndex = draggedCellIndex = (int)cellIndex(cell);
        }
    } else if (leftButtonHeld) {
        leftButtonHeld = false;
        mousePixel = pixel;
        releaseLeftButton(cell, pixel);
    } else {
        hoveredCellIndex = onMap ? (int)cellIndex(cell) : -1;
    }
}

// A release that cannot be served (after lift-off, off the map, no line) does nothing, but the
// press is over all the same: no selection or aiming mark stays behind.
void Cendrak::releaseLeftButton(vec2i cell, vec2i pixel) {
    const bool served = !rocketFlying && isOnMap(cell) && !sameCell(selectionEnd, {-1, -1});
    if (served && tool == 2) {
        if (pressedCellIndex >= 0 && tiles[pressedCellIndex] == Tree) {
            markers[pressedCellIndex] = Axe;
            if (nbBucherons < nbBucheronsLeft)
                addBucherons(4);
        }
    } else if (served && tool == 1) {
        if (pressedCellIndex >= 0 && tiles[pressedCellIndex] == Grass) {
            const vec2i way = releaseDirection(cell, pixel);
            markers[pressedCellIndex] = way.x < 0   ? ArrowLeft
                                        : way.x > 0 ? ArrowRight
                                        : way.y > 0 ? ArrowUp
                                                    : ArrowDown;
        }
    } else if (served && tool == 0) {
        launchCanadair(releaseDirection(cell, pixel));
    }
    axeAiming = false;
    sprayAiming = false;
    pressedCellIndex = draggedCellIndex = -1;
}

// The straight way (one of (+-1, 0), (0, +-1)) of a single-cell release. Released in the pressed cell,
// it is the way the preview shows (CendrakOverlay): from the cell's centre to the mouse, its left,
// right or down image, or the turned upward image's nearest axis (vertical on a diagonal). Released
// elsewhere, the drag in pixels decides: the longer axis, down when both are equal.
vec2i Cendrak::releaseDirection(vec2i cell, vec2i pixel) const {
    if (sameCell(cell, selectionStart)) {
        const vec2i centre = tileCenterToPixelPosition(cell);
        return previewDirection({pixel.x - centre.x, pixel.y - centre.y});
    }
    const int ax = std::abs(pressMousePixel.x - pixel.x), ay = std::abs(pressMousePixel.y - pixel.y);
    if (ax > ay)
        return {pixel.x >= pressMousePixel.x ? 1 : -1, 0};
    if (ax < ay && pixel.y >= pressMousePixel.y)
        return {0, 1};
    return {0, -1};
}

vec2i Cendrak::previewDirection(vec2i direction) {
    Quaternion rotation;
    switch (previewImage((float)direction.x, (float)direction.y, rotation)) {
    case 0: return {-1, 0};
    case 1: return {1, 0};
    case 3: return {0, -1};
    }
    if (std::abs(direction.x) > std::abs(direction.y))
        return {direction.x > 0 ? 1 : -1, 0};
    return {0, direction.y < 0 ? -1 : 1};
}
