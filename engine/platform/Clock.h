#pragma once
// Monotonic high-resolution clock and the waits of the frame loop.
// Stands in for the performance counter and Sleep of the platform the game was first written for.
#include <cstdint>

int64_t queryPerformanceCounter();   // in counter ticks, monotonic
int64_t queryPerformanceFrequency(); // counter ticks per second

// Sleeps at least that long. The calling thread's timer slack is cut to the minimum first: Linux
// otherwise lets a sleep run 50 us long on purpose, which the frame loop would have to wait out.
void sleepMicroseconds(int64_t microseconds);
// Gives up the rest of the time slice; returns at once when no other thread wants the core.
void yieldTimeSlice();
