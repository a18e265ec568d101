#include "tests/soak/RandomPlayer.h"

#include "engine/platform/KeyState.h"
#include "engine/shell/InputManager.h"

#include <iterator>

namespace {

// Client sizes a resize picks from, with their weights: the game's own, 16:9 smaller, wider and
// narrower than 16:9, and windows of a pixel or two. Small windows are favoured: llvmpipe spends
// most of a frame filling pixels, while the game does the same work at any size.
struct Size {
    int width, height, weight;
};
const Size sizes[] = {{1280, 720, 1}, {960, 540, 1}, {640, 360, 4}, {480, 270, 6}, {320, 180, 8},
                      {240, 400, 4},  {800, 200, 4}, {1, 1, 2},     {3, 2, 2}};

const Key arrows[4] = {Key::Left, Key::Right, Key::Up, Key::Down};

} // namespace

// Mostly frames of about 1/70 s; some shorter than a tick, some longer than the game's clamp of
// 0.033 s, some of no time at all, and stalls of half a second (a window being dragged).
float RandomPlayer::frameSeconds() {
    const int kind = uniform(0, 99);
    if (kind < 3) {
        stalls++;
        return 0.5f;
    }
    if (kind < 6) {
        zeroFrames++;
        return 0.0f;
    }
    if (kind < 20)
        return uniform(0.0f, 0.004f);
    if (kind < 40)
        return uniform(0.02f, 0.05f);
    return uniform(0.8f, 1.2f) / 70.0f;
}

FrameRequest RandomPlayer::next(const Cendrak& game, int width, int height) {
    FrameRequest request;
    request.seconds = frameSeconds();
    if (framesLeft == 0)
        start(game, width, height, request);

    // The gesture's progress, 0 at its first frame and 1 at its last.
    const int frame = framesTotal - framesLeft;
    const float t = framesTotal > 1 ? (float)frame / (float)(framesTotal - 1) : 1.0f;
    if (gesture == Move || gesture == LeftDrag || gesture == RightHold)
        pointAt({from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)});

    framesLeft--;
    if (framesLeft == 0)
        finish(request);
    return request;
}

void RandomPlayer::start(const Cendrak& game, int width, int height, FrameRequest& request) {
    // Weights of Idle, Move, LeftDrag, RightHold, ArrowHold, Wheel, Minimise, Resize.
    static const int weights[GestureCount] = {15, 25, 30, 5, 8, 8, 3, 6};
    gesture = (Gesture)std::discrete_distribution<int>(std::begin(weights), std::end(weights))(random);
    gestures[gesture]++;
    from = to = inputManager.incoming.mousePosition;

    switch (gesture) {
    case Idle: framesTotal = uniform(1, 30); break;
    case Move:
        framesTotal = uniform(1, 40);
        to = anywhere(game, width, height);
        break;
    case LeftDrag: {
        framesTotal = uniform(2, 40);
        // Half the time a new tool first, by notches of the same frame.
        if (chance(0.5)) {
            inputManager.incoming.wheelUpCount = (int16_t)uniform(0, 3);
            inputManager.incoming.wheelDownCount = (int16_t)uniform(0, 2);
        }
        const vec2i cell = {uniform(-1, (int)game.mapWidth), uniform(-1, (int)game.mapHeight)};
        from = chance(0.9) ? cellPixel(game, cell) : anywhere(game, width, height);
        // Mostly along the press's row or column, as a water bomber's line is drawn.
        if (chance(0.6)) {
            const int offset = uniform(-4, 4);
            const vec2i end = chance(0.5) ? vec2i{cell.x + offset, cell.y} : vec2i{cell.x, cell.y + offset};
            to = cellPixel(game, end);
        } else {
            to = anywhere(game, width, height);
        }
        inputManager.incoming.mouseLeft = true;
        break;
    }
    case RightHold:
        framesTotal = uniform(2, 30);
        to = anywhere(game, width, height);
        inputManager.incoming.mouseRight = true;
        break;
    case ArrowHold:
        framesTotal = uniform(2, 60);
        setKeyDown(arrows[uniform(0, 3)], true);
        if (chance(0.3))
            setKeyDown(arrows[uniform(0, 3)], true);
        break;
    case Wheel:
        framesTotal = 1;
        inputManager.incoming.wheelUpCount = (int16_t)uniform(0, 4);
        inputManager.incoming.wheelDownCount = (int16_t)uniform(0, 4);
        break;
    case Minimise:
        framesTotal = uniform(2, 30);
        savedWidth = width;
        savedHeight = height;
        request.resize = true;
        request.width = request.height = 0;
        break;
    case Resize: {
        framesTotal = 1;
        int weights[std::size(sizes)];
        for (size_t i = 0; i < std::size(sizes); i++)
            weights[i] = sizes[i].weight;
        const Size size = sizes[std::discrete_distribution<int>(std::begin(weights), std::end(weights))(random)];
        request.resize = true;
        request.width = size.width;
        request.height = size.height;
        break;
    }
    case GestureCount: break;
    }
    framesLeft = framesTotal;
}

void RandomPlayer::finish(FrameRequest& request) {
    switch (gesture) {
    case LeftDrag: inputManager.incoming.mouseLeft = false; break;
    case RightHold: inputManager.incoming.mouseRight = false; break;
    case ArrowHold:
        for (Key arrow : arrows)
            setKeyDown(arrow, false);
        break;
    case Minimise:
        request.resize = true;
        request.width = savedWidth;
        request.height = savedHeight;
        break;
    default: break;
    }
    gesture = Idle;
}

// A few pixels off the centre of a cell, which may lie just off the map.
vec2f RandomPlayer::cellPixel(const Cendrak& game, vec2i cell) {
    const vec2i p = game.tileCenterToPixelPosition(cell);
    return {(float)(p.x + uniform(-6, 6)), (float)(p.y + uniform(-6, 6))};
}

// A cell's centre, a window edge (where the camera scrolls), a point outside the window, or any pixel.
vec2f RandomPlayer::anywhere(const Cendrak& game, int width, int height) {
    const float w = (float)width, h = (float)height;
    const int kind = uniform(0, 99);
    if (kind < 60)
        return cellPixel(game, {uniform(-1, (int)game.mapWidth), uniform(-1, (int)game.mapHeight)});
    if (kind < 75) {
        const vec2f edges[4] = {{0.0f, uniform(0.0f, h)},
                                {w - 1.0f, uniform(0.0f, h)},
                                {uniform(0.0f, w), 0.0f},
                                {uniform(0.0f, w), h - 1.0f}};
        return edges[uniform(0, 3)];
    }
    if (kind < 85)
        return {uniform(-200.0f, w + 200.0f), chance(0.5) ? uniform(-200.0f, -1.0f) : uniform(h, h + 200.0f)};
    return {uniform(0.0f, w), uniform(0.0f, h)};
}

void RandomPlayer::pointAt(vec2f pixel) { inputManager.incoming.mousePosition = pixel; }
