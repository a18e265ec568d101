// The generated sounds: format, length and level, seamless loops, clean starts and ends, and
// male screams pitched below female ones.
#include "tests/assetgen/DataFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A fully decoded sound. info has to come from a successful sf_open before the methods are used,
// because both rely on its channel count and a count of 0 would divide by zero in frames().
struct Decoded {
    SF_INFO info{};
    std::vector<float> samples; // interleaved
    // In a stereo file, frame 5 of channel 1 is samples[5 * 2 + 1], which is entry 11.
    float channelSample(size_t frame, int channel) const { return samples[frame * info.channels + channel]; }
    size_t frames() const { return samples.size() / size_t(info.channels); }
};

// Succeeds only when the file yields as many frames as its header announced, so a stream that
// breaks off early counts as a failure too.
bool decode(const std::string& path, Decoded& out) {
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &out.info);
    if (!f)
        return false;
    out.samples.resize(size_t(out.info.frames) * out.info.channels);
    sf_count_t got = sf_readf_float(f, out.samples.data(), out.info.frames);
    sf_close(f);
    out.samples.resize(size_t(got) * out.info.channels);
    return got == out.info.frames;
}

// Root mean square of one channel over count frames. count must be above 0 and from + count may
// not pass frames().
double rms(const Decoded& d, int channel, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i)
        sum += double(d.channelSample(i, channel)) * d.channelSample(i, channel);
    return std::sqrt(sum / count);
}

// Fundamental of the loudest part, from the autocorrelation peak between 100 and 800 Hz.
double pitchOf(const Decoded& d) {
    const size_t window = 4096;
    size_t best = 0;
    double loudest = 0;
    // Windows advance by 2048 frames, so they overlap by half and a loud burst on the edge of one
    // falls nearer the middle of the next.
    for (size_t at = 0; at + window < d.frames(); at += window / 2) {
        double r = rms(d, 0, at, window);
        if (r > loudest) {
            loudest = r;
            best = at;
        }
    }
    // Integer division gives lags 55 to 441: a pitch of 800 Hz repeats about every 55 samples at
    // 44.1 kHz, one of 100 Hz every 441.
    const int minLag = 44100 / 800, maxLag = 44100 / 100;
    std::vector<double> corr(maxLag + 1, 0);
    for (int lag = minLag; lag <= maxLag; ++lag)
        for (size_t i = best; i + lag < best + window; ++i)
            corr[lag] += double(d.channelSample(i, 0)) * d.channelSample(i + lag, 0);
    // The lags below minLag hold 0 and stay out of the search. A peak at lag 147 gives 44100 / 147
    // = 300 Hz.
    int peakLag = int(std::max_element(corr.begin() + minLag, corr.end()) - corr.begin());
    return 44100.0 / peakLag;
}

} // namespace

TEST(SoundFiles, OpenAt44kHzWithTheirLengthAndHeadroom) {
    const float limit = std::pow(10.0f, -1.0f / 20); // -1 dBFS
    for (const SoundSpec& expected : soundSpecs) {
        SCOPED_TRACE(expected.file);
        Decoded d;
        ASSERT_TRUE(decode(dataDir + expected.file, d));
        EXPECT_EQ(d.info.samplerate, 44100);
        bool wave = std::strstr(expected.file, ".wav") != nullptr;
        EXPECT_EQ(d.info.format & SF_FORMAT_TYPEMASK, wave ? SF_FORMAT_WAV : SF_FORMAT_OGG);
        if (!wave) {
            EXPECT_EQ(d.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_VORBIS);
        }
        double seconds = double(d.frames()) / d.info.samplerate;
        EXPECT_GE(seconds, expected.minSeconds);
        EXPECT_LE(seconds, expected.maxSeconds);
        float top = 0;
        for (float s : d.samples)
            top = std::max(top, std::fabs(s));
        EXPECT_LE(top, limit);
        EXPECT_GT(top, 0.1f) << "nearly silent";
    }
}

// At the seam, the last samples must run on into the first ones: no step larger than the signal
// makes between neighbouring samples, and no change of level.
TEST(SoundFiles, LoopsJoinWithoutAClick) {
    for (const SoundSpec& expected : soundSpecs) {
        if (!expected.loop)
            continue;
        SCOPED_TRACE(expected.file);
        Decoded d;
        ASSERT_TRUE(decode(dataDir + expected.file, d));
        size_t n = d.frames();
        for (int c = 0; c < d.info.channels; ++c) {
            double steps = 0;
            for (size_t i = 1; i < n; ++i) {
                double step = d.channelSample(i, c) - d.channelSample(i - 1, c);
                steps += step * step;
            }
            double typicalStep = std::sqrt(steps / (n - 1));
            double seam = std::fabs(d.channelSample(0, c) - d.channelSample(n - 1, c));
            // The seam may be four times the RMS step plus a small floor for very smooth signals:
            // with a typical step of 0.01 the limit is 0.045.
            EXPECT_LT(seam, 4 * typicalStep + 0.005) << "channel " << c;
            const size_t window = 4410; // 100 ms
            double end = rms(d, c, n - window, window), start = rms(d, c, 0, window);
            // 4 dB either way lets the level ratio lie between about 0.63 and 1.58. Silence in one
            // of the windows makes the logarithm infinite and fails the check.
            EXPECT_LT(std::fabs(20 * std::log10(end / start)), 4.0) << "level jump at the seam, channel " << c;
        }
    }
}

TEST(SoundFiles, OneShotsStartAndEndQuietly) {
    for (const SoundSpec& expected : soundSpecs) {
        if (expected.loop)
            continue;
        SCOPED_TRACE(expected.file);
        Decoded d;
        ASSERT_TRUE(decode(dataDir + expected.file, d));
        for (int c = 0; c < d.info.channels; ++c) {
            EXPECT_LT(std::fabs(d.channelSample(0, c)), 0.05f);
            // 441 frames are the last 10 ms.
            EXPECT_LT(rms(d, c, d.frames() - 441, 441), 0.01) << "cut off at the end";
        }
    }
}

TEST(SoundFiles, ScreamsArePitchedByVoice) {
    for (int i = 1; i <= 4; ++i) {
        Decoded male, female;
        ASSERT_TRUE(decode(dataDir + "maleScream" + std::to_string(i) + ".ogg", male));
        ASSERT_TRUE(decode(dataDir + "femaleScream" + std::to_string(i) + ".ogg", female));
        double m = pitchOf(male), f = pitchOf(female);
        // Each voice is checked against its own band, and both bands lie within the 100 to 800 Hz
        // that pitchOf() searches.
        EXPECT_GT(m, 130) << i;
        EXPECT_LT(m, 320) << i;
        EXPECT_GT(f, 280) << i;
        EXPECT_LT(f, 700) << i;
    }
}
