// The game's sound decisions, read back from a real engine on OpenAL Soft's loopback device: which
// voices play or are paused and at what volume, and once what the mix holds.
#include "tests/game/InputHarness.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Builds a mono 440 Hz sine at 44100 samples a second; amplitude is a fraction of full scale, so
// 0.1 peaks near 3277.
SoundSource tone(double seconds, double amplitude, bool looping) {
    SoundSource s;
    s.channels = 1;
    s.sampleRate = 44100;
    s.looping = looping;
    for (size_t i = 0; i < size_t(seconds * 44100); i++)
        s.samples.push_back(
            int16_t(std::lrint(amplitude * 32767.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 44100))));
    return s;
}

// Appends the next `seconds` of the loopback device's stereo mix to `frames`.
void hear(SoundEngine& engine, double seconds, std::vector<float>& frames) {
    // A stereo frame is two floats, so render() is given half the vector's size: 0.01 s is 441
    // frames in 882 floats. The function returns void because ASSERT_TRUE needs that.
    std::vector<float> mix(size_t(std::lround(seconds * 44100)) * 2);
    ASSERT_TRUE(engine.output.render(mix.data(), int(mix.size() / 2)));
    frames.insert(frames.end(), mix.begin(), mix.end());
}

// Root mean square over [begin, end) seconds of an interleaved capture.
double rms(const std::vector<float>& frames, int channels, double begin, double end) {
    // The end is clamped to the capture, and a window that lies wholly beyond it gives 0 rather
    // than a division by zero. Samples of all channels go into one mean.
    const size_t first = size_t(begin * 44100) * channels,
                 last = std::min(frames.size(), size_t(end * 44100) * channels);
    double sum = 0.0;
    for (size_t i = first; i < last; i++)
        sum += double(frames[i]) * frames[i];
    return last > first ? std::sqrt(sum / double(last - first)) : 0.0;
}

} // namespace

// Gives the game a real engine whose loopback device only advances when a test renders from it.
// Without a render no sound time passes, so even a short scream stays a valid voice while ticks
// run, and the tests can read handles and volumes at leisure.
class SoundCueTest : public PlayerTest {
protected:
    SoundEngine engine;

    void SetUp() override {
        ASSERT_EQ(engine.init(SoundEngine::CLIP_ROUNDOFF, SoundEngine::LOOPBACK, 44100, 0, 2), 0);
        // Set before the base class prepares the game, so that the game already finds an engine
        // when it starts its sounds.
        soundEngine = &engine;
        PlayerTest::SetUp();
        // The data folder holds no sounds for the tests: give every source a tone, then start again.
        for (SoundSource* loop :
             {&game->fireSound, &game->crowdSound, &game->crowdSound2, &game->waterSound, &game->planeSound})
            *loop = tone(0.5, 0.1, true);
        // Three seconds long because the launch skips the first one, leaving two to be heard.
        game->rocketSound = tone(3.0, 0.1, false);
        game->axeSound = tone(0.3, 0.1, false);
        for (SoundSource& scream : game->screamSounds)
            scream = tone(0.5, 0.1, false);
        // The loops started during the base set-up had no samples; a new game starts them again
        // with the tones.
        game->reset();
    }
    void TearDown() override {
        // Cleared before the engine shuts down, so the rest of the teardown cannot reach it
        // through the global pointer.
        soundEngine = nullptr;
        engine.deinit();
        PlayerTest::TearDown();
    }

    // A voice that has ended or been stopped has no valid handle, so validity is asked first;
    // otherwise it could pass for one that is merely not paused.
    bool playing(SoundHandle h) { return engine.isValidVoiceHandle(h) && !engine.getPause(h); }
    bool paused(SoundHandle h) { return engine.isValidVoiceHandle(h) && engine.getPause(h); }
};

TEST_F(SoundCueTest, NewGameStartsTheLoopsAndReadiesTheBombers) {
    const SoundHandle oldFire = game->fireHandle, oldWater = game->waterHandles[0];
    game->reset();
    EXPECT_FALSE(engine.isValidVoiceHandle(oldFire)) << "the previous game's voices are stopped";
    EXPECT_FALSE(engine.isValidVoiceHandle(oldWater));
    // The bombers' voices exist from the start but wait paused, so a flight only has to resume
    // them.
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(paused(game->waterHandles[i]));
        EXPECT_TRUE(paused(game->planeHandles[i]));
    }
    EXPECT_TRUE(playing(game->fireHandle));
    // 17 cells burn on a fresh map of 210, about 0.081. The first frame replaces this with the
    // formula for the view, about 0.137, as the next test shows.
    EXPECT_FLOAT_EQ(engine.getVolume(game->fireHandle), 17.0f / 210.0f);
    EXPECT_TRUE(playing(game->crowdHandle));
    EXPECT_FLOAT_EQ(engine.getVolume(game->crowdHandle), 0.0f);
    EXPECT_TRUE(playing(game->crowdHandle2));
    EXPECT_FLOAT_EQ(engine.getVolume(game->crowdHandle2), 0.0f);
}

