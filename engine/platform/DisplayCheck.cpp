#include "engine/platform/DisplayCheck.h"

#include <SDL.h>
#include <cstring>
#include <initializer_list>

static const char* const noDisplay =
    "No display was found: neither an X server (DISPLAY) nor a Wayland compositor (WAYLAND_DISPLAY) answers.\n"
    "Start the game from a graphical desktop session.";

bool videoDriverShowsNothing(const char* driverName) {
    // "evdev" is SDL's dummy driver that also reads the console's keyboard.
    for (const char* standIn : {"offscreen", "dummy", "evdev"})
        if (driverName && std::strcmp(driverName, standIn) == 0)
            return true;
    return !driverName;
}

const char* startVideoOnADisplay() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && asked[0])
        return "";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return noDisplay;
    if (videoDriverShowsNothing(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return noDisplay;
    }
    return "";
}
