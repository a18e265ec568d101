#include "engine/sound/SoundDevice.h"

#include <AL/alext.h>

#include <cstdio>

namespace {

// OpenAL Soft's own default rate, used to turn a buffer size into an update rate when the caller
// leaves the sample rate to OpenAL.
constexpr unsigned int defaultSampleRate = 44100;

// The extension's entry points, found at run time as OpenAL requires; null when it is missing.
LPALCLOOPBACKOPENDEVICESOFT loopbackOpenDevice() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return nullptr;
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

LPALCRENDERSAMPLESSOFT renderSamples() {
    return reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
}

} // namespace

bool SoundDevice::open(unsigned int sampleRate, unsigned int bufferSize, bool limit, bool loopback) {
    close();
    LPALCLOOPBACKOPENDEVICESOFT openLoopback = loopback ? loopbackOpenDevice() : nullptr;
    device = loopback ? (openLoopback ? openLoopback(nullptr) : nullptr) : alcOpenDevice(nullptr);
    if (!device) {
        fprintf(stderr, "SOUND: no output device, the game stays silent\n");
        return false;
    }
    this->loopback = loopback;
    ALCint attributes[14];
    int n = 0;
    if (loopback) {
        // A loopback device has no format of its own: the context gives all three.
        attributes[n++] = ALC_FORMAT_CHANNELS_SOFT;
        attributes[n++] = ALC_STEREO_SOFT;
        attributes[n++] = ALC_FORMAT_TYPE_SOFT;
        attributes[n++] = ALC_FLOAT_SOFT;
        if (sampleRate == 0)
            sampleRate = defaultSampleRate;
    }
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
    loopback = false;
}

bool SoundDevice::makeCurrent() {
    if (!context)
        return false;
    return alcGetCurrentContext() == context || alcMakeContextCurrent(context);
}

bool SoundDevice::render(float* out, int frames) {
    LPALCRENDERSAMPLESSOFT render = loopback && context ? renderSamples() : nullptr;
    if (!render || frames < 0)
        return false;
    render(device, out, frames);
    return true;
}
