// Both built programs started from outside as a player would start them: from a folder that is not
// the data's, with their data nowhere to be found, and with no display at all. Each either plays
// (its data found beside it, as in the build tree) or ends with 1 and says why; none runs on unseen
// or shows an empty window. Runs on the test's own X server (support/ownXServer.sh).
#include "engine/platform/DataFolder.h"
#include "tests/shell/ProgramProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Generous limits for what a loaded machine may take; a program that needs them is slow, not wrong.
constexpr double startSeconds = 120;
// The issue a player meets: a program without its data must not leave them waiting.
constexpr double endWithoutDataSeconds = 2;

class StartAnywhereTest : public ::testing::TestWithParam<const char*> {
protected:
    TemporaryFolder home;      // XDG_CONFIG_HOME, HOME and XDG_RUNTIME_DIR: the game writes only there
    TemporaryFolder elsewhere; // the working folder, which holds no data/
    ProgramProcess run;

    std::string program() const { return std::string(CENDRAK_BINARY_DIR "/") + GetParam(); }

    void SetUp() override {
        ASSERT_FALSE(home.path.empty() || elsewhere.path.empty()) << "no temporary folder";
        ASSERT_TRUE(fs::exists(program())) << program() << " is not built";
        for (const char* folder : {"config", "runtime"})
            fs::create_directory(fs::path(home.path) / folder);
        fs::permissions(fs::path(home.path) / "runtime", fs::perms::owner_all);
    }

    // Message boxes on standard error, Mesa's software drivers, OpenAL Soft's null output, no leak report
    // (the game object is never freed), and a private home: no Wayland socket of the tester's session
    // is found through XDG_RUNTIME_DIR.
    std::vector<std::string> environment(std::vector<std::string> more = {}) const {
        std::vector<std::string> set = {"CENDRAK_NO_MESSAGE_BOX=1",
                                        "LIBGL_ALWAYS_SOFTWARE=1",
                                        "ALSOFT_DRIVERS=null",
                                        "ASAN_OPTIONS=detect_leaks=0",
                                        "HOME=" + home.path,
                                        "XDG_CONFIG_HOME=" + home.path + "/config",
                                        "XDG_RUNTIME_DIR=" + home.path + "/runtime"};
        set.insert(set.end(), more.begin(), more.end());
        return set;
    }

    void start(const std::string& path, const std::vector<std::string>& unset, const std::vector<std::string>& set) {
        ASSERT_TRUE(run.start({path}, elsewhere.path, home.path + "/output.txt", unset, set))
            << "cannot start " << path;
    }
};

std::string describeProgram(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

// From a folder without data/, the build tree's program finds the data beside itself: no file is
// missing, and it draws frame after frame in its window.
TEST_P(StartAnywhereTest, FindsItsDataBesideItselfFromAnotherFolder) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X server; run under support/ownXServer.sh";
    start(program(), {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, environment());
    std::string window, first, picture;
    const bool playing = run.waitFor(
        [&] {
            if (window.empty())
                window = windowOf(run.pid);
            if (window.empty() || colourCount(picture = windowPicture(window)) <= 100)
                return false;
            if (first.empty())
                first = picture;
            return picture != first;
        },
        startSeconds);
    EXPECT_TRUE(playing) << (window.empty()  ? "no window"
                             : first.empty() ? "no frame drawn"
                                             : "one frame only")
                         << "; " << run.describe();
    const std::string output = run.output();
    for (const char* missing : {"could not open", "cannot open", "Could not load", "could not be read"})
        EXPECT_EQ(output.find(missing), std::string::npos) << "\"" << missing << "\": " << run.describe();
    run.close();
    EXPECT_TRUE(!run.crashed() && run.exitCode == 0) << run.describe();
}

// The program alone in a folder, started from another, with nothing installed: it ends at once with 1,
// says where it looked and how the game is started, and never shows a window.
TEST_P(StartAnywhereTest, WithItsDataNowhereEndsAtOnceSayingWhereItLooked) {
    const fs::path installed = fs::path(installedDataFolder()) / "data" / "Cendrak";
    if (installedDataFolder()[0] && fs::is_directory(installed))
        GTEST_SKIP() << "the game is installed in " << installed << ": its data is somewhere";
    TemporaryFolder alone;
    const fs::path copy = fs::path(alone.path) / GetParam();
    std::error_code error;
    fs::create_hard_link(program(), copy, error); // /proc/self/exe names the link, not the build's file
    if (error)
        fs::copy_file(program(), copy, error);
    ASSERT_FALSE(error) << "cannot place " << program() << " in " << alone.path << ": " << error.message();

    start(copy.string(), {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, environment());
    bool sawWindow = false;
    run.waitFor(
        [&] {
            sawWindow = sawWindow || !windowOf(run.pid).empty();
            return run.hasEnded();
        },
        startSeconds);
    ASSERT_TRUE(run.ended) << run.describe();
    EXPECT_FALSE(run.crashed()) << run.describe();
    EXPECT_EQ(run.exitCode, 1) << run.describe();
    EXPECT_LT(run.secondsRun, endWithoutDataSeconds) << run.describe();
    EXPECT_FALSE(sawWindow) << "a window showed; " << run.describe();
    const std::string output = run.output();
    for (const std::string& said : {std::string("data/Cendrak"), elsewhere.path, alone.path, std::string("cendrak")})
        EXPECT_NE(output.find(said), std::string::npos) << "\"" << said << "\" not said; " << run.describe();
}

// No X server and no Wayland compositor, and no video driver asked for: SDL would fall back to its
// off-screen driver and the game would run unseen. It ends with 1 and says no display was found.
TEST_P(StartAnywhereTest, WithoutADisplayEndsSayingSo) {
    start(program(), {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, environment());
    ASSERT_TRUE(run.waitForEnd(startSeconds)) << "it runs on without a display; " << run.describe();
    EXPECT_FALSE(run.crashed()) << run.describe();
    EXPECT_EQ(run.exitCode, 1) << run.describe();
    EXPECT_NE(run.output().find("No display was found"), std::string::npos) << run.describe();
}

// A video driver asked for by name is what the player wants, display or not: SDL's off-screen driver
// with no display is not refused. Watched for a few seconds once SDL has started in the program.
TEST_P(StartAnywhereTest, AVideoDriverAskedForIsNotRefused) {
    start(program(), {"DISPLAY", "WAYLAND_DISPLAY"}, environment({"SDL_VIDEODRIVER=offscreen"}));
    run.waitFor([&] { return run.handlesTermination(); }, startSeconds);
    run.waitForEnd(3);
    EXPECT_EQ(run.output().find("No display was found"), std::string::npos) << run.describe();
    run.close();
    EXPECT_FALSE(run.crashed()) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, StartAnywhereTest, ::testing::Values("cendrak_gl", "cendrak_dx12"),
                         describeProgram);

} // namespace
