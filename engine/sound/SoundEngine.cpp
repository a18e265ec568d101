#include "engine/sound/SoundEngine.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

SoundEngine* soundEngine = nullptr;

namespace {

float clampVolume(float volume) { return std::clamp(volume, 0.0f, SoundEngine::maxVolume); }

// Constant-power pan of a mono voice: a point on the unit circle in front of the listener, from
// hard left (-1) to hard right (1). Stereo voices keep their own channels.
void applyPan(ALuint source, float pan) {
    float x = std::clamp(pan, -1.0f, 1.0f);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

} // namespace

SoundEngine::SoundEngine() {}

SoundEngine::~SoundEngine() { deinit(); }

int SoundEngine::init(unsigned int flags, unsigned int backend, unsigned int sampleRate, unsigned int bufferSize,
                      unsigned int) {
    deinit();
    std::lock_guard<std::mutex> guard(lock);
    if (!output.open(sampleRate, bufferSize, (flags & CLIP_ROUNDOFF) != 0, backend == LOOPBACK))
        return INIT_NO_DEVICE;
    // Voices are placed by pan only: no distance attenuation.
    alDistanceModel(AL_NONE);
    // Master volume and mute outlive a restart of the engine.
    applyListenerGain();
    bool directChannels = alIsExtensionPresent("AL_SOFT_direct_channels");
    alGetError();
    for (voiceCount = 0; voiceCount < maxVoices; voiceCount++) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
            break;
        // OpenAL clamps a source's gain to AL_MAX_GAIN, 1 by default; OpenAL Soft accepts a higher
        // bound, which lets volumes above 1 amplify.
        alSourcef(source, AL_MAX_GAIN, maxVolume);
        if (directChannels)
            alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        voices[voiceCount].source = source;
    }
    if (voiceCount == 0) {
        fprintf(stderr, "SOUND: no OpenAL source available, the game stays silent\n");
        output.close();
        return INIT_NO_VOICES;
    }
    return INIT_OK;
}

void SoundEngine::deinit() {
    std::lock_guard<std::mutex> guard(lock);
    if (output.makeCurrent()) {
        for (int i = 0; i < voiceCount; i++) {
            release(voices[i]);
            alDeleteSources(1, &voices[i].source);
            voices[i].source = 0;
        }
        buffers.clear();
    }
    buffers = SoundBuffers(); // without a current context, the buffers went with it
    // Generations stay, so handles from before stay stale after a new init.
    voiceCount = 0;
    suspended = false;
    output.close();
}

SoundHandle SoundEngine::play(SoundSource& source, float volume, float pan, bool paused, unsigned int) {
    std::lock_guard<std::mutex> guard(lock);
    if (!output.makeCurrent() || source.empty() || source.sampleRate <= 0 ||
        (source.channels != 1 && source.channels != 2) || source.samples.size() % source.channels != 0)
        return 0;
    int index = freeVoice();
    if (index < 0)
        return 0;
    Voice& voice = voices[index];
    voice.buffer = buffers.acquire(source);
    if (voice.buffer == 0)
        return 0;
    voice.generation = (voice.generation + 1) & (~0u >> indexBits);
    voice.volume = volume < 0.0f ? source.volume : volume;
    voice.paused = paused;
    voice.looping = source.looping;
    voice.length = source.lengthSeconds();
    ALuint name = voice.source;
    alSourcei(name, AL_BUFFER, ALint(voice.buffer));
    alSourcei(name, AL_LOOPING, voice.looping ? AL_TRUE : AL_FALSE);
    alSourcef(name, AL_GAIN, clampVolume(voice.volume));
    applyPan(name, pan);
    if (!paused && !suspended)
        alSourcePlay(name);
    return (voice.generation << indexBits) | SoundHandle(index + 1);
}

void SoundEngine::stop(SoundHandle handle) {
    std::lock_guard<std::mutex> guard(lock);
    if (Voice* voice = voiceFor(handle))
        release(*voice);
}

void SoundEngine::setVolume(SoundHandle handle, float volume) {
    std::lock_guard<std::mutex> guard(lock);
    if (Voice* voice = voiceFor(handle)) {
        voice->volume = volume;
        alSourcef(voice->source, AL_GAIN, clampVolume(volume));
    }
}

float SoundEngine::getVolume(SoundHandle handle) {
    std::lock_guard<std::mutex> guard(lock);
    Voice* voice = voiceFor(handle);
    return voice ? voice->volume : 0.0f;
}

