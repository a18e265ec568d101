#include "engine/platform/MessageBox.h"

#include <SDL.h>
#include <cstdio>

void showErrorMessageBox(const char* text, const char* caption) {
    const char* title = (caption && caption[0]) ? caption : "Error";
    // SDL_ShowSimpleMessageBox blocks until dismissed; it fails without a display.
    if (SDL_getenv("CENDRAK_NO_MESSAGE_BOX") == nullptr &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", title, text);
}
