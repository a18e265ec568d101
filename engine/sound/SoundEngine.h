#pragma once
// The game's sound engine: plays SoundSources on voices controlled by handle (play, stop, volume,
// pause, seek). Each voice is an OpenAL source playing the buffer of its sound, which the voices of
// one loaded sound share (SoundBuffers); OpenAL Soft mixes them on its own thread. A handle carries a
// generation, so a call on a voice that already ended or was stopped does nothing. Constructed but
// never initialised, or initialised without an output device, the engine accepts every call and stays
// silent. Calls are serialised by a lock, so any thread may make them; only one engine at a time
// should be initialised in a process. A master volume and a mute scale the whole mix.
// Does not do buses, 3D positions, filters or streaming: pan and bus are the only placement.
#include "engine/sound/SoundBuffers.h"
#include "engine/sound/SoundDevice.h"
#include "engine/sound/SoundSource.h"

#include <mutex>

using SoundHandle = unsigned int; // 0 is never a valid voice

class SoundEngine {
public:
    enum Flags { CLIP_ROUNDOFF = 1 };
    enum InitResult { INIT_OK = 0, INIT_NO_DEVICE = 1, INIT_NO_VOICES = 2 };
    // The system's output, or a loopback device that mixes only when output.render() is called.
    enum Backend { AUTOMATIC = 0, LOOPBACK = 1 };

    // The game keeps about 16 voices going at once (3 loops, 4 water, 4 planes, rocket, axe, 8
    // screams) plus overlapping axe chops; 64 leaves room. A play with every voice busy returns 0.
    static constexpr int maxVoices = 64;
    // Handle layout: low bits are the voice index + 1, the rest the voice's generation.
    static constexpr unsigned int indexBits = 7;
    static constexpr unsigned int indexMask = (1u << indexBits) - 1;
    // Highest volume a voice plays at: 8 is +18 dB, well above the game's loudest (2.0).
    static constexpr float maxVolume = 8.0f;

    struct Voice {
        unsigned int source = 0; // OpenAL source, created at init
        unsigned int buffer = 0; // OpenAL buffer the voice plays (from buffers), 0 when the voice is free
        unsigned int generation = 0;
        bool paused = false;
        bool looping = false;
        float volume = 0.0f; // as last set, before clamping to [0, maxVolume]
        double length = 0.0; // in seconds
    };

    SoundDevice output;
    SoundBuffers buffers;
    Voice voices[maxVoices];
    int voiceCount = 0;        // voices with an OpenAL source; 0 while not initialised
    bool suspended = false;    // the whole game is paused: no voice sounds, whatever its own pause
    float masterVolume = 1.0f; // scales every voice, as last set and clamped to [0, 1]
    bool muted = false;        // silent output while the voices run on
    mutable std::mutex lock;

    SoundEngine();
    ~SoundEngine();

    // backend, sampleRate and bufferSize of 0 choose automatically; LOOPBACK as backend mixes only on
    // request (tests). channels is left to the system's output configuration. Returns INIT_OK (0)
    // on success.
    int init(unsigned int flags, unsigned int backend, unsigned int sampleRate, unsigned int bufferSize,
             unsigned int channels);
    void deinit();

    // A negative volume means the source's own volume; volumes above 1 are allowed. pan runs from -1
    // (left) to 1 (right) and applies to mono sources; bus is ignored. Returns 0 when nothing plays
    // (not initialised, empty source, every voice busy); every call accepts 0.
    SoundHandle play(SoundSource& source, float volume = -1.0f, float pan = 0.0f, bool paused = false,
                     unsigned int bus = 0);
    void stop(SoundHandle handle);
    void setVolume(SoundHandle handle, float volume);
    float getVolume(SoundHandle handle); // 0 for a stale handle
    void setPause(SoundHandle handle, bool paused);
    bool getPause(SoundHandle handle); // false for a stale handle
    // Holds every voice where it is while the game is paused, and lets them go on from there after.
    // A voice's own pause is left alone: one paused before stays paused after, and a voice played or
    // resumed meanwhile starts only with the rest.
    void suspend(bool on);
    // The listener's gain: 0..1 scales every voice, those playing and those played later. Out of range
    // values are clamped, NaN leaves the volume as it was.
    void setMasterVolume(float volume);
    float getMasterVolume() const;
    // Muted, the output is silent but the voices go on playing, so unmuting brings them back where they
    // are by then. Independent of suspend: neither undoes the other.
    void setMuted(bool muted);
    bool isMuted() const;
    // Seeking past the end of a looping voice wraps around; of another voice, ends it.
    void seek(SoundHandle handle, double seconds);
    bool isValidVoiceHandle(SoundHandle handle);

private:
    Voice* voiceFor(SoundHandle handle);
    int freeVoice();
    void release(Voice& voice);
    bool hasEnded(const Voice& voice);
    void applyListenerGain();
};

extern SoundEngine* soundEngine;
