#include "tests/play/PlayHarness.h"
#include "tests/play/XwdPicture.h"
#include "tests/support/PrivateXServer.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

PrivateXServer server;

// Starts argv[0] (searched in PATH) with the process's environment; -1 when it cannot start.
int spawn(const std::vector<std::string>& args, const char* directory = nullptr,
          posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string previous;
    if (directory) {
        previous = std::filesystem::current_path().string();
        std::filesystem::current_path(directory);
    }
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ);
    if (directory)
        std::filesystem::current_path(previous);
    return failed ? -1 : (int)pid;
}

// Runs a command to its end, its standard output dropped; its exit status, or -1.
int run(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int pid = spawn(args, nullptr, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a bash script to its end; its exit status, or -1, and what it wrote to either output.
int runScript(const std::string& script, std::string& output) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    const int pid = spawn({"bash", "-c", script}, nullptr, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop(int& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50; i++) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
}

bool haveTool(const char* name) { return run({"sh", "-c", std::string("command -v ") + name + " >/dev/null"}) == 0; }

// How long each step of the input is held: several frames even when a loaded machine draws only a
// few frames per second, since the game reads the buttons' and keys' state once per frame.
constexpr double inputStep = 0.4;

} // namespace

int Screen::count(int x0, int y0, int x1, int y1, const std::function<bool(Color)>& test) const {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, width); x++)
            n += test(at(x, y));
    return n;
}

int Screen::differences(const Screen& other, int x0, int y0, int x1, int y1, int tolerance) const {
    if (other.width != width || other.height != height)
        return (x1 - x0) * (y1 - y0);
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, width); x++)
            n += !near(at(x, y), other.at(x, y), tolerance);
    return n;
}

std::string PlayHarness::missingTool() {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"})
        if (!haveTool(tool))
            return tool;
    return "";
}

// One start: PrivateXServer returns once the server takes connections. No window manager, so that
// the game's window, as large as the screen, covers it exactly.
bool PlayHarness::startServer(std::string& reason) {
    reason = server.start(PlayHarness::width, PlayHarness::height, PrivateXServer::WithoutWindowManager);
    if (!reason.empty())
        return false;
    display = std::getenv("DISPLAY");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("CENDRAK_NO_MESSAGE_BOX", "1", 1);
    setenv("ALSOFT_DRIVERS", "null", 1); // the sound engine runs, to no device
    // The game in its own language, French, whatever the tester's locale: the checks measure its lines.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        unsetenv(name);
    // The game's settings file goes to a folder of the test's own, never the tester's.
    char folder[] = "/tmp/cendrak-play-config-XXXXXX";
    if (!mkdtemp(folder)) {
        reason = "cannot make a settings folder";
        return false;
    }
    configFolder = folder;
    setenv("XDG_CONFIG_HOME", folder, 1);
    return true;
}

void PlayHarness::stopServer() {
    server.stop();
    if (!configFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(configFolder, ignored);
        configFolder.clear();
    }
}

bool PlayHarness::startGame(std::string& reason) {
    const std::string game = std::string(CENDRAK_BINARY_DIR) + "/cendrak_gl";
    if (access(game.c_str(), X_OK) != 0) {
        reason = game + " is not built";
        return false;
    }
    moveTo(640, 360);
    // The game reads data/ from the build folder; its console lines go to a log beside the pictures.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string log = shotFolder() + "/" + test + ".log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    gamePid = spawn({game}, CENDRAK_BINARY_DIR, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (gamePid < 0) {
        reason = "cannot start " + game;
        return false;
    }
    if (run({"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Cendrak$"}) != 0) {
        reason = "no game window within 60 s";
        return false;
    }
    // The gauges show once the first frames are drawn.
    Screen last;
    if (!waitFor([](const Screen& s) { return near(s.at(150, gaugeRow(0)), gaugeWaiting); }, 60, last)) {
        reason = "no picture within 60 s";
        return false;
    }
    return true;
}

void PlayHarness::stopGame() { stop(gamePid); }

// xdotool counts y down from the top of the screen, the game up from one pixel below the window.
void PlayHarness::moveTo(int x, int y) {
    const int fromTop = std::clamp(height + 1 - y, 0, height - 1);
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(fromTop)});
}
void PlayHarness::press() { run({"xdotool", "mousedown", "1"}); }
void PlayHarness::release() { run({"xdotool", "mouseup", "1"}); }
void PlayHarness::wheelUp() {
    run({"xdotool", "click", "4"});
    sleep(inputStep);
}
void PlayHarness::wheelDown() {
    run({"xdotool", "click", "5"});
    sleep(inputStep);
}
// Held like a player's press, which always lasts longer than a frame.
// Press and release from one xdotool run, a few milliseconds apart: the game counts a tap between two
// frames. Two runs with a pause between them could, on a loaded machine, hold the key past the X
// server's autorepeat delay, and a repeated Escape toggles the pause back.
void PlayHarness::key(const char* name) { run({"xdotool", "key", name}); }

// The game polls its input once per frame: each step stays for a few frames.
void PlayHarness::drag(int x0, int y0, int x1, int y1) {
    moveTo(x0, y0);
    sleep(inputStep);
    press();
    sleep(inputStep);
    const int steps = 4;
    for (int i = 1; i <= steps; i++) {
        moveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        sleep(inputStep / 2);
    }
    sleep(inputStep);
    release();
    // Within a frame the tool changes before the release is handled: let the release come first.
    sleep(inputStep);
}

std::string PlayHarness::shotFolder() {
    const std::string folder = std::string(CENDRAK_BINARY_DIR) + "/play-screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

// Taken once: the server answers from its start, and the game's window is up before the first. A
// picture that cannot be taken is a failure of the test, with what went wrong. xwd's picture is read
// here, not through ImageMagick, so that a picture is taken quickly even on a loaded machine: the
// checks look at moments of a second or two. Pictures that are kept are turned into PNG after.
Screen PlayHarness::screenshot(const std::string& savedAs) {
    Screen screen;
    // Test processes run side by side: the dump has a name of this process's own.
    const std::string dump = shotFolder() + "/.screen-" + std::to_string(getpid()) + ".xwd";
    std::string messages;
    const int status = runScript("xwd -root -silent -display " + display + " -out " + dump, messages);
    std::string problem = status == 0 ? "" : "xwd failed (status " + std::to_string(status) + "): " + messages;
    if (problem.empty()) {
        std::ifstream file(dump, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        problem = decodeXwd(bytes, screen);
    }
    if (problem.empty() && !savedAs.empty() &&
        runScript("convert xwd:" + dump + " png24:" + shotFolder() + "/" + savedAs, messages) != 0)
        problem = "convert failed: " + messages;
    std::error_code ignored;
    std::filesystem::remove(dump, ignored);
    if (!problem.empty()) {
        ADD_FAILURE() << "no screenshot of " << display << ": " << problem;
        screen = Screen();
    }
    return screen;
}

// Polls the screen until the condition holds; a picture that cannot be taken ends the wait.
bool PlayHarness::waitFor(const std::function<bool(const Screen&)>& done, double seconds, Screen& last) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        last = screenshot();
        if (last.empty())
            return false;
        if (last.width == width && last.height == height && done(last))
            return true;
        sleep(0.25);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

void PlayHarness::sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
