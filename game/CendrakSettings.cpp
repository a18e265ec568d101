// What the game remembers between runs: the best saved count, full screen, the master volume and
// mute, in the settings file (engine/platform/Settings). Written at once on every change, never while
// no file is given (tests, tools), so that nothing but the program itself writes the player's file.
#include "game/Cendrak.h"

#include <algorithm>

static const float endOfGameHeight = 20.0f; // the rocket's foot above it: the round is over

// An empty path (no configuration folder to be found) plays with the defaults and writes nothing.
void Cendrak::useSettings(const std::string& path) {
    settingsFile = path;
    settings = path.empty() ? Settings() : loadSettings(path);
    applySound();
}

void Cendrak::saveSettingsNow() {
    if (!settingsFile.empty())
        saveSettings(settings, settingsFile);
}

void Cendrak::rememberFullScreen(bool fullscreen) {
    if (settings.fullscreen == fullscreen)
        return;
    settings.fullscreen = fullscreen;
    saveSettingsNow();
}

// Once per round, as soon as the end lines show: a count above the best becomes the best.
void Cendrak::scoreRound() {
    if (roundScored || !(rocketSprite.position.y > endOfGameHeight))
        return;
    roundScored = true;
    bestBeaten = nbSaved > (unsigned)std::max(settings.bestSaved, 0);
    if (bestBeaten) {
        settings.bestSaved = (int)nbSaved;
        saveSettingsNow();
    }
}
