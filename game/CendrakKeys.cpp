// The keys beyond the pad's, read once per frame through the key state: 1, 2 and 3 choose a tool, F1
// and H show the help card (which pauses), M mutes, - and + step the master volume. Each acts once
// per press; a tap shorter than a frame still reads as down for one frame (the key state latches it).
#include "game/Cendrak.h"

#include <algorithm>

static const int volumeStep = 10;             // percent
static const float volumeShownSeconds = 2.0f; // how long the overlay shows a change

bool Cendrak::keyPressed(Key key) {
    const bool down = isKeyDown(key);
    bool& held = keysHeld[(int)key];
    const bool pressed = down && !held;
    held = down;
    return pressed;
}

void Cendrak::handleKeys() {
    // The game runs again (Escape resumed it): the card that paused it goes with the pause.
    if (helpShown)
        showHelp(false);
    const Key toolKeys[3] = {Key::Digit1, Key::Digit2, Key::Digit3};
    for (int i = 0; i < 3; i++)
        if (keyPressed(toolKeys[i]))
            tool = i;
    // Both are read every frame, so that neither counts a press it did not see go down.
    const bool f1 = keyPressed(Key::F1), h = keyPressed(Key::H);
    if (f1 || h) {
        showHelp(true);
        pauseWanted = true;
    }
    if (keyPressed(Key::M))
        toggleMute();
    const bool minus = keyPressed(Key::Minus), plus = keyPressed(Key::Plus);
    if (minus)
        stepVolume(-volumeStep);
    if (plus)
        stepVolume(volumeStep);
}

void Cendrak::stepVolume(int percent) {
    settings.volumePercent = std::clamp(settings.volumePercent + percent, 0, 100);
    volumeShownUntil = gameTime + volumeShownSeconds;
    applySound();
    saveSettingsNow();
}

void Cendrak::toggleMute() {
    settings.muted = !settings.muted;
    volumeShownUntil = gameTime + volumeShownSeconds;
    applySound();
    saveSettingsNow();
}

void Cendrak::applySound() {
    if (!soundEngine)
        return;
    soundEngine->setMasterVolume((float)std::clamp(settings.volumePercent, 0, 100) / 100.0f);
    soundEngine->setMuted(settings.muted);
}
