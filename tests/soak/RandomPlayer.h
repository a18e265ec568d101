#pragma once
// A player that does random but reproducible things, one gesture at a time over a few frames: moves
// the mouse over the map, to the window edges and out of the window; presses, drags and releases
// the left button with any tool; holds the right button; turns the wheel both ways at once; holds
// arrow keys; minimises the window and restores it; resizes it. Every choice comes from one seeded
// generator, so a seed replays the same input. It writes where the window would: the mouse into
// inputManager.incoming (client pixels, y upwards), the keys into the key state. Space is left to
// the caller, which decides when a round ends.
#include "game/Cendrak.h"

#include <cstdint>
#include <random>

struct FrameRequest {
    float seconds;             // handed to prepare
    bool resize = false;       // the window changes size before this frame
    int width = 0, height = 0; // the new client size; 0 x 0 is a minimised window
};

class RandomPlayer {
public:
    enum Gesture { Idle, Move, LeftDrag, RightHold, ArrowHold, Wheel, Minimise, Resize, GestureCount };

    explicit RandomPlayer(uint32_t seed) : random(seed) {}

    // Writes this frame's input and says how long the frame lasts and whether the window changes
    // size. `width` and `height` are the client size the game was last told (0 x 0 while minimised).
    FrameRequest next(const Cendrak& game, int width, int height);

    // What was done so far, for the closing figures.
    unsigned long long gestures[GestureCount] = {};
    unsigned long long stalls = 0;     // frames of half a second
    unsigned long long zeroFrames = 0; // frames of no time at all

private:
    std::mt19937 random;
    Gesture gesture = Idle;
    int framesLeft = 0;
    int framesTotal = 0;
    vec2f from = {}, to = {};            // mouse path of the gesture, client pixels
    int savedWidth = 0, savedHeight = 0; // size to restore after a minimised stretch

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    float frameSeconds();
    void start(const Cendrak& game, int width, int height, FrameRequest& request);
    void finish(FrameRequest& request);
    vec2f cellPixel(const Cendrak& game, vec2i cell);
    vec2f anywhere(const Cendrak& game, int width, int height);
    void pointAt(vec2f pixel);
};
