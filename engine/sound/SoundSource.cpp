#include "engine/sound/SoundSource.h"

// Placeholder: decoding arrives with the sound engine.
SoundSource::~SoundSource() {}

bool SoundSource::load(const char*) {
    samples.clear();
    return false;
}

double SoundSource::lengthSeconds() const {
    return (channels > 0 && sampleRate > 0) ? (double)samples.size() / channels / sampleRate : 0.0;
}
