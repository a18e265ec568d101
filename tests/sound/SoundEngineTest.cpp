// The engine heard through OpenAL Soft's loopback device: what plays, how loud, for how long, and
// that stale handles and missing devices do nothing.
#include "tests/sound/SoundCapture.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// Stereo sources reach the stereo output unchanged, so a captured sine keeps its level.
constexpr double sineRms = 0.70710678;

// Every call on these handles must do nothing: 0, a plausible first handle, other generations, junk.
const SoundHandle someHandles[] = {0u, 1u, (1u << SoundEngine::indexBits) | 1u, 0x81u, 0xffffffffu};

void expectHarmless(SoundEngine& engine) {
    SoundSource source = tone(0.1, 0.5);
    EXPECT_EQ(engine.play(source), 0u);
    EXPECT_EQ(engine.play(source, 2.0f, 0.5f, true, 3), 0u);
    for (SoundHandle h : someHandles) {
        engine.setVolume(h, 2.0f);
        engine.setPause(h, true);
        engine.seek(h, 1.0);
        EXPECT_EQ(engine.getVolume(h), 0.0f);
        EXPECT_FALSE(engine.getPause(h));
        EXPECT_FALSE(engine.isValidVoiceHandle(h));
        engine.stop(h);
    }
    engine.deinit();
}

TEST(SoundEngine, NeverInitialisedAcceptsEveryCall) {
    SoundEngine engine;
    expectHarmless(engine);
}

TEST(SoundEngine, NoOutputDeviceStaysSilentAndAcceptsEveryCall) {
    soundTestDir(); // the system output of these tests cannot open
    SoundEngine engine;
    EXPECT_NE(engine.init(SoundEngine::CLIP_ROUNDOFF, SoundEngine::AUTOMATIC, 0, 0, 2), 0);
    expectHarmless(engine);
    // Once there is a device, the same engine plays again.
    SoundSource source = tone(0.2, 0.5);
    Captured c = capture(engine, [&](SoundEngine& e) {
        e.play(source);
        listen(e, 0.3);
    });
    EXPECT_NEAR(c.soundingSeconds(), 0.2, 0.05);
}

