#include "engine/shell/FrameLimiter.h"

#include "engine/platform/Clock.h"

#include <algorithm>

void FrameLimiter::start(int framesPerSecond) {
    last = queryPerformanceCounter();
    frequency = queryPerformanceFrequency();
    framePeriod = frequency / framesPerSecond;
    wakeMargin = microsecondsToTicks(initialMarginMicroseconds);
    latenessCount = latenessNext = 0;
}

void FrameLimiter::readCounter() { now = queryPerformanceCounter(); }

float FrameLimiter::waitForFrame() {
    int64_t elapsed = now - last;
    while (elapsed < framePeriod) {
        const int64_t untilWake = framePeriod - elapsed - wakeMargin;
        if (untilWake > 0) {
            const int64_t microseconds = untilWake * 1000000 / frequency;
            const int64_t before = queryPerformanceCounter();
            sleepMicroseconds(microseconds);
            now = queryPerformanceCounter();
            noteSleep(microsecondsToTicks(microseconds), now - before);
        } else {
            yieldTimeSlice();
            now = queryPerformanceCounter();
        }
        elapsed = now - last;
    }
    return ticksToSeconds(elapsed, frequency);
}

void FrameLimiter::noteSleep(int64_t asked, int64_t took) {
    lateness[latenessNext] = std::max<int64_t>(took - asked, 0);
    latenessNext = (latenessNext + 1) % latenessSamples;
    latenessCount = std::min(latenessCount + 1, latenessSamples);
    if (latenessCount < latenessSamples / 4)
        return;
    // The largest lateness left once the few worst are set aside.
    int64_t sorted[latenessSamples];
    std::copy(lateness, lateness + latenessCount, sorted);
    const int kept = latenessCount - 1 - latenessIgnored * latenessCount / latenessSamples;
    std::nth_element(sorted, sorted + kept, sorted + latenessCount);
    wakeMargin = std::min(sorted[kept] + microsecondsToTicks(marginFloorMicroseconds),
                          microsecondsToTicks(marginCeilingMicroseconds));
}

float FrameLimiter::ticksToSeconds(int64_t elapsed, int64_t frequency) {
    // Truncated to whole microseconds first, as the game's timing has always been measured.
    int64_t microseconds = (elapsed * 1000000) / frequency;
    return (float)((double)microseconds / 1000000.0);
}
