#pragma once
// Monotonic high-resolution clock and the two ways the frame loop waits.
// Stands in for the performance counter and Sleep of the platform the game was first written for.
#include <cstdint>

int64_t queryPerformanceCounter();   // in counter ticks, monotonic
int64_t queryPerformanceFrequency(); // counter ticks per second

// Sleep(0) gives up the rest of the time slice; any other value sleeps that many milliseconds.
void sleepMilliseconds(unsigned int milliseconds);
