// Program entry of both programs. They differ in the frame rate cap and whether
// the game object's memory is cleared before it is constructed. Before anything is read, both take
// the folder that holds data/ as their working folder, and both end at once, saying why, when they
// find no data or no display: a window with nothing to draw, or none to be seen, helps nobody.
#include "engine/shell/runProgram.h"
#include "game/Cendrak.h"
#include "game/CendrakText.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/DisplayCheck.h"
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#ifdef CENDRAK_DX12
static const ProgramTiming timing = {90};
static const bool clearGameMemory = true;
#else
static const ProgramTiming timing = {70};
static const bool clearGameMemory = false;
#endif

static const char* const cannotStart = "Cendrak cannot start";

static Cendrak* constructGame() {
    void* memory = ::operator new(sizeof(Cendrak));
    if (clearGameMemory)
        std::memset(memory, 0, sizeof(Cendrak));
    return new (memory) Cendrak();
}

// Why the program ends before its window opens: on standard error always, which a terminal or a
// session log keeps, and in a message box where one can be shown (the box needs no SDL_Init).
static void tellPlayer(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", cannotStart, text.c_str());
    if (!SDL_getenv("CENDRAK_NO_MESSAGE_BOX"))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, cannotStart, text.c_str(), nullptr);
}

// Every file is read relative to the folder that holds data/: that folder becomes the working one.
static bool moveToDataFolder() {
    const DataFolder data = DataFolder::search(DataFolder::candidates());
    if (data.found.empty()) {
        tellPlayer(data.notFoundMessage());
        return false;
    }
    std::error_code error;
    std::filesystem::current_path(data.found, error);
    if (error) {
        tellPlayer("The game's folder " + data.found + " cannot be entered: " + error.message());
        return false;
    }
    return true;
}

int main(int, char**) {
    if (!moveToDataFolder())
        return 1;
    // Before any thread starts: it may set LANGUAGE. After the move: the catalogues lie beside data/.
    Cendrak_chooseLanguage();
    if (const char* noDisplay = startVideoOnADisplay(); noDisplay[0]) {
        tellPlayer(noDisplay);
        SDL_Quit();
        return 1;
    }
    int result;
    {
        GLWindow window;
        Cendrak* game = constructGame(); // lives until the process ends
        window.attachClientWindowEventHandler(game);
        result = runProgram(window, game, Renderer::renderer, timing);
    }
    SDL_Quit();
    return result;
}
