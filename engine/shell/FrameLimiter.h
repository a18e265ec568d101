#pragma once
// The frame loop's rate cap and frame time, in performance-counter ticks.
// A frame never starts less than one period after the previous loop turn; the time handed to the
// game is whole microseconds, with a floor of one period and no ceiling.
// The wait sleeps until shortly before the frame is due, sleeps again, briefly, closer to it, and
// yields for the rest, so that frame starts are as precise as a busy wait while the core stays idle
// for nearly all of the period.
#include <cstdint>

class FrameLimiter {
public:
    // How late one kind of sleep wakes, measured on the loop's own recent sleeps, and the margin
    // chosen from it: how long before the frame is due such a sleep must end. Lateness differs by
    // machine, load and the sleep's length by two orders of magnitude. At the 97th percentile, on our
    // 2-core test machine with nothing competing, 1 ms sleeps woke within 10 us but sleeps of most of
    // a frame period (11 to 14 ms) 50 to 100 us late, as the idle core had gone to sleep itself; a
    // busy machine woke from 1 ms sleeps 150 to 190 us late, with rare 0.5 to 0.8 ms wake-ups
    // (bench_loop's sleep_1ms_lateness row). A margin too small only makes that frame late by the
    // excess, never early.
    struct SleepLateness {
        static constexpr int samples = 64; // about a second of frames
        static constexpr int64_t floorMicroseconds = 20; // added to the lateness: the yields' own steps
        static constexpr int64_t ceilingMicroseconds = 2000;

        int ignored = 1;    // the largest of the samples set aside: 1 covers ~98.5 % of wake-ups, 2 ~97 %
        int64_t margin = 0; // in counter ticks
        int64_t lateness[samples] = {}; // the latest sleeps' lateness in ticks, a ring
        int count = 0;
        int next = 0;

        // Records that a sleep asked for `asked` ticks took `took` (frequency: ticks per second),
        // and chooses the margin anew.
        void note(int64_t asked, int64_t took, int64_t frequency);
    };

    // Until enough sleeps are measured. The frame's long sleep wakes from a core gone idle; the
    // short one that follows it, from a core just woken, far sooner: the yields, each a spinning
    // core, cover only that short sleep's lateness, where one long sleep's margin made them
    // cover its whole spread (100 to 400 us a frame on a virtual machine, a few percent of a core).
    // A frame is late when either sleep wakes past its margin, so each covers ~98.5 % of its
    // wake-ups, together about the 97 % that one sleep covered.
    static constexpr int64_t initialLongMarginMicroseconds = 250;
    static constexpr int64_t initialShortMarginMicroseconds = 100;

    int64_t frequency = 0;   // counter ticks per second
    int64_t framePeriod = 0; // frequency / frames per second, truncated
    int64_t last = 0;        // counter at the end of the previous loop turn
    int64_t now = 0;
    SleepLateness longSleeps;  // until the frame is nearly due
    SleepLateness shortSleeps; // from there until it is due but for the yields

    // Reads the counter into `last`, then the frequency, and sets the period.
    void start(int framesPerSecond);
    void readCounter();
    // Waits until a full period has passed since `last` and returns the elapsed seconds.
    float waitForFrame();
    void endTurn() { last = now; }

    static float ticksToSeconds(int64_t elapsed, int64_t frequency);

private:
    void sleepTicks(int64_t ticks, SleepLateness& kind);
};
