#include "engine/shell/FrameLimiter.h"

#include "engine/platform/Clock.h"

void FrameLimiter::start(int framesPerSecond) {
    last = queryPerformanceCounter();
    frequency = queryPerformanceFrequency();
    framePeriod = frequency / framesPerSecond;
    wakeMargin = wakeMarginMicroseconds * frequency / 1000000;
}

void FrameLimiter::readCounter() { now = queryPerformanceCounter(); }

float FrameLimiter::waitForFrame() {
    int64_t elapsed = now - last;
    while (elapsed < framePeriod) {
        const int64_t untilWake = framePeriod - elapsed - wakeMargin;
        if (untilWake > 0)
            sleepMicroseconds(untilWake * 1000000 / frequency);
        else
            yieldTimeSlice();
        now = queryPerformanceCounter();
        elapsed = now - last;
    }
    return ticksToSeconds(elapsed, frequency);
}

float FrameLimiter::ticksToSeconds(int64_t elapsed, int64_t frequency) {
    // Truncated to whole microseconds first, as the game's timing has always been measured.
    int64_t microseconds = (elapsed * 1000000) / frequency;
    return (float)((double)microseconds / 1000000.0);
}
