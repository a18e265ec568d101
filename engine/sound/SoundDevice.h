#pragma once
// The OpenAL Soft output: opens the default playback device and one context on it. OpenAL Soft mixes
// every playing source on its own thread and writes the mix to the device. Does not choose among
// several devices or back ends: the system's default (or the one ALSOFT_CONF names) is used.
// A loopback device (ALC_SOFT_loopback) has no thread and no clock: nothing is mixed until render()
// asks for frames, so a test hears exactly the samples it asks for, whatever the machine's load.
#include <AL/alc.h>

class SoundDevice {
public:
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false; // as opened

    // sampleRate and bufferSize (in frames per mixing update) of 0 let OpenAL choose. `limit` turns
    // on OpenAL Soft's output limiter, which lowers the gain smoothly instead of letting loud mixes
    // clip hard. False, with nothing open, when there is no device or no context.
    // A loopback device mixes 32-bit float stereo at sampleRate (44.1 kHz when 0).
    bool open(unsigned int sampleRate, unsigned int bufferSize, bool limit, bool loopback = false);
    void close();
    bool isOpen() const { return context != nullptr; }
    // Makes this device's context the current one for the AL calls that follow.
    bool makeCurrent();
    // Mixes the next `frames` frames of a loopback device into `out` (interleaved stereo floats);
    // false, with nothing written, for any other device.
    bool render(float* out, int frames);
};
