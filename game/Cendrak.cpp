// The game object's life: construction, start-up, resizing and drawing. Drawing and the assets it
// needs arrive with the presentation; start-up loads the sounds only and needs no window.
#include "game/Cendrak.h"

#include <cstdio>

void ClientWindowEventHandler::onResize(int width, int height) { client->onResize(width, height); }

Cendrak::Cendrak() { client = this; }

Cendrak::~Cendrak() { releaseCellArrays(); }

bool Cendrak::init() {
    spaceHeld = false;
    leftButtonHeld = false;
    // Trees block walking, burnt or not; grass and the pad do not.
    const bool obstacles[6] = {false, false, true, true, false, false};
    for (int i = 0; i < 6; i++)
        obstacleTiles[i] = obstacles[i];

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
    return true;
}

void Cendrak::onResize(int width, int height) {
    windowWidth = (float)width;
    windowHeight = (float)height;
}

void Cendrak::render() {}
