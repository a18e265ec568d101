/*
 * Maps a null cursor to a hidden pointer and a real one to a shown pointer.
 */
#include "engine/platform/Cursor.h"

#include <SDL.h>

void setCursor(SDL_Cursor* cursor) {
    if (!cursor) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
}

void showCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
