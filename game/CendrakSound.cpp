// The game's voices. Every call goes through the global soundEngine and is skipped while there is
// none (tests, tools), so the simulation never depends on a sound device. Handle 0 is never a voice.
#include "game/Cendrak.h"

SoundHandle Cendrak::playSound(SoundSource& source, float volume, bool paused) {
    return soundEngine ? soundEngine->play(source, volume, 0.0f, paused, 0) : 0;
}

void Cendrak::stopVoice(SoundHandle handle) {
    if (soundEngine)
        soundEngine->stop(handle);
}

void Cendrak::setVoiceVolume(SoundHandle handle, float volume) {
    if (soundEngine)
        soundEngine->setVolume(handle, volume);
}

float Cendrak::getVoiceVolume(SoundHandle handle) { return soundEngine ? soundEngine->getVolume(handle) : 0.0f; }

void Cendrak::setVoicePause(SoundHandle handle, bool paused) {
    if (soundEngine)
        soundEngine->setPause(handle, paused);
}

// Without an engine every voice reads as paused, so nothing tries to fade or resume it.
bool Cendrak::getVoicePause(SoundHandle handle) { return soundEngine ? soundEngine->getPause(handle) : true; }

void Cendrak::seekVoice(SoundHandle handle, double seconds) {
    if (soundEngine)
        soundEngine->seek(handle, seconds);
}
