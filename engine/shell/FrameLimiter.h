#pragma once
// The frame loop's rate cap and frame time, in performance-counter ticks.
// A frame never starts less than one period after the previous loop turn; the time handed to the
// game is whole microseconds, with a floor of one period and no ceiling.
// The wait sleeps until shortly before the frame is due and yields for the rest, so that frame starts
// are as precise as a busy wait while the core stays idle for nearly all of the period.
#include <cstdint>

class FrameLimiter {
public:
    // How long before a frame is due the sleep ends: above the scheduler's wake-up lateness on an
    // unloaded machine (bench_loop's sleep_lateness row measures it), so that nearly every
    // sleep ends before the frame is due and only the short rest is spent yielding.
    static constexpr int64_t wakeMarginMicroseconds = 1000;

    int64_t frequency = 0;   // counter ticks per second
    int64_t framePeriod = 0; // frequency / frames per second, truncated
    int64_t wakeMargin = 0;  // wakeMarginMicroseconds in counter ticks
    int64_t last = 0;        // counter at the end of the previous loop turn
    int64_t now = 0;

    // Reads the counter into `last`, then the frequency, and sets the period.
    void start(int framesPerSecond);
    void readCounter();
    // Waits until a full period has passed since `last` and returns the elapsed seconds.
    float waitForFrame();
    void endTurn() { last = now; }

    static float ticksToSeconds(int64_t elapsed, int64_t frequency);
};