void SoundEngine::setPause(SoundHandle handle, bool paused) {
    std::lock_guard<std::mutex> guard(lock);
    Voice* voice = voiceFor(handle);
    // alSourcePlay on a playing source restarts it, so only a change of state reaches OpenAL.
    if (!voice || voice->paused == paused)
        return;
    voice->paused = paused;
    if (paused)
        alSourcePause(voice->source);
    else if (!suspended)
        alSourcePlay(voice->source);
}

void SoundEngine::suspend(bool on) {
    std::lock_guard<std::mutex> guard(lock);
    if (suspended == on)
        return;
    suspended = on;
    if (!output.makeCurrent())
        return;
    // Ended voices are left stopped: playing one again would restart it.
    for (int i = 0; i < voiceCount; i++) {
        Voice& voice = voices[i];
        if (voice.buffer == 0 || voice.paused || hasEnded(voice))
            continue;
        if (on)
            alSourcePause(voice.source);
        else
            alSourcePlay(voice.source);
    }
}

void SoundEngine::setMasterVolume(float volume) {
    std::lock_guard<std::mutex> guard(lock);
    if (std::isnan(volume))
        return;
    masterVolume = std::clamp(volume, 0.0f, 1.0f);
    if (output.makeCurrent())
        applyListenerGain();
}

float SoundEngine::getMasterVolume() const {
    std::lock_guard<std::mutex> guard(lock);
    return masterVolume;
}

void SoundEngine::setMuted(bool on) {
    std::lock_guard<std::mutex> guard(lock);
    muted = on;
    if (output.makeCurrent())
        applyListenerGain();
}

bool SoundEngine::isMuted() const {
    std::lock_guard<std::mutex> guard(lock);
    return muted;
}

bool SoundEngine::getPause(SoundHandle handle) {
    std::lock_guard<std::mutex> guard(lock);
    Voice* voice = voiceFor(handle);
    return voice && voice->paused;
}

void SoundEngine::seek(SoundHandle handle, double seconds) {
    std::lock_guard<std::mutex> guard(lock);
    Voice* voice = voiceFor(handle);
    if (!voice || !(seconds >= 0.0)) // also refuses NaN
        return;
    if (seconds >= voice->length) {
        if (!voice->looping) {
            release(*voice);
            return;
        }
        seconds = std::fmod(seconds, voice->length);
    }
    // A voice not started yet (played paused) takes the offset when it starts.
    alSourcef(voice->source, AL_SEC_OFFSET, float(seconds));
}

bool SoundEngine::isValidVoiceHandle(SoundHandle handle) {
    std::lock_guard<std::mutex> guard(lock);
    return voiceFor(handle) != nullptr;
}

// The voice a handle names, or null when the handle is 0, stale, or its voice has ended (which frees
// the voice). Callers hold the lock.
SoundEngine::Voice* SoundEngine::voiceFor(SoundHandle handle) {
    unsigned int index = (handle & indexMask) - 1;
    if (handle == 0 || index >= unsigned(voiceCount) || !output.makeCurrent())
        return nullptr;
    Voice& voice = voices[index];
    if (voice.buffer == 0 || voice.generation != handle >> indexBits)
        return nullptr;
    if (hasEnded(voice)) {
        release(voice);
        return nullptr;
    }
    return &voice;
}

// Index of a free voice, freeing those that have ended; -1 when all are busy.
int SoundEngine::freeVoice() {
    for (int i = 0; i < voiceCount; i++) {
        if (voices[i].buffer != 0 && hasEnded(voices[i]))
            release(voices[i]);
        if (voices[i].buffer == 0)
            return i;
    }
    return -1;
}

void SoundEngine::release(Voice& voice) {
    if (voice.buffer == 0)
        return;
    // Stopped then rewound, the source is back in its initial state, ready for the next play (a
    // stopped source would look like a voice that ended).
    alSourceStop(voice.source);
    alSourceRewind(voice.source);
    alSourcei(voice.source, AL_BUFFER, 0);
    buffers.release(voice.buffer);
    voice.buffer = 0;
    voice.paused = false;
    voice.volume = 0.0f;
}

// Mute and volume live on the listener, which scales the whole mix: the sources keep playing and keep
// their own gains, and suspend, which pauses sources, never touches it. Callers hold the lock with
// the context current.
void SoundEngine::applyListenerGain() { alListenerf(AL_GAIN, muted ? 0.0f : masterVolume); }

// A voice is never stopped while it is in use, so AL_STOPPED means it played to its end.
bool SoundEngine::hasEnded(const Voice& voice) {
    ALint state = AL_INITIAL;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    return state == AL_STOPPED;
}
