/*
 * Keeps one down flag per polled key in a static array that the window's events write and
 * isKeyDown reads.
 */
#include "engine/platform/KeyState.h"

#include <SDL.h>

static bool keysDown[(int)Key::Count];

// Key::Count, which keyFromSdlKeycode returns for other keys, fails the bound test and reads as
// up; setKeyDown ignores it likewise.
bool isKeyDown(Key key) { return key < Key::Count && keysDown[(int)key]; }

void setKeyDown(Key key, bool down) {
    if (key < Key::Count)
        keysDown[(int)key] = down;
}

void releaseAllKeys() {
    for (bool& down : keysDown)
        down = false;
}

Key keyFromSdlKeycode(int sdlKeycode) {
    switch (sdlKeycode) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_ESCAPE: return Key::Escape;
    default: return Key::Count;
    }
}
