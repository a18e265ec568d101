#pragma once
// A built program started from outside as a player's shell would start it: in a folder of the test's
// choice, with changes to the test's environment, its standard output and error kept in one file.
// Waits are on conditions (the program ended, a window showed, a picture was drawn), each with a
// limit past which the test fails rather than hangs. Its folders are the test's own temporary ones.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

// A fresh folder under the system's temporary one, removed with everything in it at the end of scope.
struct TemporaryFolder {
    std::string path;
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cendrak-start-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
};

// Runs a shell command line; its standard output, or "" when it fails.
inline std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        if (pclose(pipe) != 0)
            output.clear();
    }
    return output;
}

struct ProgramProcess {
    using Clock = std::chrono::steady_clock;

    pid_t pid = -1;
    std::string outputFile;
    Clock::time_point startedAt;
    // Once it has ended:
    bool ended = false;
    int exitCode = -1; // when it returned
    int signal = 0;    // when a signal ended it
    double secondsRun = 0;

    ProgramProcess() = default;
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ~ProgramProcess() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // `unset` names variables taken out of the test's environment, `set` holds "NAME=value" entries
    // put in. The output goes to `outputFile`. False when the program cannot be started.
    bool start(const std::vector<std::string>& command, const std::string& folder, const std::string& output,
               const std::vector<std::string>& unset, const std::vector<std::string>& set) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; e++) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool dropped = false;
            for (const std::string& other : unset)
                dropped = dropped || name == other;
            for (const std::string& other : set)
                dropped = dropped || name == other.substr(0, other.find('='));
            if (!dropped)
                environment.push_back(entry);
        }
        environment.insert(environment.end(), set.begin(), set.end());

        std::vector<char*> argv, envp;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        outputFile = output;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        startedAt = Clock::now();
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed)
            pid = -1;
        return !failed;
    }

    // Whether it has ended; collects how, without waiting.
    bool hasEnded() {
        if (ended || pid <= 0)
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid)
            return false;
        ended = true;
        secondsRun = std::chrono::duration<double>(Clock::now() - startedAt).count();
        if (WIFEXITED(status))
            exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            signal = WTERMSIG(status);
        return true;
    }

    // Checks `condition` every 20 ms until it holds (true) or the program ends or `seconds` pass (false).
    bool waitFor(const std::function<bool()>& condition, double seconds) {
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        for (;;) {
            if (condition())
                return true;
            if (hasEnded() || Clock::now() > deadline)
                return condition();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Waits until it ends, for at most `seconds`.
    bool waitForEnd(double seconds) {
        return waitFor([this] { return hasEnded(); }, seconds);
    }

    // Asks it to close as a window manager would (SDL turns SIGTERM into a close of the window), then
    // waits for it; killed after a minute.
    void close() {
        if (hasEnded())
            return;
        kill(pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!hasEnded()) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                ended = true;
                signal = SIGKILL;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Whether SDL has started in it: SDL's own SIGTERM handler is installed then.
    bool handlesTermination() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("SigCgt:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
        return false;
    }

    std::string output() const {
        std::ifstream in(outputFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Ended by a signal, or a sanitizer reported a fault (AddressSanitizer's own exit status is 1).
    bool crashed() const {
        const std::string text = output();
        return signal != 0 || text.find("AddressSanitizer") != std::string::npos ||
               text.find("runtime error:") != std::string::npos;
    }

    std::string describe() const {
        std::ostringstream text;
        if (!ended)
            text << "still running";
        else if (signal)
            text << "ended by signal " << signal;
        else
            text << "returned " << exitCode << " after " << secondsRun << " s";
        text << "; its output:\n" << output();
        return text.str();
    }
};

// The X window the process shows on $DISPLAY (SDL gives its windows the process id), "" when none.
inline std::string windowOf(pid_t pid) {
    const std::string ids = commandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    return ids.substr(0, ids.find('\n'));
}

// The number of colours in an X window's picture, and a digest of its pixels ("" when it cannot be read).
// Before its first frame a window shows one or two colours.
inline std::string windowPicture(const std::string& window) {
    return commandOutput("xwd -silent -id " + window + " | convert xwd:- -format '%k %#' info: 2>/dev/null");
}
inline int colourCount(const std::string& picture) { return picture.empty() ? 0 : std::atoi(picture.c_str()); }
