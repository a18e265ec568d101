// The master volume and mute, heard through the loopback device: they scale or silence the whole
// mix while every voice goes on playing, and neither they nor the game's pause undo one another.
#include "tests/sound/SoundCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double sineRms = 0.70710678;
constexpr double silent = 1e-4;
// OpenAL Soft fades a change of the listener gain in over about 50 ms (no click); levels are read past it.
constexpr double settle = 0.06;

TEST(MasterVolume, MuteSilencesTheMixWhileVoicesRunOnAndUnmuteBringsThemBack) {
    // A one-second tone muted from 0.2 s to 0.6 s: heard again at once, and only until its end at 1 s.
    SoundSource source = tone(1.0, 0.5, 2);
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        SoundHandle handle = e.play(source);
        EXPECT_NE(handle, 0u);
        listen(e, 0.2);
        e.setMuted(true);
        EXPECT_TRUE(e.isMuted());
        listen(e, 0.4);
        EXPECT_TRUE(e.isValidVoiceHandle(handle)) << "muting must not end the voice";
        e.setMuted(false);
        listen(e, 0.6);
    });
    ASSERT_GT(c.seconds(), 1.1);
    EXPECT_NEAR(c.rms(0.1, 0.2), 0.5 * sineRms, 0.01);
    EXPECT_LT(c.rms(0.2 + settle, 0.6), silent);
    EXPECT_NEAR(c.rms(0.6 + settle, 0.95), 0.5 * sineRms, 0.01);
    EXPECT_LT(c.rms(1.0 + settle, 1.2), silent) << "the voice kept its place while muted";
}

TEST(MasterVolume, HalfVolumeHalvesTheAmplitudeOfVoicesPlayingAndPlayedLater) {
    SoundSource early = tone(1.0, 0.4, 2, 44100, 440.0);
    SoundSource late = tone(0.3, 0.4, 2, 44100, 660.0);
    SoundEngine engine;
    double before = 0, playing = 0, later = 0;
    Captured c = capture(engine, [&](SoundEngine& e) {
        e.play(early);
        listen(e, 0.2);
        e.setMasterVolume(0.5f);
        EXPECT_FLOAT_EQ(e.getMasterVolume(), 0.5f);
        listen(e, 0.9);
        e.play(late);
        listen(e, 0.3);
    });
    before = c.rms(0.05, 0.2);
    playing = c.rms(0.2 + settle, 0.9);
    later = c.rms(1.1 + settle, 1.4);
    EXPECT_NEAR(before, 0.4 * sineRms, 0.01);
    EXPECT_NEAR(20 * std::log10(playing / before), -6.02, 0.2);
    EXPECT_NEAR(later, 0.5 * 0.4 * sineRms, 0.01);
}

TEST(MasterVolume, UnmuteRestoresTheMasterVolumeNotFullVolume) {
    SoundSource source = tone(1.0, 0.4, 2);
    SoundEngine engine;
    Captured c = capture(engine, [&](SoundEngine& e) {
        e.setMasterVolume(0.5f);
        e.play(source);
        e.setMuted(true);
        listen(e, 0.3);
        e.setMuted(false);
        listen(e, 0.4);
    });
    EXPECT_LT(c.rms(settle, 0.3), silent);
    EXPECT_NEAR(c.rms(0.3 + settle, 0.7), 0.5 * 0.4 * sineRms, 0.01);
}

// The game's pause (suspend) and mute in every order: sound only once neither holds.
struct Step {
    enum What { Mute, Unmute, Suspend, Resume } what;
    bool heard; // after this step
};

TEST(MasterVolume, PauseAndMuteNeverUndoEachOther) {
    const std::vector<Step> orders[] = {
        {{Step::Mute, false}, {Step::Suspend, false}, {Step::Resume, false}, {Step::Unmute, true}},
        {{Step::Suspend, false}, {Step::Mute, false}, {Step::Unmute, false}, {Step::Resume, true}},
        {{Step::Mute, false}, {Step::Suspend, false}, {Step::Unmute, false}, {Step::Resume, true}},
        {{Step::Suspend, false}, {Step::Mute, false}, {Step::Resume, false}, {Step::Unmute, true}},
    };
    for (size_t order = 0; order < std::size(orders); order++) {
        SoundSource source = tone(3.0, 0.4, 2);
        source.setLooping(true);
        SoundEngine engine;
        std::vector<double> levels;
        capture(engine, [&](SoundEngine& e) {
            e.play(source);
            for (const Step& step : orders[order]) {
                if (step.what == Step::Mute || step.what == Step::Unmute)
                    e.setMuted(step.what == Step::Mute);
                else
                    e.suspend(step.what == Step::Suspend);
                Captured heard;
                record(e, int(settle * captureRate), heard);
                heard.frames.clear();
                record(e, captureRate / 10, heard);
                levels.push_back(heard.rms(0, heard.seconds()));
            }
        });
        ASSERT_EQ(levels.size(), orders[order].size()) << order;
        for (size_t i = 0; i < levels.size(); i++) {
            if (orders[order][i].heard)
                EXPECT_NEAR(levels[i], 0.4 * sineRms, 0.01) << "order " << order << ", step " << i;
            else
                EXPECT_LT(levels[i], silent) << "order " << order << ", step " << i;
        }
    }
}

TEST(MasterVolume, OutOfRangeValuesAreClampedAndNaNIsRefused) {
    struct Case {
        float set, expected;
    };
    const Case cases[] = {{0.3f, 0.3f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {std::nanf(""), 0.0f}, {INFINITY, 1.0f}};
    SoundEngine engine; // never initialised: the value is kept for when it is
    for (const Case& c : cases) {
        engine.setMasterVolume(c.set);
        EXPECT_FLOAT_EQ(engine.getMasterVolume(), c.expected) << c.set;
    }
}

TEST(MasterVolume, VolumeAndMuteSetBeforeInitApplyOnceItRuns) {
    SoundSource source = tone(0.5, 0.4, 2);
    SoundEngine engine;
    engine.setMasterVolume(0.5f);
    engine.setMuted(true);
    Captured muted = capture(engine, [&](SoundEngine& e) {
        e.play(source);
        listen(e, 0.3);
    });
    EXPECT_LT(muted.rms(0, 0.3), silent);
    engine.setMuted(false);
    Captured half = capture(engine, [&](SoundEngine& e) {
        e.play(source);
        listen(e, 0.3);
    });
    EXPECT_NEAR(half.rms(0.05, 0.3), 0.5 * 0.4 * sineRms, 0.01);
}

} // namespace
