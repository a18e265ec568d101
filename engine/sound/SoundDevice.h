#pragma once
// The OpenAL Soft output: opens the default playback device and one context on it. OpenAL Soft mixes
// every playing source on its own thread and writes the mix to the device. Does not choose among
// several devices or back ends: the system's default (or the one ALSOFT_CONF names) is used.
#include <AL/alc.h>

class SoundDevice {
public:
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    // sampleRate and bufferSize (in frames per mixing update) of 0 let OpenAL choose. `limit` turns
    // on OpenAL Soft's output limiter, which lowers the gain smoothly instead of letting loud mixes
    // clip hard. False, with nothing open, when there is no device or no context.
    bool open(unsigned int sampleRate, unsigned int bufferSize, bool limit);
    void close();
    bool isOpen() const { return context != nullptr; }
    // Makes this device's context the current one for the AL calls that follow.
    bool makeCurrent();
};
