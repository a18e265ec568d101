#include "engine/sound/SoundDevice.h"

#include <AL/alext.h>

#include <cstdio>

namespace {

// OpenAL Soft's own default rate, used to turn a buffer size into an update rate when the caller
// leaves the sample rate to OpenAL.
constexpr unsigned int defaultSampleRate = 44100;

} // namespace

bool SoundDevice::open(unsigned int sampleRate, unsigned int bufferSize, bool limit) {
    close();
    device = alcOpenDevice(nullptr);
    if (!device) {
        fprintf(stderr, "SOUND: no output device, the game stays silent\n");
        return false;
    }
    ALCint attributes[8];
    int n = 0;
    if (sampleRate > 0) {
        attributes[n++] = ALC_FREQUENCY;
        attributes[n++] = ALCint(sampleRate);
    }
    if (bufferSize > 0) {
        // OpenAL takes updates per second rather than frames per update.
        unsigned int rate = sampleRate > 0 ? sampleRate : defaultSampleRate;
        attributes[n++] = ALC_REFRESH;
        attributes[n++] = ALCint(rate / bufferSize > 0 ? rate / bufferSize : 1);
    }
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter")) {
        attributes[n++] = ALC_OUTPUT_LIMITER_SOFT;
        attributes[n++] = limit ? ALC_TRUE : ALC_FALSE;
    }
    attributes[n] = 0;
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        fprintf(stderr, "SOUND: cannot create an OpenAL context, the game stays silent\n");
        close();
        return false;
    }
    return true;
}

void SoundDevice::close() {
    if (context) {
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    if (device) {
        alcCloseDevice(device);
        device = nullptr;
    }
}

bool SoundDevice::makeCurrent() {
    if (!context)
        return false;
    return alcGetCurrentContext() == context || alcMakeContextCurrent(context);
}
