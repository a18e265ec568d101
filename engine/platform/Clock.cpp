#include "engine/platform/Clock.h"

#include <SDL.h>
#include <thread>

int64_t queryPerformanceCounter() { return (int64_t)SDL_GetPerformanceCounter(); }

int64_t queryPerformanceFrequency() { return (int64_t)SDL_GetPerformanceFrequency(); }

void sleepMilliseconds(unsigned int milliseconds) {
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        SDL_Delay(milliseconds);
}