TEST(SoundEngine, LoopingVoiceSoundsUntilStopped) {
    // An Ogg Vorbis loop of 0.1 s, heard for about 0.6 s, then 0.3 s of silence.
    std::string path = soundTestDir() + "/loop.ogg";
    ASSERT_TRUE(writeSound(path, tone(0.1, 0.5, 1, 44100, 500.0), SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    SoundSource loop;
    ASSERT_TRUE(loop.load(path.c_str()));
    loop.setLooping(true);
    SoundEngine engine;
    SoundHandle handle = 0;
    Captured c = capture(engine, [&](SoundEngine& e) {
        handle = e.play(loop);
        EXPECT_NE(handle, 0u);
        listen(e, 0.6);
        EXPECT_TRUE(e.isValidVoiceHandle(handle));
        e.stop(handle);
        EXPECT_FALSE(e.isValidVoiceHandle(handle));
        listen(e, 0.3);
    });
    ASSERT_GT(c.seconds(), 0.8);
    EXPECT_NEAR(c.soundingSeconds(), 0.6, 0.12);
    EXPECT_LT(c.rms(c.seconds() - 0.2, c.seconds()), 0.001);
}

// Voices of one loaded sound play one OpenAL buffer; a reload, or a source destroyed and loaded
// again, must never hear the samples of before.
TEST(SoundEngine, LoadedSoundSharesOneBufferAndAReloadPlaysTheNewSamples) {
    std::string shortPath = soundTestDir() + "/short.wav", longPath = soundTestDir() + "/long.wav";
    ASSERT_TRUE(writeSound(shortPath, tone(0.1, 0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(writeSound(longPath, tone(0.4, 0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        auto sound = std::make_unique<SoundSource>();
        ASSERT_TRUE(sound->load(shortPath.c_str()));
        SoundHandle first = e.play(*sound), second = e.play(*sound);
        ASSERT_NE(first, 0u);
        ASSERT_NE(second, 0u);
        EXPECT_EQ(e.voices[(first & SoundEngine::indexMask) - 1].buffer,
                  e.voices[(second & SoundEngine::indexMask) - 1].buffer);
        listen(e, 0.3); // both end: 0.1 s of sound
        ASSERT_TRUE(sound->load(longPath.c_str()));
        e.play(*sound);
        listen(e, 0.6); // 0.4 s more
        sound.reset();
        sound = std::make_unique<SoundSource>();
        ASSERT_TRUE(sound->load(shortPath.c_str()));
        e.play(*sound);
        listen(e, 0.3); // 0.1 s more
    });
    EXPECT_NEAR(c.soundingSeconds(), 0.6, 0.08);
}

TEST(SoundEngine, OneShotVoiceEndsAndItsHandleGoesStale) {
    SoundSource shot = tone(0.15, 0.5);
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        SoundHandle handle = e.play(shot);
        EXPECT_TRUE(e.isValidVoiceHandle(handle));
        listen(e, 0.5);
        EXPECT_FALSE(e.isValidVoiceHandle(handle));
        EXPECT_EQ(e.getVolume(handle), 0.0f);
    });
    EXPECT_NEAR(c.soundingSeconds(), 0.15, 0.05);
}

// Loudness of a steady tone at a given volume, relative to volume 1.
struct VolumeCase {
    const char* name;
    float sourceVolume;
    float playVolume;  // negative: the source's own
    float volumeAfter; // set once playing; negative: not set
    double expectedGain;
};

void PrintTo(const VolumeCase& c, std::ostream* out) { *out << c.name; }

class SoundEngineVolume : public testing::TestWithParam<VolumeCase> {};

TEST_P(SoundEngineVolume, ScalesTheCapturedLevel) {
    const VolumeCase& v = GetParam();
    SoundSource source = tone(0.3, 0.2, 2);
    source.setVolume(v.sourceVolume);
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        SoundHandle handle = e.play(source, v.playVolume);
        if (v.volumeAfter >= 0.0f)
            e.setVolume(handle, v.volumeAfter);
        EXPECT_FLOAT_EQ(e.getVolume(handle), float(v.expectedGain));
        listen(e, 0.45);
    });
    EXPECT_NEAR(c.soundingLevel() / (0.2 * sineRms), v.expectedGain, 0.08 * v.expectedGain);
}

INSTANTIATE_TEST_SUITE_P(Volumes, SoundEngineVolume,
                         testing::Values(VolumeCase{"one", 1.0f, 1.0f, -1.0f, 1.0},
                                         VolumeCase{"half", 1.0f, 0.5f, -1.0f, 0.5},
                                         VolumeCase{"double", 1.0f, 2.0f, -1.0f, 2.0},
                                         VolumeCase{"sourceOwn", 0.5f, -1.0f, -1.0f, 0.5},
                                         VolumeCase{"sourceOwnAnyNegative", 0.8f, -0.5f, -1.0f, 0.8},
                                         VolumeCase{"raisedWhilePlaying", 1.0f, -1.0f, 1.5f, 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundEngine, LoudMixIsLimitedToFullScale) {
    SoundSource loud = tone(0.3, 0.9, 2);
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        e.play(loud, 2.0f);
        e.play(loud, 2.0f);
        listen(e, 0.4);
    });
    EXPECT_GT(c.peak(), 0.5);
    // Full scale, give or take the float rounding of OpenAL Soft's limiter (a few parts in 10^7).
    EXPECT_LE(c.peak(), 1.0 + 1e-6);
}

// How long a one-second tone sounds after a seek.
struct SeekCase {
    const char* name;
    double seconds;
    bool whilePaused; // played paused, sought, then resumed
    double expectedSounding;
};

void PrintTo(const SeekCase& c, std::ostream* out) { *out << c.name; }

class SoundEngineSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(SoundEngineSeek, SkipsTheStart) {
    const SeekCase& s = GetParam();
    SoundSource source = tone(1.0, 0.3);
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        SoundHandle handle = e.play(source, -1.0f, 0.0f, s.whilePaused);
        e.seek(handle, s.seconds);
        if (s.whilePaused) {
            listen(e, 0.2);
            e.setPause(handle, false);
        }
        listen(e, 1.2);
        EXPECT_FALSE(e.isValidVoiceHandle(handle));
    });
    EXPECT_NEAR(c.soundingSeconds(), s.expectedSounding, 0.06);
}