TEST_F(SoundCueTest, LoopVolumesFollowWhatIsInView) {
    game->prepare(0.002f); // no tick: only the per-frame work
    EXPECT_FLOAT_EQ(engine.getVolume(game->fireHandle), 2.0f * 17.0f / 248.0625f);

    // The rows straddle the limits. People count 5/1024 each, up to 1: 204 give 1020/1024, while
    // 205 would give 1025/1024 and are capped. Runners count 15/1024 each, up to 2: 136 give
    // 2040/1024, while 137 would give 2055/1024 and are capped. The fire gets 2/248.0625 per
    // burning cell, and 210 cells are the whole map.
    struct Case {
        int burning, people, runners;
        float fire, crowd, screams;
    } const cases[] = {
        {210, 0, 0, 2.0f * 210.0f / 248.0625f, 0.0f, 0.0f}, {0, 205, 0, 0.0f, 1.0f, 0.0f},
        {0, 204, 0, 0.0f, 1020.0f / 1024.0f, 0.0f},         {0, 1, 137, 0.0f, 5.0f / 1024.0f, 2.0f},
        {0, 0, 136, 0.0f, 0.0f, 2040.0f / 1024.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.burning << " burning, " << c.people << " people, " << c.runners
                                        << " runners");
        coolMap();
        for (int i = 0; i < c.burning; i++)
            game->temperatures[i] = 1200;
        // The crowd's volume is taken from the head counts of the cells, so no walker records are
        // needed.
        game->bonshommesPerCell[at(3, 3)] = c.people;
        // Five extra runners at x = 30 lie right of the last column, 20. If they were heard, the
        // rows without visible runners would show 75/1024 instead of silence.
        game->nbBurningBonshommes = (uint32_t)c.runners + 5;
        for (int i = 0; i < c.runners + 5; i++) // the last five run outside the view
            game->burningBonshommes[i] = {{i < c.runners ? 10.0f : 30.0f, 4.0f}, {0, 0}, 0.5f, 0, 0, 0, 60, 1};
        game->prepare(0.002f);
        EXPECT_FLOAT_EQ(engine.getVolume(game->fireHandle), c.fire);
        EXPECT_FLOAT_EQ(engine.getVolume(game->crowdHandle), c.crowd);
        EXPECT_FLOAT_EQ(engine.getVolume(game->crowdHandle2), c.screams);
    }
}

TEST_F(SoundCueTest, BomberPlaysWaterFromTheFirstDropAndFadesItAfterTheLast) {
    coolMap();
    drag({2, 4}, {3, 4});
    ASSERT_TRUE(game->canadairs[0].flying);
    EXPECT_TRUE(playing(game->planeHandles[0]));
    EXPECT_TRUE(paused(game->waterHandles[0]));
    const SoundHandle water = game->waterHandles[0];

    for (int tick = 0; tick < 3 * 28; tick++) // over (2, 4): x = -1 + 3
        game->simulateTick();
    EXPECT_TRUE(playing(water));
    EXPECT_FLOAT_EQ(engine.getVolume(water), 0.5f);
    for (int tick = 0; tick < 28; tick++) // over (3, 4), the last cell: no fade yet
        game->simulateTick();
    EXPECT_FLOAT_EQ(engine.getVolume(water), 0.5f);
    // The last drop is made in this tick, yet the volume still stands at 0.5: the fade begins with
    // the tick after it.
    EXPECT_EQ(game->canadairs[0].nbDropCells, 0u);

    int fade = 0;
    // The end of the fade is seen by the voice being paused; the limit of 1000 keeps the test from
    // hanging if that never happens.
    while (!engine.getPause(water) && fade < 1000) {
        game->simulateTick();
        fade++;
    }
    EXPECT_NEAR(fade, 125, 1) << "0.004 a tick from 0.5";
    EXPECT_TRUE(engine.isValidVoiceHandle(water)) << "paused, not stopped";

    while (game->canadairs[0].flying)
        game->simulateTick();
    EXPECT_TRUE(paused(game->planeHandles[0])) << "the engine pauses when it leaves the map";
}

