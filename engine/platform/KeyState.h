#pragma once
// Key state of the keys the game polls. The window's event pump records every press and release
// of these keys; the input state reads them when it polls, in the spirit of an asynchronous key state.
// X11 delivers keys only to the focused window, so a key held while another window has the focus
// reads as up.

enum class Key { Space, LeftControl, F1, F2, F3, F4, Left, Right, Up, Down, Escape, Count };

bool isKeyDown(Key key);
void setKeyDown(Key key, bool down);
void releaseAllKeys();

// The key for an SDL key code (SDL_Keycode), or Key::Count when the game does not poll it.
Key keyFromSdlKeycode(int sdlKeycode);
