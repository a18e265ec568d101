#include "engine/platform/KeyState.h"

#include <SDL.h>

static bool keysDown[(int)Key::Count];
// Set by a press, cleared only by clearKeyTaps or releaseAllKeys, so a release before the poll keeps it.
static bool keysTapped[(int)Key::Count];

bool isKeyDown(Key key) { return key < Key::Count && (keysDown[(int)key] || keysTapped[(int)key]); }

void setKeyDown(Key key, bool down) {
    if (key >= Key::Count)
        return;
    keysDown[(int)key] = down;
    if (down)
        keysTapped[(int)key] = true;
}

void clearKeyTaps() {
    for (bool& tapped : keysTapped)
        tapped = false;
}

void releaseAllKeys() {
    for (bool& down : keysDown)
        down = false;
    clearKeyTaps();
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
    case SDLK_h: return Key::H;
    case SDLK_1:
    case SDLK_KP_1: return Key::Digit1;
    case SDLK_2:
    case SDLK_KP_2: return Key::Digit2;
    case SDLK_3:
    case SDLK_KP_3: return Key::Digit3;
    case SDLK_m: return Key::M;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Key::Minus;
    // Equals is the unshifted key that carries + on US layouts.
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return Key::Plus;
    default: return Key::Count;
    }
}
