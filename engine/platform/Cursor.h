#pragma once
// The mouse pointer's shape. A cursor is an SDL_Cursor; cursor files (.cur) are read by CursorFile.
struct SDL_Cursor;

// Shows the given cursor; a null cursor hides the pointer, as an empty cursor image would.
void setCursor(SDL_Cursor* cursor);
void showCursor(bool visible);
