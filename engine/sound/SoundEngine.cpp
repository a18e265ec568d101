#include "engine/sound/SoundEngine.h"

// Placeholder: silent until the OpenAL back end arrives.
SoundEngine* soundEngine = nullptr;

SoundEngine::SoundEngine() {}
SoundEngine::~SoundEngine() {}
int SoundEngine::init(unsigned int, unsigned int, unsigned int, unsigned int, unsigned int) { return 0; }
void SoundEngine::deinit() {}
SoundHandle SoundEngine::play(SoundSource&, float, float, bool, unsigned int) { return 0; }
void SoundEngine::stop(SoundHandle) {}
void SoundEngine::setVolume(SoundHandle, float) {}
float SoundEngine::getVolume(SoundHandle) { return 0.0f; }
void SoundEngine::setPause(SoundHandle, bool) {}
bool SoundEngine::getPause(SoundHandle) { return false; }
void SoundEngine::seek(SoundHandle, double) {}
bool SoundEngine::isValidVoiceHandle(SoundHandle) { return false; }
