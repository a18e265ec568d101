#pragma once
// A sound loaded whole into memory from an Ogg Vorbis or WAVE file, with a looping flag.
// A source that failed to load is empty and plays silence.
#include <cstdint>
#include <vector>

class SoundSource {
public:
    std::vector<int16_t> samples; // interleaved, `channels` per frame
    int channels = 0;
    int sampleRate = 0;
    bool looping = false;
    float volume = 1.0f; // the source's own volume, used when play is given a negative volume
    unsigned int bufferId = 0; // OpenAL buffer, 0 until the engine uploads it

    ~SoundSource();

    // Decodes the file; false (and an empty source) when it is missing or not a sound file.
    bool load(const char* path);
    void setLooping(bool loop) { looping = loop; }
    void setVolume(float sourceVolume) { volume = sourceVolume; }
    bool empty() const { return samples.empty(); }
    double lengthSeconds() const;
};
