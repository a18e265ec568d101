#pragma once
// Placeholder until the sound engine lands: accepts every call and stays silent.
class SoundEngine {
public:
    int init(unsigned int flags, unsigned int backend, unsigned int sampleRate, unsigned int bufferSize,
             unsigned int channels) {
        (void)flags, (void)backend, (void)sampleRate, (void)bufferSize, (void)channels;
        return 0;
    }
    void deinit() {}
};

extern SoundEngine* soundEngine;
