#pragma once
// A sound loaded whole into memory from an Ogg Vorbis or WAVE file (decoded by libsndfile), with a
// looping flag. A source that failed to load is empty and plays silence. Files with more than two
// channels are folded to mono; the engine plays mono and stereo. A file cut short loads what it holds
// and says so on standard error.
#include <cstdint>
#include <vector>

class SoundSource {
public:
    std::vector<int16_t> samples; // interleaved, `channels` per frame
    int channels = 0;
    int sampleRate = 0; // in frames per second
    bool looping = false;
    float volume = 1.0f; // the source's own volume, used when play is given a negative volume
    // Unused by the engine, which keeps its OpenAL buffers itself (SoundBuffers), so a source may be
    // reloaded or destroyed while it plays, or outlive the engine.
    unsigned int bufferId = 0;
    // Stamp of the last successful load, unique in the process; 0 before one and for samples filled
    // in by hand. The engine shares one buffer among the voices of a stamp.
    unsigned int loadId = 0;

    ~SoundSource();

    // Decodes the file; false (and an empty source) when it is missing or not a sound file.
    bool load(const char* path);
    void setLooping(bool loop) { looping = loop; }
    void setVolume(float sourceVolume) { volume = sourceVolume; }
    bool empty() const { return samples.empty(); }
    double lengthSeconds() const;
};
