#pragma once
// Key state of the keys the game polls. The window's event pump records every press and release
// of these keys; the input state reads them when it polls, in the spirit of an asynchronous key state.
// X11 delivers keys only to the focused window, so a key held while another window has the focus
// reads as up.
// The game reads keys once per frame, so a press also latches until clearKeyTaps: a tap that is
// pressed and released between two frames still reads as down for the next one.

enum class Key {
    Space,
    LeftControl,
    F1,
    F2,
    F3,
    F4,
    Left,
    Right,
    Up,
    Down,
    Escape,
    H,
    Digit1,
    Digit2,
    Digit3,
    M,
    Minus,
    Plus,
    Count
};

// True while the key is held, and for a key pressed (even if released since) after the last clearKeyTaps.
bool isKeyDown(Key key);
void setKeyDown(Key key, bool down);
// Forgets the taps latched so far; the frame loop calls it once per frame after the game read the keys.
void clearKeyTaps();
// Every key up and every latch cleared (focus loss).
void releaseAllKeys();

// The key for an SDL key code (SDL_Keycode), or Key::Count when the game does not poll it.
Key keyFromSdlKeycode(int sdlKeycode);
