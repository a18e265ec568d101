#pragma once
// The frame loop's rate cap and frame time, in performance-counter ticks.
// A frame never starts less than one period after the previous loop turn; the time handed to the
// game is whole microseconds, with a floor of one period and no ceiling.
// The wait sleeps until shortly before the frame is due and yields for the rest, so that frame starts
// are as precise as a busy wait while the core stays idle for nearly all of the period.
#include <cstdint>

class FrameLimiter {
public:
    // How long before a frame is due the sleep ends. A 1 ms sleep on our 2-core test machine, with
    // nothing competing for the core, woke 40 to 70 us late at the median, 150 to 190 us at the 95th
    // percentile and 0.5 to 0.8 ms at the 99th (bench_loop's sleep_1ms_lateness row measures it). A
    // margin above the 95th percentile puts nearly every frame start on time while the yielding rest
    // costs under 2 % of a core at 70 frames per second; the rare later wake-up makes a frame late by
    // a fraction of a millisecond, never early.
    static constexpr int64_t wakeMarginMicroseconds = 250;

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
