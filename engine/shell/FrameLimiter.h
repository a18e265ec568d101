#pragma once
// The frame loop's rate cap and frame time, in performance-counter ticks.
// A frame never starts less than one period after the previous loop turn; the time handed to the
// game is whole microseconds, with a floor of one period and no ceiling.
// The wait sleeps until shortly before the frame is due and yields for the rest, so that frame starts
// are as precise as a busy wait while the core stays idle for nearly all of the period.
#include <cstdint>

class FrameLimiter {
public:
    // How long before a frame is due the sleep ends: a little more than the scheduler's wake-up
    // lateness, measured on the loop's own recent sleeps, since it differs by machine, load and the
    // sleep's length by two orders of magnitude. At the 97th percentile, on our 2-core test machine
    // with nothing competing, 1 ms sleeps woke within 10 us but sleeps of most of a frame period
    // (11 to 14 ms) 50 to 100 us late, as the idle core had gone to sleep itself; a busy machine woke
    // from 1 ms sleeps 150 to 190 us late, with rare 0.5 to 0.8 ms wake-ups (bench_loop's
    // sleep_1ms_lateness row). Every yield inside the margin is a spinning core, so a margin too large
    // for the machine costs a few percent of a core at 70 to 90 frames per second; one too small only
    // makes that frame late by the excess, never early.
    static constexpr int64_t initialMarginMicroseconds = 250; // until enough sleeps are measured
    static constexpr int64_t marginFloorMicroseconds = 20;    // added to the lateness: the yields' own steps
    static constexpr int64_t marginCeilingMicroseconds = 2000;
    static constexpr int latenessSamples = 64; // about a second of frames
    static constexpr int latenessIgnored = 2;  // the largest ones: the margin covers ~97 % of wake-ups

    int64_t frequency = 0;   // counter ticks per second
    int64_t framePeriod = 0; // frequency / frames per second, truncated
    int64_t wakeMargin = 0;  // in counter ticks
    int64_t last = 0;        // counter at the end of the previous loop turn
    int64_t now = 0;

    // The latest sleeps' lateness in ticks, a ring.
    int64_t lateness[latenessSamples] = {};
    int latenessCount = 0;
    int latenessNext = 0;

    // Reads the counter into `last`, then the frequency, and sets the period.
    void start(int framesPerSecond);
    void readCounter();
    // Waits until a full period has passed since `last` and returns the elapsed seconds.
    float waitForFrame();
    void endTurn() { last = now; }
    // Records that a sleep asked for `asked` ticks took `took`, and chooses the margin anew.
    void noteSleep(int64_t asked, int64_t took);

    static float ticksToSeconds(int64_t elapsed, int64_t frequency);

private:
    int64_t microsecondsToTicks(int64_t microseconds) const { return microseconds * frequency / 1000000; }
};