TEST_F(SoundCueTest, ScreamsAxeAndRocketPlayAtTheirVolumes) {
    coolMap();
    game->addBonhomme();
    game->bonshommes[0].kind = 1;
    temperature(5, 9) = 1300;
    game->stepBonshommes();
    int screaming = -1;
    for (int k = 0; k < 8; k++)
        if (playing(game->screamHandles[k]))
            screaming = k;
    // The eight scream voices are split by kind, and kind 1 uses the upper four.
    EXPECT_GE(screaming, 4) << "a woman's scream";
    // The check above does not end the test when no scream is found, so the index -1 has to be
    // kept away from the array.
    if (screaming >= 0) {
        EXPECT_FLOAT_EQ(engine.getVolume(game->screamHandles[screaming]), 0.8f);
    }

    // A lumberjack half-way through a chop.
    marker(7, 5) = Cendrak::Axe;
    game->addBucherons(1);
    Cendrak::Bonhomme& b = game->bucherons[0];
    b.cell = {7, 5};
    b.direction = {0, 0};
    b.previousDirection = {-1, 0};
    // The lumberjack is set down on the tree with no direction, chopping. The stroke sounds at
    // half of 200 ticks: the first tick below reaches 99 and stays silent, the second reaches 100.
    b.ticksForCell = 200;
    b.tickCounter = 98;
    game->simulateTick();
    EXPECT_EQ(game->axeHandle, 0u) << "not yet";
    game->simulateTick();
    EXPECT_TRUE(playing(game->axeHandle));
    EXPECT_FLOAT_EQ(engine.getVolume(game->axeHandle), 1.5f);

    game->launchRocket();
    EXPECT_TRUE(playing(game->rocketHandle));
    EXPECT_FLOAT_EQ(engine.getVolume(game->rocketHandle), 2.0f);
}

TEST_F(SoundCueTest, RocketIsHeardTwiceAsLoudWithoutItsFirstSecond) {
    // Silence every loop, then a reference tone at volume 1, then the rocket (the same tone, 3 s long).
    for (int i = 0; i < 4; i++) {
        engine.stop(game->waterHandles[i]);
        engine.stop(game->planeHandles[i]);
    }
    for (SoundHandle h : {game->fireHandle, game->crowdHandle, game->crowdHandle2})
        engine.stop(h);
    SoundSource reference = tone(0.5, 0.1, false);
    engine.play(reference, 1.0f);
    std::vector<float> frames;
    const int channels = 2;
    // The 0.5 s tone leaves about 0.3 s of silence, the gap that later separates it from the
    // rocket.
    hear(engine, 0.8, frames);
    game->launchRocket();
    // Renders in steps of 10 ms until the rocket's voice ends by itself, for ten seconds at most.
    for (int i = 0; i < 1000 && engine.isValidVoiceHandle(game->rocketHandle); i++)
        hear(engine, 0.01, frames);
    hear(engine, 0.2, frames);
    soundEngine = nullptr;
    engine.deinit();
    ASSERT_GE(frames.size(), size_t(3.0 * 44100) * channels); // 0.8 s, the rocket's last 2 s and 0.2 s

    // Where each sound starts and stops, in 10 ms windows louder than -40 dBFS.
    std::vector<double> sounding;
    const double captured = double(frames.size() / channels) / 44100;
    for (double t = 0.0; t + 0.01 <= captured; t += 0.01)
        if (rms(frames, channels, t, t + 0.01) > 0.01)
            sounding.push_back(t);
    ASSERT_FALSE(sounding.empty());
    double gapStart = 0.0, gapEnd = 0.0;
    // Windows more than 0.1 s apart belong to different sounds; gapStart ends the reference and
    // gapEnd begins the rocket.
    for (size_t i = 1; i < sounding.size(); i++)
        if (sounding[i] - sounding[i - 1] > 0.1) {
            gapStart = sounding[i - 1];
            gapEnd = sounding[i];
        }
    ASSERT_GT(gapEnd, 0.0) << "two separate sounds";
    EXPECT_NEAR(gapStart - sounding.front(), 0.5, 0.05) << "the reference";
    EXPECT_NEAR(sounding.back() - gapEnd, 2.0, 0.1) << "the rocket without its first second";
    // Both levels are taken well inside their sounds, so the starts, the ends and partly filled
    // windows do not pull the average down. Since the tones are the same, the ratio is the ratio
    // of the volumes.
    const double level = rms(frames, channels, sounding.front() + 0.1, gapStart - 0.1);
    const double rocket = rms(frames, channels, gapEnd + 0.2, sounding.back() - 0.2);
    EXPECT_NEAR(rocket / level, 2.0, 0.2);
}
