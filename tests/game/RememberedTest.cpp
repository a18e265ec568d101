// What the game remembers between runs through the settings file: the best saved count, and the
// volume and mute the keys set. XDG_CONFIG_HOME points into the test's own folder.
#include "tests/game/InputHarness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Each test gets an empty settings folder and a game that reads from it; the caller's environment
// is put back afterwards, since setenv changes the whole process.
class RememberedTest : public PlayerTest {
protected:
    // The process id keeps test programs running at the same time apart; tests within one process
    // share this path, so SetUp empties it first.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cendrak-remembered-test-" + std::to_string(getpid()));
    std::string oldConfig;
    bool hadConfig = false;

    void SetUp() override {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
            hadConfig = true;
            // Copied before setenv below, which may invalidate the pointer getenv returned.
            oldConfig = config;
        }
        // Has to come before settingsPath() is asked for, or the test would use the player's own
        // folder.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        PlayerTest::SetUp();
        game->useSettings(settingsPath());
    }
    void TearDown() override {
        PlayerTest::TearDown();
        // A variable that was unset is removed again, not left behind as an empty string.
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder);
    }

    // The program starting again: a new game object reading the same file.
    void restart() {
        game = std::make_unique<Cendrak>();
        ASSERT_TRUE(game->init());
        // The new object has not been told the window size yet.
        resize(1280, 720);
        game->useSettings(settingsPath());
    }
    // Ends the round with `saved` people saved, as the rocket leaving does.
    void endRound(unsigned saved) {
        game->nbSaved = saved;
        game->rocketSprite.position.y = 25.0f;
        // The round is weighed during this frame, so the count and the rocket's height must be set
        // before it.
        frame();
    }
    void tap(Key k) {
        key(k, true);
        // One frame with the key down and one with it up, so that tapping the same key again is a
        // new press.
        frame();
        key(k, false);
        frame();
    }
};

} // namespace

TEST_F(RememberedTest, TheFileLivesUnderTheConfigFolder) {
    EXPECT_EQ(std::filesystem::path(settingsPath()).parent_path(), folder / "cendrak");
}

TEST_F(RememberedTest, TheBestSurvivesARestartAndOnlyABetterRoundReplacesIt) {
    struct Round {
        unsigned saved;
        bool beaten;
        // An equal count is no record: the second 12 leaves bestBeaten false.
        int best; // after the round, and after a restart
    } const rounds[] = {{12, true, 12}, {7, false, 12}, {12, false, 12}, {30, true, 30}};
    for (const Round& r : rounds) {
        endRound(r.saved);
        EXPECT_EQ(game->bestBeaten, r.beaten) << r.saved;
        EXPECT_EQ(game->settings.bestSaved, r.best) << r.saved;
        restart();
        EXPECT_EQ(game->settings.bestSaved, r.best) << "after a restart, " << r.saved;
    }
}

TEST_F(RememberedTest, ARoundIsWeighedOnceAndANewGameStartsUnweighed) {
    endRound(5);
    ASSERT_TRUE(game->bestBeaten);
    // 9 would beat 5, so a second weighing would show in bestSaved.
    game->nbSaved = 9; // later changes after the end do not count again
    frame();
    EXPECT_EQ(game->settings.bestSaved, 5);
    EXPECT_TRUE(game->bestBeaten);
    game->reset();
    EXPECT_FALSE(game->bestBeaten);
    EXPECT_FALSE(game->roundScored);
    EXPECT_EQ(game->nbBurned, 0u);
}

// Volume starts at 100 and moves by 10; Plus while muted raises it without unmuting, and stops at
// 100.
TEST_F(RememberedTest, VolumeAndMuteFollowTheKeysAndSurviveARestart) {
    struct Step {
        Key key;
        int volume;
        bool muted;
    } const steps[] = {
        {Key::Minus, 90, false}, {Key::Minus, 80, false}, {Key::Plus, 90, false}, {Key::M, 90, true},
        {Key::Plus, 100, true},  {Key::Plus, 100, true},  {Key::M, 100, false},
    };
    for (const Step& s : steps) {
        tap(s.key);
        EXPECT_EQ(game->settings.volumePercent, s.volume);
        EXPECT_EQ(game->settings.muted, s.muted);
        EXPECT_GT(game->volumeShownUntil, game->gameTime) << "the overlay shows the change";
    }
    // Ten taps take 100 down to 0; the last two try to go below.
    for (int i = 0; i < 12; i++)
        tap(Key::Minus);
    EXPECT_EQ(game->settings.volumePercent, 0) << "never below silence";
    tap(Key::Plus);
    restart();
    EXPECT_EQ(game->settings.volumePercent, 10);
    EXPECT_FALSE(game->settings.muted);
}

TEST_F(RememberedTest, WithoutAFileNothingIsWritten) {
    game->settingsFile.clear();
    endRound(40);
    tap(Key::M);
    EXPECT_FALSE(std::filesystem::exists(folder / "cendrak"));
}

TEST_F(RememberedTest, ADamagedFileStartsWithTheDefaults) {
    std::filesystem::create_directories(folder / "cendrak");
    std::ofstream(settingsPath(), std::ios::binary) << "\x01\x02 best=banana\nvolume=9999999999999\n";
    // The game from SetUp read its settings before this file existed.
    restart();
    EXPECT_GE(game->settings.volumePercent, 0);
    EXPECT_LE(game->settings.volumePercent, 100);
    EXPECT_GE(game->settings.bestSaved, 0);
    // Beating the best with only 3 shows that the damaged line left no higher score.
    endRound(3);
    EXPECT_EQ(game->settings.bestSaved, 3);
}
