#include "engine/sound/SoundSource.h"

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

// Longest sound kept: 10 minutes of 48 kHz stereo (about 110 MB). A header may claim any length, so
// the decoder reads in chunks and stops here rather than trusting the frame count.
constexpr size_t maxSamples = size_t(10) * 60 * 48000 * 2;
constexpr sf_count_t chunkFrames = 4096;
constexpr int maxSampleRate = 384000;

std::atomic<unsigned int> lastLoadId{0};

void clear(SoundSource& source) {
    source.loadId = 0;
    source.samples.clear();
    source.samples.shrink_to_fit();
    source.channels = 0;
    source.sampleRate = 0;
}

// Full scale 1.0 maps to 32767; lossy decoders overshoot 1.0 a little, so clip.
int16_t toInt16(float sample) {
    float scaled = sample * 32767.0f;
    return int16_t(scaled >= 32767.0f ? 32767 : scaled <= -32768.0f ? -32768 : std::lrint(scaled));
}

// Reads every frame, as floats in [-1, 1] whatever the file's format; a damaged tail ends the sound
// where decoding failed.
std::vector<int16_t> readAll(SNDFILE* file, int channels) {
    std::vector<int16_t> samples;
    std::vector<float> chunk(size_t(chunkFrames) * channels);
    while (samples.size() < maxSamples) {
        sf_count_t frames = sf_readf_float(file, chunk.data(), chunkFrames);
        if (frames <= 0)
            break;
        for (sf_count_t i = 0; i < frames * channels; i++)
            samples.push_back(toInt16(chunk[i]));
    }
    return samples;
}

// Averages all channels of each frame into one.
std::vector<int16_t> foldToMono(const std::vector<int16_t>& samples, int channels) {
    std::vector<int16_t> mono(samples.size() / channels);
    for (size_t frame = 0; frame < mono.size(); frame++) {
        int sum = 0;
        for (int c = 0; c < channels; c++)
            sum += samples[frame * channels + c];
        mono[frame] = int16_t(sum / channels);
    }
    return mono;
}

} // namespace

SoundSource::~SoundSource() {}

bool SoundSource::load(const char* path) {
    clear(*this);
    if (!path)
        return false;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        fprintf(stderr, "SOUND: cannot open %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    if (info.channels < 1 || info.channels > 64 || info.samplerate < 1 || info.samplerate > maxSampleRate) {
        fprintf(stderr, "SOUND: %s has %d channels at %d Hz, not played\n", path, info.channels, info.samplerate);
        sf_close(file);
        return false;
    }
    std::vector<int16_t> decoded = readAll(file, info.channels);
    sf_close(file);
    if (decoded.empty()) {
        fprintf(stderr, "SOUND: %s holds no sound\n", path);
        return false;
    }
    channels = info.channels <= 2 ? info.channels : 1;
    samples = info.channels <= 2 ? std::move(decoded) : foldToMono(decoded, info.channels);
    sampleRate = info.samplerate;
    loadId = ++lastLoadId;
    return true;
}

double SoundSource::lengthSeconds() const {
    return (channels > 0 && sampleRate > 0) ? (double)samples.size() / channels / sampleRate : 0.0;
}