INSTANTIATE_TEST_SUITE_P(Offsets, SoundEngineSeek,
                         testing::Values(SeekCase{"none", 0.0, false, 1.0}, SeekCase{"half", 0.5, false, 0.5},
                                         SeekCase{"whilePaused", 0.7, true, 0.3},
                                         SeekCase{"pastTheEnd", 2.0, false, 0.0},
                                         SeekCase{"negativeIgnored", -1.0, false, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundEngine, PausedVoiceIsSilentUntilResumed) {
    SoundSource loop = tone(0.1, 0.3);
    loop.setLooping(true);
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        SoundHandle handle = e.play(loop, -1.0f, 0.0f, true);
        EXPECT_TRUE(e.getPause(handle));
        listen(e, 0.3);
        e.setPause(handle, false);
        EXPECT_FALSE(e.getPause(handle));
        listen(e, 0.3);
        e.setPause(handle, true);
        listen(e, 0.3);
        e.setPause(handle, false);
        e.setPause(handle, false); // resuming a playing voice must not restart it
        listen(e, 0.3);
        EXPECT_TRUE(e.isValidVoiceHandle(handle));
    });
    EXPECT_NEAR(c.soundingSeconds(), 0.6, 0.1);
    EXPECT_LT(c.rms(0.0, 0.25), 0.001);
}

// While the engine is suspended nothing sounds, not even a voice played or resumed meanwhile; after,
// those and the voices that were playing go on, and one paused before stays paused.
TEST(SoundEngine, SuspendedEngineStartsNothingUntilResumed) {
    // Whole cycles in 0.1 s, at frequencies far enough apart that their levels add as powers.
    SoundSource loops[4] = {tone(0.1, 0.2, 2, 44100, 440.0), tone(0.1, 0.2, 2, 44100, 550.0),
                            tone(0.1, 0.2, 2, 44100, 660.0), tone(0.1, 0.2, 2, 44100, 880.0)};
    for (SoundSource& loop : loops)
        loop.setLooping(true);
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        SoundHandle playing = e.play(loops[0]);
        SoundHandle resumedMeanwhile = e.play(loops[1], -1.0f, 0.0f, true);
        SoundHandle keptPaused = e.play(loops[2], -1.0f, 0.0f, true);
        listen(e, 0.3);
        e.suspend(true);
        SoundHandle playedMeanwhile = e.play(loops[3]);
        e.setPause(resumedMeanwhile, false);
        EXPECT_FALSE(e.getPause(playedMeanwhile)) << "a voice's own pause is not the engine's";
        listen(e, 0.4);
        e.suspend(false);
        listen(e, 0.5);
        EXPECT_TRUE(e.getPause(keptPaused));
        EXPECT_FALSE(e.getPause(playing));
    });
    // The quiet run is the suspension.
    const auto [quietStart, quietLength] = c.longestQuiet(1e-4);
    EXPECT_NEAR(quietLength, 0.4, 0.15) << "silent while suspended";
    EXPECT_NEAR(c.rms(0.05, quietStart - 0.02), 0.2 * sineRms, 0.02) << "one loop before";
    // Three loops after: the playing one, the one played and the one resumed meanwhile.
    EXPECT_NEAR(c.rms(quietStart + quietLength + 0.02, c.seconds() - 0.05), std::sqrt(3.0) * 0.2 * sineRms, 0.02);
}

