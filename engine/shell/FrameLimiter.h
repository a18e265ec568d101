#pragma once
// The frame loop's rate cap and frame time, in performance-counter ticks.
// A frame never starts less than one period after the previous loop turn; the time handed to the
// game is whole microseconds, with a floor of one period and no ceiling.
#include <cstdint>

class FrameLimiter {
public:
    int64_t frequency = 0;   // counter ticks per second
    int64_t framePeriod = 0; // frequency / frames per second, truncated
    int64_t last = 0;        // counter at the end of the previous loop turn
    int64_t now = 0;
    unsigned int sleepWhileWaiting = 0; // milliseconds per wait; 0 yields the time slice

    // Reads the counter into `last`, then the frequency, and sets the period.
    void start(int framesPerSecond, unsigned int sleepMilliseconds);
    void readCounter();
    // Waits until a full period has passed since `last` and returns the elapsed seconds.
    float waitForFrame();
    void endTurn() { last = now; }

    static float ticksToSeconds(int64_t elapsed, int64_t frequency);
};
