#pragma once
// Seconds on a CPU-time clock: a thread's own (CLOCK_THREAD_CPUTIME_ID, or another thread's clock
// from pthread_getcpuclockid), which the benchmarks read apart from the process's time to tell the
// loop's serial work from the software driver's threads.
#include <ctime>

inline double cpuClockSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