TEST(SoundEngine, StaleHandleLeavesTheVoiceThatReusedItsSlot) {
    SoundSource shot = tone(0.05, 0.3, 2);
    SoundSource loop = tone(0.1, 0.3, 2);
    loop.setLooping(true);
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        SoundHandle ended = e.play(shot);
        SoundHandle stopped = e.play(loop);
        e.stop(stopped);
        listen(e, 0.2);
        SoundHandle first = e.play(loop);
        SoundHandle second = e.play(loop);
        // Both freed voices are reused: same slots, newer generations.
        for (SoundHandle stale : {ended, stopped}) {
            EXPECT_NE(stale, first);
            EXPECT_NE(stale, second);
            EXPECT_FALSE(e.isValidVoiceHandle(stale));
            e.setVolume(stale, 0.0f);
            e.setPause(stale, true);
            e.seek(stale, 0.05);
            e.stop(stale);
        }
        EXPECT_TRUE(e.isValidVoiceHandle(first));
        EXPECT_TRUE(e.isValidVoiceHandle(second));
        EXPECT_FLOAT_EQ(e.getVolume(first), 1.0f);
        EXPECT_FALSE(e.getPause(second));
        listen(e, 0.4);
    });
    // Two loops still sound to the end, at twice the level of one.
    EXPECT_NEAR(c.rms(c.seconds() - 0.3, c.seconds() - 0.05), 2 * 0.3 * sineRms, 0.03);
}

TEST(SoundEngine, FullPoolGivesHarmlessHandles) {
    SoundSource loop = tone(0.1, 0.01);
    loop.setLooping(true);
    SoundEngine engine;
    capture(engine, [&](SoundEngine& e) {
        std::vector<SoundHandle> handles;
        for (int i = 0; i < SoundEngine::maxVoices; i++)
            handles.push_back(e.play(loop, -1.0f, 0.0f, true));
        for (SoundHandle h : handles)
            EXPECT_TRUE(e.isValidVoiceHandle(h));
        SoundHandle extra = e.play(loop);
        EXPECT_EQ(extra, 0u);
        e.setVolume(extra, 2.0f);
        EXPECT_EQ(e.getVolume(handles[0]), 1.0f);
        e.stop(handles[10]);
        SoundHandle again = e.play(loop, 0.5f);
        EXPECT_TRUE(e.isValidVoiceHandle(again));
        EXPECT_FALSE(e.isValidVoiceHandle(handles[10]));
        EXPECT_FLOAT_EQ(e.getVolume(again), 0.5f);
    });
}

TEST(SoundEngine, MissingFilePlaysSilence) {
    SoundSource missing;
    missing.setLooping(true);
    EXPECT_FALSE(missing.load((soundTestDir() + "/absent.ogg").c_str()));
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        SoundHandle handle = e.play(missing);
        e.setVolume(handle, 2.0f);
        e.setPause(handle, false);
        e.seek(handle, 1.0);
        EXPECT_FALSE(e.isValidVoiceHandle(handle));
        listen(e, 0.2);
    });
    ASSERT_GT(c.seconds(), 0.1);
    EXPECT_EQ(c.peak(), 0.0);
}

TEST(SoundEngine, VoiceOutlivesItsSourceAndHandlesOutliveTheEngine) {
    SoundEngine engine;
    SoundHandle handle = 0;
    Captured c = capture(engine, [&](SoundEngine& e) {
        {
            SoundSource loop = tone(0.1, 0.3);
            loop.setLooping(true);
            handle = e.play(loop);
        }
        listen(e, 0.3);
    });
    EXPECT_NEAR(c.soundingSeconds(), 0.3, 0.08);
    // After deinit and a new init, the old handle names nothing.
    capture(engine, [&](SoundEngine& e) {
        SoundSource loop = tone(0.1, 0.3);
        SoundHandle fresh = e.play(loop);
        EXPECT_NE(fresh, handle);
        EXPECT_FALSE(e.isValidVoiceHandle(handle));
        e.stop(handle);
        EXPECT_TRUE(e.isValidVoiceHandle(fresh));
    });
}

} // namespace
