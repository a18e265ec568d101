#pragma once
// The game's sound engine: plays SoundSources on voices controlled by handle (play, stop, volume,
// pause, seek). Mixing happens on OpenAL Soft's own thread. A handle carries a generation, so a call
// on a voice that already ended or was stopped does nothing. Constructed but never initialised, or
// initialised without an output device, the engine accepts every call and stays silent.
#include "engine/sound/SoundSource.h"

using SoundHandle = unsigned int; // 0 is never a valid voice

class SoundEngine {
public:
    enum Flags { CLIP_ROUNDOFF = 1 };

    SoundEngine();
    ~SoundEngine();

    // backend, sampleRate and bufferSize of 0 choose automatically. Returns 0 on success.
    int init(unsigned int flags, unsigned int backend, unsigned int sampleRate, unsigned int bufferSize,
             unsigned int channels);
    void deinit();

    // A negative volume means the source's own volume; volumes above 1 are allowed.
    SoundHandle play(SoundSource& source, float volume = -1.0f, float pan = 0.0f, bool paused = false,
                     unsigned int bus = 0);
    void stop(SoundHandle handle);
    void setVolume(SoundHandle handle, float volume);
    float getVolume(SoundHandle handle);
    void setPause(SoundHandle handle, bool paused);
    bool getPause(SoundHandle handle);
    void seek(SoundHandle handle, double seconds);
    bool isValidVoiceHandle(SoundHandle handle);
};

extern SoundEngine* soundEngine;
