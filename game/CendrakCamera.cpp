// The orthographic camera over the map: 21 tiles across a 16:9 view, letterboxed in the window,
// scrolled by the arrow keys and the window edges at 10 tiles per second within limits that keep the
// map's lower-left corner in view (on the built-in 21 x 10 map they pin it at (-0.5, -0.5)).
#include "engine/shell/InputManager.h"
#include "game/Cendrak.h"

#include <cmath>

static const float viewTiles = 21.0f;                                  // map units across the 16:9 view
static const float viewTilesHigh = 11.8125f;                           // 21 x 9/16
static const float scrollSpeed = 10.0f;                                // tiles per second
static const float wideAspect = 1.7777778f;                            // 16:9
static const float interfaceWidth = 1280.0f, interfaceHeight = 720.0f; // interface units over the view

void Cendrak::updateCamera(float seconds) {
    mapWorld.loadIdentityModelView();
    mapWorld.loadIdentityProjection();

    const float* pad = inputManager.dPad();
    cameraTarget.x += seconds * pad[0] * scrollSpeed;
    cameraTarget.y += seconds * pad[1] * scrollSpeed;
    const float* mouse = inputManager.mousePosition();
    if (mouse[0] <= 1.0f)
        cameraTarget.x -= seconds * scrollSpeed;
    else if (mouse[0] >= windowWidth - 2.0f)
        cameraTarget.x += seconds * scrollSpeed;
    if (mouse[1] <= 2.0f)
        cameraTarget.y -= seconds * scrollSpeed;
    else if (mouse[1] >= windowHeight - 4.0f)
        cameraTarget.y += seconds * scrollSpeed;

    if (cameraTarget.x < -0.5f)
        cameraTarget.x = -0.5f;
    if (cameraTarget.x > ((float)mapWidth - viewTiles) - 0.5f)
        cameraTarget.x = ((float)mapWidth - viewTiles) - 0.5f;
    if (cameraTarget.y > (float)mapHeight - viewTilesHigh - 0.5f)
        cameraTarget.y = (float)mapHeight - viewTilesHigh - 0.5f;
    if (cameraTarget.y < -0.5f)
        cameraTarget.y = -0.5f;
    cameraEye = {cameraTarget.x, cameraTarget.y, cameraTarget.z + 22.0f};

    // Fit the 16:9 view into the window. A minimised window (0 x 0) keeps the last view; before the
    // first size there is the bare 16:9 view.
    if (windowWidth > 0.0f && windowHeight > 0.0f) {
        const float aspect = windowWidth / windowHeight;
        visibleWidth = viewTiles;
        visibleHeight = viewTiles / aspect;
        if (aspect > wideAspect) {
            visibleHeight = viewTilesHigh;
            visibleWidth = aspect * viewTilesHigh;
            viewOffset = {(visibleWidth - viewTiles) * 0.5f, 0.0f, 0.0f};
        } else {
            viewOffset = {0.0f, (visibleHeight - viewTilesHigh) * 0.5f, 0.0f};
        }
    } else if (visibleWidth <= 0.0f || visibleHeight <= 0.0f) {
        visibleWidth = viewTiles;
        visibleHeight = viewTilesHigh;
        viewOffset = {0.0f, 0.0f, 0.0f};
    }

    mapWorld.orthographicProjection(0.0f, visibleWidth, 0.0f, visibleHeight, 1.0f, 100.0f);
    const vec3f eye = {cameraEye.x - viewOffset.x, cameraEye.y - viewOffset.y, cameraEye.z - viewOffset.z};
    const vec3f centre = {cameraTarget.x - viewOffset.x, cameraTarget.y - viewOffset.y, cameraTarget.z - viewOffset.z};
    mapWorld.lookAt(eye, centre, cameraUp);

    setInterfaceProjection();
}

// The interface's 1280 x 720 units cover the 16:9 view, as the map's 21 x 11.8125 tiles do, so the
// gauges keep their place beside the map in any window; the letterbox bars lie at negative units or
// beyond 1280 x 720. At 16:9 the offsets are 0 and the bounds come out at exactly 1280 and 720.
void Cendrak::setInterfaceProjection() {
    const float left = -viewOffset.x * interfaceWidth / viewTiles;
    const float right = (visibleWidth - viewOffset.x) * interfaceWidth / viewTiles;
    const float bottom = -viewOffset.y * interfaceHeight / viewTilesHigh;
    const float top = (visibleHeight - viewOffset.y) * interfaceHeight / viewTilesHigh;
    uiWorld.loadIdentityModelView();
    uiWorld.loadIdentityProjection();
    uiWorld.orthographicProjection(left, right, bottom, top, -2.0f, 10.0f);
    uiWorld.lookAt(vec3f{0.0f, 0.0f, 5.0f}, vec3f{0.0f, 0.0f, 0.0f}, vec3f{0.0f, 1.0f, 0.0f});
}

// Truncation towards zero, as the conversions have it: a pixel up to a tile left of or below the
// map still gives column or row 0. Off the map (-1, -1) while the view has no size.
vec2i Cendrak::pixelPositionToTile(vec2i pixel) const {
    if (!(viewWidth > 0.0f))
        return {-1, -1};
    const float x = (float)pixel.x * viewTiles / viewWidth + cameraTarget.x - viewOffset.x + 0.5f;
    const float y = (float)pixel.y * viewTiles / viewWidth + cameraTarget.y - viewOffset.y + 0.5f;
    if (!(std::fabs(x) < 1e9f) || !(std::fabs(y) < 1e9f))
        return {-1, -1};
    return {(int)x, (int)y};
}

vec2i Cendrak::tileCenterToPixelPosition(vec2i cell) const {
    return {(int)(((float)cell.x - (cameraTarget.x - viewOffset.x)) * viewWidth / viewTiles),
            (int)(((float)cell.y - (cameraTarget.y - viewOffset.y)) * viewWidth / viewTiles)};
}

// Columns and rows in view, with a cell of margin below and to the left; 14 rows is 11.8125 + 3
// truncated, 23 columns 21 + 2.
Cendrak::VisibleRange Cendrak::computeVisibleRange() const {
    VisibleRange range;
    range.columnStart = (int)std::floor(cameraEye.x + 0.5f);
    if (range.columnStart > 0)
        range.columnStart--;
    range.rowStart = (int)std::floor(cameraEye.y + 0.5f);
    if (range.rowStart > 0)
        range.rowStart--;
    range.rowEnd = clamp(range.rowStart + 14, 1, (int)mapHeight);
    range.columnEnd = clamp(range.columnStart + 23, 1, (int)mapWidth);
    return range;
}
