// Both built programs as native Wayland clients: Debian's Weston runs nested in the test's X server
// (its X11 back end shows the compositor's output in one X window), and each program starts with
// SDL's Wayland driver and no X display at all. Its window appears and draws the game (grass and
// flames in Weston's output, changing from picture to picture), and a key typed into Weston's X
// window reaches it: Escape pauses the game, so the picture stops, and a second Escape resumes it.
// Weston's headless back end has no seat, on which SDL 2.26 crashes: hence the nested X11 one.
#include "tests/shell/ProgramProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int outputWidth = 1600, outputHeight = 1000; // room for the 1280 x 720 window below the panel
constexpr int panelHeight = 32;                        // desktop-shell's panel, whose clock ticks
constexpr double startSeconds = 120;                   // generous: a loaded machine draws in software

const char* const socketName = "cendrak-wayland";

// Weston's output as its X window shows it, rows from the top, 8-bit RGB.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    // Reads a binary PPM (P6, maxval 255) as ImageMagick writes it, comments in its header included;
    // false for anything else.
    bool read(const std::string& ppm) {
        size_t at = 0;
        int fields[4] = {}; // magic (6), width, height, maxval
        for (int i = 0; i < 4; i++) {
            while (at < ppm.size() && (std::isspace((unsigned char)ppm[at]) || ppm[at] == '#'))
                at = ppm[at] == '#' ? ppm.find('\n', at) : at + 1; // a comment runs to the line's end
            if (at >= ppm.size())
                return false;
            if (i == 0 && ppm.compare(at, 2, "P6") != 0)
                return false;
            at += i == 0 ? 1 : 0;
            size_t digits = 0;
            while (at + digits < ppm.size() && std::isdigit((unsigned char)ppm[at + digits]) && digits < 6)
                digits++;
            if (digits == 0)
                return false;
            fields[i] = std::stoi(ppm.substr(at, digits));
            at += digits;
        }
        const size_t start = at + 1, size = (size_t)fields[1] * fields[2] * 3;
        if (fields[3] != 255 || fields[1] <= 0 || fields[2] <= 0 || ppm.size() < start + size)
            return false;
        width = fields[1];
        height = fields[2];
        rgb.assign(ppm.begin() + start, ppm.begin() + start + size);
        return true;
    }

    // Pixels below the panel that pass `test` (r, g, b).
    template <class Test> int count(Test test) const {
        int n = 0;
        for (int y = panelHeight; y < height; y++)
            for (int x = 0; x < width; x++) {
                const unsigned char* p = &rgb[((size_t)y * width + x) * 3];
                n += test(p[0], p[1], p[2]) ? 1 : 0;
            }
        return n;
    }
    // Whether anything below the panel differs from `other`.
    bool sameBelowPanel(const Picture& other) const {
        if (width != other.width || height != other.height)
            return false;
        const size_t from = (size_t)panelHeight * width * 3;
        return std::equal(rgb.begin() + from, rgb.end(), other.rgb.begin() + from);
    }
};

bool isGrass(int r, int g, int b) { return g > r + 30 && g > b + 30; }
bool isFlame(int r, int g, int b) { return r > 200 && g > 60 && g < 210 && b < 90; }

class WaylandStartTest : public ::testing::TestWithParam<const char*> {
protected:
    TemporaryFolder home;    // HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR (Weston's socket) and the logs
    TemporaryFolder workDir; // where the game starts, away from its data
    ProgramProcess weston, game;
    std::string westonWindow;

    std::string runtime() const { return home.path + "/runtime"; }

