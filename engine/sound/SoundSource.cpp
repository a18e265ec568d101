#include "engine/sound/SoundSource.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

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

// Integer samples of 16 bits or fewer, read as shorts, arrive as they stand in the file (8-bit ones
// shifted up exactly). Read as floats they are divided by 32768, and scaling back by 32767 takes a
// step off every sample above half scale.
bool readsExactlyAsShorts(int format) {
    int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8;
}

// The next chunk of frames into `out`; 0 at the end or where decoding failed. Other formats come as
// floats in [-1, 1] (`floats` holds them on the way).
sf_count_t readChunk(SNDFILE* file, int channels, bool asShorts, std::vector<float>& floats,
                     std::vector<int16_t>& out) {
    if (asShorts)
        return sf_readf_short(file, out.data(), chunkFrames);
    sf_count_t frames = sf_readf_float(file, floats.data(), chunkFrames);
    for (sf_count_t i = 0; i < frames * channels; i++)
        out[i] = toInt16(floats[i]);
    return frames;
}

// Reads every frame; a damaged tail ends the sound where decoding failed.
std::vector<int16_t> readAll(SNDFILE* file, int channels, bool asShorts) {
    std::vector<int16_t> samples;
    std::vector<int16_t> chunk(size_t(chunkFrames) * channels);
    std::vector<float> floats(asShorts ? 0 : chunk.size());
    while (samples.size() < maxSamples) {
        sf_count_t frames = readChunk(file, channels, asShorts, floats, chunk);
        if (frames <= 0)
            break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + frames * channels);
    }
    return samples;
}

// Bytes a sample takes in a WAVE data chunk; 0 for compressed data, which only its decoder counts.
int waveSampleBytes(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
    }
}

// The frames a WAVE file's data chunk says it holds, or -1. libsndfile trims a chunk that runs past
// the end of the file to what is there, so its own count cannot tell a cut file from a whole one.
sf_count_t waveDataFrames(SNDFILE* file, const SF_INFO& info) {
    int major = info.format & SF_FORMAT_TYPEMASK;
    int bytes = waveSampleBytes(info.format);
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || bytes == 0)
        return -1;
    SF_CHUNK_INFO chunk = {};
    memcpy(chunk.id, "data", 4);
    chunk.id_size = 4;
    SF_CHUNK_ITERATOR* data = sf_get_chunk_iterator(file, &chunk);
    // A writer that cannot seek back to the header leaves the length all ones: no length at all.
    if (!data || sf_get_chunk_size(data, &chunk) != SF_ERR_NO_ERROR || chunk.datalen == 0xffffffffu)
        return -1;
    return sf_count_t(chunk.datalen) / (sf_count_t(bytes) * info.channels);
}

// The frames the file says it holds, or -1 when it does not say.
sf_count_t claimedFrames(SNDFILE* file, const SF_INFO& info) {
    sf_count_t frames = info.frames >= 0 && info.frames < SF_COUNT_MAX ? info.frames : -1;
    return std::max(frames, waveDataFrames(file, info));
}

// Whether an Ogg file stops inside its stream: its last page is cut off, or is whole but does not
// end the stream. libsndfile decodes such a file up to its last whole page without a word, and
// counts its frames from that page or not at all, so only the pages show the cut.
bool oggStreamBreaksOff(const char* path) {
    // The longest page: a 27-byte header, 255 segment lengths and 255 segments of 255 bytes.
    constexpr std::streamoff maxPage = 27 + 255 + 255 * 255;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::streamoff size = in.tellg();
    if (!in || size <= 0)
        return false;
    std::string tail(size_t(std::min(size, maxPage)), '\0');
    if (!in.seekg(size - std::streamoff(tail.size())) || !in.read(tail.data(), std::streamsize(tail.size())))
        return false;
    size_t page = tail.rfind("OggS");
    if (page == std::string::npos)
        return false;
    auto byte = [&](size_t at) { return uint8_t(tail[at]); };
    size_t header = page + 27; // the segment lengths follow it
    if (header > tail.size())
        return true;
    size_t segments = byte(page + 26);
    size_t end = header + segments;
    if (end > tail.size())
        return true;
    for (size_t i = header; i < header + segments; i++)
        end += byte(i);
    constexpr uint8_t endOfStream = 4;
    return end > tail.size() || !(byte(page + 5) & endOfStream);
}

// One line when decoding gave fewer frames than the file holds.
void reportCut(const char* path, SNDFILE* file, const SF_INFO& info, sf_count_t frames) {
    sf_count_t claimed = claimedFrames(file, info);
    if (claimed > frames)
        fprintf(stderr, "SOUND: %s: %lld of %lld frames read; the file is cut short\n", path, (long long)frames,
                (long long)claimed);
    else if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG && oggStreamBreaksOff(path))
        fprintf(stderr, "SOUND: %s: %lld frames read; the file is cut short\n", path, (long long)frames);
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
    std::vector<int16_t> decoded = readAll(file, info.channels, readsExactlyAsShorts(info.format));
    if (decoded.empty()) {
        fprintf(stderr, "SOUND: %s holds no sound\n", path);
        sf_close(file);
        return false;
    }
    if (decoded.size() < maxSamples) // one stopped there was not cut short
        reportCut(path, file, info, sf_count_t(decoded.size()) / info.channels);
    sf_close(file);
    channels = info.channels <= 2 ? info.channels : 1;
    samples = info.channels <= 2 ? std::move(decoded) : foldToMono(decoded, info.channels);
    sampleRate = info.samplerate;
    loadId = ++lastLoadId;
    return true;
}

double SoundSource::lengthSeconds() const {
    return (channels > 0 && sampleRate > 0) ? (double)samples.size() / channels / sampleRate : 0.0;
}
