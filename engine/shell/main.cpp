// Program entry of both programs. They differ in the frame rate cap and whether
// the game object's memory is cleared before it is constructed.
#include "engine/shell/runProgram.h"
#include "game/Cendrak.h"
#include "game/CendrakText.h"
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <cstring>
#include <new>

#ifdef CENDRAK_DX12
static const ProgramTiming timing = {90};
static const bool clearGameMemory = true;
#else
static const ProgramTiming timing = {70};
static const bool clearGameMemory = false;
#endif

static Cendrak* constructGame() {
    void* memory = ::operator new(sizeof(Cendrak));
    if (clearGameMemory)
        std::memset(memory, 0, sizeof(Cendrak));
    return new (memory) Cendrak();
}

int main(int, char**) {
    Cendrak_chooseLanguage(); // first: it may set LANGUAGE, which is safe only before other threads start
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
