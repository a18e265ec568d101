// Decoding sound files: good WAVE and Ogg Vorbis files load with their layout, bad ones leave an
// empty source.
#include "tests/sound/SoundCapture.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

std::string testPath(const std::string& name) { return soundTestDir() + "/" + name; }

// The temporary stream closes at the end of the statement, so the bytes are written out before a
// caller loads the file.
void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Stream buffer iterators copy raw bytes, where formatted reading would skip whitespace. A file
// that cannot be opened gives an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A layout to write and read back. `name` is also the file name, and `lossless` chooses between
// comparing sample by sample and comparing only the peak.
struct GoodFile {
    const char* name;
    int format;
    int channels;
    int sampleRate;
    bool lossless;
};

class SoundSourceGoodFile : public testing::TestWithParam<GoodFile> {};

TEST_P(SoundSourceGoodFile, LoadsLayoutAndSamples) {
    const GoodFile& f = GetParam();
    SoundSource written = tone(0.25, 0.5, f.channels, f.sampleRate);
    std::string path = testPath(f.name);
    ASSERT_TRUE(writeSound(path, written, f.format));

    SoundSource loaded;
    loaded.looping = true;
    loaded.volume = 0.7f;
    testing::internal::CaptureStderr();
    bool ok = loaded.load(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // a whole file loads without a word
    ASSERT_TRUE(ok);
    EXPECT_EQ(loaded.channels, f.channels);
    EXPECT_EQ(loaded.sampleRate, f.sampleRate);
    EXPECT_NEAR(loaded.lengthSeconds(), 0.25, 0.001);
    // Loading keeps the caller's settings.
    EXPECT_TRUE(loaded.looping);
    EXPECT_FLOAT_EQ(loaded.volume, 0.7f);
    if (f.lossless) {
        ASSERT_EQ(loaded.samples.size(), written.samples.size());
        for (size_t i = 0; i < written.samples.size(); i++)
            ASSERT_NEAR(loaded.samples[i], written.samples[i], 1) << "sample " << i;
    } else {
        // Vorbis is lossy: the tone keeps its level (peak 0.5 of full scale).
        int16_t peak = 0;
        for (int16_t s : loaded.samples)
            peak = std::max<int16_t>(peak, int16_t(std::abs(s)));
        EXPECT_NEAR(peak / 32767.0, 0.5, 0.05);
    }
}

// The rates and channel counts differ between cases so that a loader assuming one fixed layout
// fails. No name generator is given, so the cases are numbered in this order.
INSTANTIATE_TEST_SUITE_P(Formats, SoundSourceGoodFile,
                         testing::Values(GoodFile{"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, true},
                                         GoodFile{"stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, true},
                                         GoodFile{"stereoFloat.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, true},
                                         GoodFile{"mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, false},
                                         GoodFile{"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, false}));

TEST(SoundSource, FoldsManyChannelsToMono) {
    SoundSource written;
    written.channels = 4;
    written.sampleRate = 8000;
    // Two interleaved frames of four channels. The first averages to (1000 + 2000 + 3000 + 4000) /
    // 4 = 2500, a value none of its channels holds, so picking one channel instead of averaging
    // would show.
    written.samples = {1000, 2000, 3000, 4000, -400, -400, -400, -400};
    std::string path = testPath("quad.wav");
    ASSERT_TRUE(writeSound(path, written, SF_FORMAT_WAV | SF_FORMAT_PCM_16));

    SoundSource loaded;
    ASSERT_TRUE(loaded.load(path.c_str()));
    EXPECT_EQ(loaded.channels, 1);
    ASSERT_EQ(loaded.samples.size(), 2u);
    EXPECT_NEAR(loaded.samples[0], 2500, 1);
    EXPECT_NEAR(loaded.samples[1], -400, 1);
}

// Writes the file with libsndfile directly, because writeSound() starts from 16-bit samples and
// those cannot hold a value beyond full scale such as 1.5.
TEST(SoundSource, FloatOvershootClipsToFullScale) {
    SF_INFO info = {};
    info.channels = 1;
    info.samplerate = 8000;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::string path = testPath("overshoot.wav");
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    float samples[] = {1.5f, -1.5f, 0.5f};
    sf_command(out, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    sf_writef_float(out, samples, 3);
    sf_close(out);

    SoundSource loaded;
    ASSERT_TRUE(loaded.load(path.c_str()));
    ASSERT_EQ(loaded.samples.size(), 3u);
    // The limits differ by one because int16_t runs from -32768 to 32767; a conversion without
    // clipping could wrap to the opposite sign.
    EXPECT_EQ(loaded.samples[0], 32767);
    EXPECT_EQ(loaded.samples[1], -32768);
    // Half of full scale is 16383.5 or 16384 depending on whether the scale is 32767 or 32768; the
    // tolerance admits both.
    EXPECT_NEAR(loaded.samples[2], 16384, 1);
}

// Integer samples of 16 bits or fewer reach the engine as they stand in the file. Read as floats
// (divided by 32768) and scaled back by 32767, every sample above half scale lost a step.
struct ExactFile {
    const char* name;
    int format;
    int channels;
    std::vector<int16_t> samples; // as written, and as they must load
};

void PrintTo(const ExactFile& f, std::ostream* out) { *out << f.name; }

// Every 8-bit value, 0 to 255, as libsndfile hands it over: shifted up to 16 bits around 128.
std::vector<int16_t> everyByte() {
    std::vector<int16_t> samples;
    for (int v = 0; v < 256; v++)
        samples.push_back(int16_t((v - 128) * 256));
    return samples;
}

const std::vector<int16_t> edgeValues = {32767, -32768, 16385, -16385, 1, -1, 0, 32766, 16384, -16384};

class SoundSourceExactFile : public testing::TestWithParam<ExactFile> {};

TEST_P(SoundSourceExactFile, LoadsEverySampleUnchanged) {
    const ExactFile& f = GetParam();
    std::string path = testPath(f.name);
    SF_INFO info = {};
    info.channels = f.channels;
    info.samplerate = 8000;
    info.format = f.format;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    sf_count_t frames = sf_count_t(f.samples.size()) / f.channels;
    EXPECT_EQ(sf_writef_short(out, f.samples.data(), frames), frames);
    sf_close(out);
    if ((f.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8) {
        // The file's last bytes are its samples: 0 to 255, each once.
        std::string bytes = readBytes(path);
        std::string values;
        for (int v = 0; v < 256; v++)
            values.push_back(char(v));
        ASSERT_EQ(bytes.substr(bytes.size() - 256), values);
    }

    SoundSource loaded;
    ASSERT_TRUE(loaded.load(path.c_str()));
    EXPECT_EQ(loaded.channels, f.channels);
    EXPECT_EQ(loaded.samples, f.samples);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SoundSourceExactFile,
    testing::Values(ExactFile{"edges16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, edgeValues},
                    ExactFile{"edgesStereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, edgeValues},
                    ExactFile{"edges16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, edgeValues},
                    ExactFile{"edges16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, edgeValues},
                    ExactFile{"everyByte.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, everyByte()},
                    ExactFile{"everyByte.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, everyByte()}));

// Damaged files: what stands in the file, given the bytes of a good file of that kind.
struct BadFile {
    // Also the file name; its extension decides whether `damage` is given a good Ogg or a good
    // WAVE file.
    const char* name;
    std::string (*damage)(const std::string& good);
};

// Named by file, so that each case keeps its test name from run to run (not the pointers' bytes).
void PrintTo(const BadFile& f, std::ostream* out) { *out << f.name; }

class SoundSourceBadFile : public testing::TestWithParam<BadFile> {};

// Writes a good file of the same kind, passes its bytes through the case's damage function, and
// loads the outcome into a source that already holds a tone. The load must fail and also clear the
// old samples, channel count and length.
TEST_P(SoundSourceBadFile, LeavesAnEmptySource) {
    const BadFile& f = GetParam();
    std::string path = testPath(f.name);
    bool ogg = std::string(f.name).ends_with(".ogg");
    std::string goodPath = testPath(ogg ? "good.ogg" : "good.wav");
    ASSERT_TRUE(writeSound(goodPath, tone(0.5, 0.5, 2),
                           ogg ? SF_FORMAT_OGG | SF_FORMAT_VORBIS : SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    writeBytes(path, f.damage(readBytes(goodPath)));

    SoundSource source = tone(0.1, 0.5); // a previous sound must go too
    EXPECT_FALSE(source.load(path.c_str()));
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.channels, 0);
    EXPECT_EQ(source.lengthSeconds(), 0.0);
}

// The cuts follow the plain 44-byte WAVE header: 30 bytes end inside the format chunk, 44 keep the
// header but no samples, and bytes 24 to 27 are the sample rate, zeroed with the rest left in
// place. garbage.ogg keeps the page marker and the file's length but nothing else, and the 60
// bytes of cutHeader.ogg cannot hold the three header packets Vorbis needs before any audio.
INSTANTIATE_TEST_SUITE_P(
    Damage, SoundSourceBadFile,
    testing::Values(BadFile{"empty.ogg", [](const std::string&) { return std::string(); }},
                    BadFile{"text.wav", [](const std::string&) { return std::string("not a sound file\n"); }},
                    BadFile{"headerOnly.wav", [](const std::string& g) { return g.substr(0, 30); }},
                    BadFile{"noSamples.wav", [](const std::string& g) { return g.substr(0, 44); }},
                    BadFile{"zeroRate.wav",
                            [](const std::string& g) { return g.substr(0, 24) + std::string(4, '\0') + g.substr(28); }},
                    BadFile{"garbage.ogg",
                            [](const std::string& g) { return "OggS" + std::string(g.size() - 4, '\x5a'); }},
                    BadFile{"cutHeader.ogg", [](const std::string& g) { return g.substr(0, 60); }}));

TEST(SoundSource, MissingFileOrNullPathLeavesAnEmptySource) {
    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // not compile.
    for (const char* path : {"data/Cendrak/no-such-sound.ogg", "", static_cast<const char*>(nullptr)}) {
        // Starts from a filled source, so that a load which returns early without clearing it is
        // caught.
        SoundSource source = tone(0.1, 0.5);
        EXPECT_FALSE(source.load(path));
        EXPECT_TRUE(source.empty());
        EXPECT_EQ(source.lengthSeconds(), 0.0);
    }
}

// A file cut short inside its samples keeps what decoded (or nothing), never more than was there.
TEST(SoundSource, TruncatedSamplesKeepWhatDecoded) {
    for (bool ogg : {false, true}) {
        std::string good = testPath(ogg ? "long.ogg" : "long.wav");
        ASSERT_TRUE(writeSound(good, tone(1.0, 0.5, 2),
                               ogg ? SF_FORMAT_OGG | SF_FORMAT_VORBIS : SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        std::string bytes = readBytes(good);
        std::string cut = testPath(ogg ? "cut.ogg" : "cut.wav");
        // For the WAVE file, 176400 sample bytes and a 44-byte header are halved to 88222 bytes,
        // which leaves 22044 whole frames, just under 0.5 s.
        writeBytes(cut, bytes.substr(0, bytes.size() / 2));

        SoundSource source;
        bool loaded = source.load(cut.c_str());
        // Success has to mean that there are samples, whichever way the decoder takes the cut.
        EXPECT_EQ(loaded, !source.empty());
        // The full tone lasts 1 s, so a loader that takes its length from the header instead of
        // from what it decoded fails here.
        EXPECT_LT(source.lengthSeconds(), 0.9) << (ogg ? "ogg" : "wav");
        // Ogg gets no lower bound, since decoding nothing from the cut file is accepted too.
        if (!ogg) {
            EXPECT_GT(source.lengthSeconds(), 0.3);
        }
    }
}

// A file that breaks off inside its samples loads what it holds, says so in one line naming the file
// and the frames it gave, and plays what it has.
struct CutFile {
    const char* name;
    int format;
    bool knowsItsLength; // the header gives the frames written; an Ogg stream has no such count
    double seconds;      // written: Vorbis fills pages of over a second of a steady tone
};

void PrintTo(const CutFile& f, std::ostream* out) { *out << f.name; }

class SoundSourceCutFile : public testing::TestWithParam<CutFile> {};

TEST_P(SoundSourceCutFile, SaysSoOnceAndPlaysWhatItHas) {
    const CutFile& f = GetParam();
    std::string whole = testPath(std::string("whole-") + f.name);
    const int frames = int(f.seconds * 44100);
    ASSERT_TRUE(writeSound(whole, tone(f.seconds, 0.5, 2), f.format));
    std::string bytes = readBytes(whole);
    std::string path = testPath(f.name);
    writeBytes(path, bytes.substr(0, bytes.size() / 2));

    SoundSource source;
    testing::internal::CaptureStderr();
    bool loaded = source.load(path.c_str());
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_GT(source.lengthSeconds(), 0.2 * f.seconds);
    EXPECT_LT(source.lengthSeconds(), 0.8 * f.seconds);
    long long got = (long long)(source.samples.size() / 2);
    std::string expected = "SOUND: " + path + ": " + std::to_string(got) +
                           (f.knowsItsLength ? " of " + std::to_string(frames) : std::string()) +
                           " frames read; the file is cut short\n";
    EXPECT_EQ(said, expected);

    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        EXPECT_NE(e.play(source), 0u);
        listen(e, source.lengthSeconds() + 0.3);
    });
    EXPECT_NEAR(c.soundingSeconds(), source.lengthSeconds(), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundSourceCutFile,
                         testing::Values(CutFile{"cut16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true, 2.0},
                                         CutFile{"cutFloat.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true, 2.0},
                                         CutFile{"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true, 2.0},
                                         CutFile{"cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, 6.0}));

// Whole files whose ends look odd: nothing is missing, so nothing is said.
TEST(SoundSource, WholeFilesWithOddEndsLoadQuietly) {
    struct Case {
        const char* name;
        int format;
        std::string (*change)(const std::string& good);
    };
    const Case cases[] = {
        // Bytes after the stream's last page, as some taggers leave.
        {"junkAfter.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS,
         [](const std::string& g) { return g + std::string(300, '\0'); }},
        // A data chunk of unknown length, as a writer that cannot seek back leaves it.
        {"streamed.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         [](const std::string& g) { return g.substr(0, 40) + std::string(4, '\xff') + g.substr(44); }},
    };
    for (const Case& c : cases) {
        std::string good = testPath(std::string("good-") + c.name);
        ASSERT_TRUE(writeSound(good, tone(0.5, 0.5, 2), c.format));
        std::string path = testPath(c.name);
        writeBytes(path, c.change(readBytes(good)));

        SoundSource source;
        testing::internal::CaptureStderr();
        bool loaded = source.load(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_TRUE(loaded) << c.name;
        EXPECT_NEAR(source.lengthSeconds(), 0.5, 0.001) << c.name;
    }
}

} // namespace
