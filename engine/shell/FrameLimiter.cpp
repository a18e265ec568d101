/*
 * Caps the frame rate and measures each frame's time in counter ticks. start comes first, as it
 * sets the frequency and period the rest relies on. Each turn then takes a reading with
 * readCounter, and waitForFrame measures from `last` to that reading and waits out the remainder.
 * Its sleeps and yields refresh `now`, which endTurn stores as the next `last`, so work done after
 * the wait counts towards the next frame.
 */
#include "engine/shell/FrameLimiter.h"

#include "engine/platform/Clock.h"

#include <algorithm>

namespace {

int64_t microsecondsToTicks(int64_t microseconds, int64_t frequency) { return microseconds * frequency / 1000000; }

} // namespace

void FrameLimiter::start(int framesPerSecond) {
    last = queryPerformanceCounter();
    frequency = queryPerformanceFrequency();
    framePeriod = frequency / framesPerSecond;
    longSleeps = {};
    shortSleeps = {};
    longSleeps.margin = microsecondsToTicks(initialLongMarginMicroseconds, frequency);
    shortSleeps.margin = microsecondsToTicks(initialShortMarginMicroseconds, frequency);
}

void FrameLimiter::readCounter() { now = queryPerformanceCounter(); }

float FrameLimiter::waitForFrame() {
    int64_t elapsed = now - last;
    while (elapsed < framePeriod) {
        const int64_t remaining = framePeriod - elapsed;
        // With a 16666 us period and the initial margins, a wait from zero sleeps about 16416 us,
        // then, having woken slightly late, under 150, and yields through the last 100.
        if (remaining > longSleeps.margin) {
            sleepTicks(remaining - longSleeps.margin, longSleeps);
        } else if (remaining > shortSleeps.margin) {
            sleepTicks(remaining - shortSleeps.margin, shortSleeps);
        } else {
            yieldTimeSlice();
            now = queryPerformanceCounter();
        }
        elapsed = now - last;
    }
    return ticksToSeconds(elapsed, frequency);
}

void FrameLimiter::sleepTicks(int64_t ticks, SleepLateness& kind) {
    const int64_t microseconds = ticks * 1000000 / frequency;
    const int64_t before = queryPerformanceCounter();
    sleepMicroseconds(microseconds);
    now = queryPerformanceCounter();
    // The request is converted back from its truncated microseconds, so that rounding does not
    // count as lateness.
    kind.note(microsecondsToTicks(microseconds, frequency), now - before, frequency);
}

void FrameLimiter::SleepLateness::note(int64_t asked, int64_t took, int64_t frequency) {
    lateness[next] = std::max<int64_t>(took - asked, 0);
    next = (next + 1) % samples;
    count = std::min(count + 1, samples);
    if (count < samples / 4)
        return;
    // The largest lateness left once the few worst are set aside.
    int64_t sorted[samples];
    std::copy(lateness, lateness + count, sorted);
    // An index in ascending order: 64 samples with `ignored` 1 give 62, the second largest; 16
    // samples give 15, the largest.
    const int kept = count - 1 - ignored * count / samples;
    std::nth_element(sorted, sorted + kept, sorted + count);
    margin = std::min(sorted[kept] + microsecondsToTicks(floorMicroseconds, frequency),
                      microsecondsToTicks(ceilingMicroseconds, frequency));
}

float FrameLimiter::ticksToSeconds(int64_t elapsed, int64_t frequency) {
    // Truncated to whole microseconds first, as the game's timing has always been measured.
    int64_t microseconds = (elapsed * 1000000) / frequency;
    return (float)((double)microseconds / 1000000.0);
}