    void SetUp() override {
        for (const char* tool : {"weston", "xwd", "convert", "xdotool"})
            if (commandOutput(std::string("command -v ") + tool).empty())
                GTEST_SKIP() << tool << " is missing (scripts/deps test installs it)";
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X server; run under support/ownXServer.sh";
        ASSERT_FALSE(home.path.empty() || workDir.path.empty()) << "no temporary folder";
        fs::create_directory(runtime());
        fs::create_directory(home.path + "/config");
        fs::permissions(runtime(), fs::perms::owner_all); // Wayland wants its runtime folder private

        // Wayland clients repeat keys themselves, timed from when they read the press: a frame slowed by
        // a loaded machine past the repeat delay would turn one Escape into several. One tap, one key.
        const std::string config = home.path + "/weston.ini";
        std::ofstream(config) << "[keyboard]\nrepeat-delay=60000\n";
        ASSERT_TRUE(weston.start({"weston", "--backend=x11-backend.so", "--use-pixman", "--config=" + config,
                                  "--idle-time=0", "--socket=" + std::string(socketName),
                                  "--width=" + std::to_string(outputWidth), "--height=" + std::to_string(outputHeight)},
                                 home.path, home.path + "/weston.txt", {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"},
                                 {"XDG_RUNTIME_DIR=" + runtime(), "HOME=" + home.path}))
            << "weston cannot start";
        ASSERT_TRUE(weston.waitFor(
            [&] {
                if (westonWindow.empty())
                    westonWindow = firstLine(commandOutput("xdotool search --class '^Weston Compositor$' 2>/dev/null"));
                return !westonWindow.empty() && fs::exists(runtime() + "/" + socketName);
            },
            startSeconds))
            << "Weston shows no window or no socket; " << weston.describe();
    }

    void TearDown() override {
        game.close();
        weston.close();
    }

    static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

    Picture picture() const {
        Picture p;
        p.read(commandOutput("xwd -silent -id " + westonWindow + " | convert xwd:- ppm:- 2>/dev/null"));
        return p;
    }

    // Pictures until one differs from the last (true) or `seconds` pass.
    bool pictureChanges(double seconds) {
        Picture last = picture();
        return game.waitFor(
            [&] {
                const Picture now = picture();
                const bool changed = !now.sameBelowPanel(last);
                last = now;
                return changed;
            },
            seconds);
    }
    // Pictures half a second apart until two are the same (true) or `seconds` pass.
    bool pictureStops(double seconds) {
        Picture last = picture();
        return game.waitFor(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const Picture now = picture();
                const bool same = now.sameBelowPanel(last);
                last = now;
                return same;
            },
            seconds);
    }

    void typeKey(const char* key) {
        commandOutput("xdotool windowfocus --sync " + westonWindow + " key " + key + " 2>/dev/null");
    }
};

std::string describeProgram(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

TEST_P(WaylandStartTest, TheWindowDrawsTheGameAndAKeyReachesIt) {
    const std::string program = std::string(CENDRAK_BINARY_DIR "/") + GetParam();
    ASSERT_TRUE(fs::exists(program)) << program << " is not built";
    ASSERT_TRUE(game.start({program}, workDir.path, home.path + "/game.txt", {"DISPLAY", "WAYLAND_SOCKET"},
                           {"SDL_VIDEODRIVER=wayland", "WAYLAND_DISPLAY=" + std::string(socketName),
                            "XDG_RUNTIME_DIR=" + runtime(), "HOME=" + home.path,
                            "XDG_CONFIG_HOME=" + home.path + "/config", "LIBGL_ALWAYS_SOFTWARE=1",
                            "ALSOFT_DRIVERS=null", "CENDRAK_NO_MESSAGE_BOX=1", "ASAN_OPTIONS=detect_leaks=0"}));

    // The game's picture: a map of grass burning at both edges fills most of the window.
    const int windowArea = 1280 * 720;
    Picture shown;
    const bool drawn = game.waitFor(
        [&] {
            shown = picture();
            return shown.count(isGrass) > windowArea / 3 && shown.count(isFlame) > 500;
        },
        startSeconds);
    ASSERT_TRUE(drawn) << "no game picture in Weston's output (" << shown.count(isGrass) << " grass and "
                       << shown.count(isFlame) << " flame pixels); " << game.describe()
                       << "\nWeston: " << weston.describe();
    EXPECT_TRUE(pictureChanges(startSeconds)) << "the picture does not move; " << game.describe();

    // Escape through Weston: the game pauses (the picture stops), then resumes (it moves again).
    typeKey("Escape");
    EXPECT_TRUE(pictureStops(startSeconds)) << "Escape did not pause the game; " << game.describe();
    typeKey("Escape");
    EXPECT_TRUE(pictureChanges(startSeconds)) << "a second Escape did not resume the game; " << game.describe();

    EXPECT_FALSE(game.hasEnded()) << game.describe();
    game.close();
    EXPECT_TRUE(!game.crashed() && game.exitCode == 0) << game.describe();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, WaylandStartTest, ::testing::Values("cendrak_gl", "cendrak_dx12"),
                         describeProgram);

} // namespace
