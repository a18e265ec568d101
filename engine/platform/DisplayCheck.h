#pragma once
// Whether the program has a display to show its window on. Where no X or Wayland server answers (no
// DISPLAY or WAYLAND_DISPLAY, or one that is gone, as over ssh without forwarding), SDL falls back to
// video drivers that show nothing ("offscreen", "dummy") and the game would run unseen for ever.
// A driver asked for by name (SDL_VIDEODRIVER) is taken as wanted, whatever it is: tests and
// headless tools choose the off-screen one on purpose.

// True for SDL's video drivers that show nothing to anyone.
bool videoDriverShowsNothing(const char* driverName);

// Unless a driver was asked for, starts SDL's video (the window's own start then only counts up) and
// returns "" when it found a display; when it found none, it stops SDL's video again and returns what
// to tell the player.
const char* startVideoOnADisplay();
