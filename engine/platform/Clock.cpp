/*
 * Passes SDL's performance counter through as signed ticks, and sleeps or yields the calling
 * thread through the system.
 */
#include "engine/platform/Clock.h"

#include <SDL.h>
#include <cerrno>
#include <sys/prctl.h>
#include <thread>
#include <time.h>

int64_t queryPerformanceCounter() { return (int64_t)SDL_GetPerformanceCounter(); }

int64_t queryPerformanceFrequency() { return (int64_t)SDL_GetPerformanceFrequency(); }

void sleepMicroseconds(int64_t microseconds) {
    static thread_local bool slackCut = false;
    if (!slackCut) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); // 1 ns; a failure only costs precision
        slackCut = true;
    }
    if (microseconds <= 0)
        return;
    timespec remaining = {(time_t)(microseconds / 1000000), (long)(microseconds % 1000000) * 1000};
    // A signal ends nanosleep early with the time left written back to remaining, so the loop
    // sleeps only the rest.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void yieldTimeSlice() { std::this_thread::yield(); }
