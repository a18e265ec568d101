// The game object's life: construction, start-up, resizing and drawing. Drawing and its assets arrive
// with the presentation; start-up loads the cursors and sounds and needs no window: without a video
// subsystem the cursors stay null, without a sound device the sounds stay silent.
#include "game/Cendrak.h"
#include "engine/platform/Cursor.h"
#include "engine/platform/CursorFile.h"
#ifdef CENDRAK_DX12
#include "engine/dx12/Renderer.h"
#else
#include "engine/gl/Renderer.h"
#endif

#include <SDL.h>
#include <algorithm>
#include <cstdio>

void ClientWindowEventHandler::onResize(int width, int height) { client->onResize(width, height); }

Cendrak::Cendrak() { client = this; }

Cendrak::~Cendrak() {
    for (SDL_Cursor*& cursor : cursors) {
        if (cursor)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    // The renderer outlives the game: it must not call back into a destroyed one.
    std::vector<Renderer::RegisteredFunction>& callbacks = Renderer::renderer.frameCallbacks;
    std::erase_if(callbacks, [this](const Renderer::RegisteredFunction& f) { return f.userData == this; });
    releaseCellArrays();
}

bool Cendrak::init() {
    spaceHeld = false;
    leftButtonHeld = false;
    // Trees block walking, burnt or not; grass and the pad do not.
    const bool obstacles[6] = {false, false, true, true, false, false};
    for (int i = 0; i < 6; i++)
        obstacleTiles[i] = obstacles[i];

    // A cursor that fails to load is null, and showing it hides the pointer.
    const char* const cursorFiles[3] = {"data/Cendrak/cursorCanadair.cur", "data/Cendrak/cursorSpray.cur",
                                        "data/Cendrak/cursorAxe.cur"};
    for (int i : {0, 2, 1}) {
        if (cursors[i])
            SDL_FreeCursor(cursors[i]);
        cursors[i] = loadCursorFile(cursorFiles[i]);
    }

    // A sound that fails to load stays silent; the game goes on.
    struct {
        SoundSource* source;
        const char* path;
        bool looping;
    } const sounds[] = {
        {&fireSound, "data/Cendrak/fire_loopable.ogg", true},
        {&crowdSound, "data/Cendrak/scream-crowd_loopable.ogg", true},
        {&crowdSound2, "data/Cendrak/scream-crowd2_loopable.ogg", true},
        {&rocketSound, "data/Cendrak/rocket.ogg", false},
        {&axeSound, "data/Cendrak/axe-chop-wood.wav", false},
        {&waterSound, "data/Cendrak/water-falling_shortloop.ogg", true},
        {&planeSound, "data/Cendrak/plane_shortloop.ogg", true},
    };
    for (const auto& sound : sounds) {
        sound.source->load(sound.path);
        sound.source->setLooping(sound.looping);
    }
    for (int i = 0; i < 8; i++) {
        char path[64];
        std::snprintf(path, sizeof path, "data/Cendrak/%sScream%d.ogg", i < 4 ? "male" : "female", i % 4 + 1);
        screamSounds[i].load(path);
        screamSounds[i].setLooping(false);
    }

    // Released rather than only forgotten, so a second init neither leaks nor keeps a stale map size.
    releaseCellArrays();
    reset();
    setCursor(cursors[tool]);

    std::vector<Renderer::RegisteredFunction>& callbacks = Renderer::renderer.frameCallbacks;
    if (std::none_of(callbacks.begin(), callbacks.end(),
                     [this](const Renderer::RegisteredFunction& f) { return f.userData == this; }))
        callbacks.push_back({Cendrak_onResizeBeforeFirstFrame, this});
    return true;
}

void Cendrak::onResize(int width, int height) {
    uiWorld.loadIdentityModelView();
    uiWorld.loadIdentityProjection();
    uiWorld.orthographicProjection(0.0f, 1280.0f, 0.0f, 720.0f, -2.0f, 10.0f);
    windowWidth = (float)width;
    windowHeight = (float)height;
}

void Cendrak::render() {}
