#include "tests/faults/ProgramRuns.h"
#include "tests/support/XServerStartLock.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Folders and servers made by this process, cleaned up when it ends.
struct Leftovers {
    std::vector<std::string> folders;
    std::vector<pid_t> servers;
    ~Leftovers() {
        XServerStartLock oneStartOrStopAtATime;
        for (pid_t pid : servers) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        for (const std::string& folder : folders)
            fs::remove_all(folder, ignored);
    }
};
Leftovers leftovers;

// Every run: message boxes on standard error, Mesa's software drivers, the sound engine on OpenAL
// Soft's null output, and no leak report in a sanitizer build (the game object is never freed).
const std::vector<std::string> commonEnvironment = {"CENDRAK_NO_MESSAGE_BOX=1", "LIBGL_ALWAYS_SOFTWARE=1",
                                                    "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"};

// The test's environment with `changes` ("NAME=value") applied.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e; e++) {
        const std::string entry = *e;
        const size_t equals = entry.find('=');
        variables[entry.substr(0, equals)] = entry;
    }
    for (const std::string& change : changes)
        variables[change.substr(0, change.find('='))] = change;
    std::vector<std::string> result;
    for (const auto& [name, entry] : variables)
        result.push_back(entry);
    return result;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const char* folder,
            const char* log, int descriptor3 = -1) {
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder)
        posix_spawn_file_actions_addchdir_np(&actions, folder);
    posix_spawn_file_actions_addopen(&actions, 1, log ? log : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (descriptor3 >= 0)
        posix_spawn_file_actions_adddup2(&actions, descriptor3, 3);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Whether the process has a handler of its own for SIGTERM. SDL installs one when it starts and turns
// the signal into a close of the window; before then the signal would kill the program, not close it.
bool handlesTermination(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

void record(ProgramRun& run, int status) {
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

bool ProgramRun::crashed() const {
    return signal != 0 || output.find("AddressSanitizer") != std::string::npos ||
           output.find("runtime error:") != std::string::npos;
}

std::string ProgramRun::describe() const {
    std::ostringstream text;
    text << label << ": ";
    if (signal)
        text << "ended by signal " << signal << " (" << strsignal(signal) << ")";
    else
        text << "returned " << exitCode << (closed ? " after being closed" : " on its own");
    // The last lines are the ones that tell.
    const size_t keep = 1500;
    text << "; output" << (output.size() > keep ? " (end)" : "") << ":\n"
         << (output.size() > keep ? output.substr(output.size() - keep) : output);
    return text.str();
}

void runAll(std::vector<ProgramRun>& runs, double seconds, unsigned parallel) {
    using clock = std::chrono::steady_clock;
    const auto runTime = std::chrono::milliseconds((long long)(seconds * 1000.0));
    // To finish start-up, a frame and the shutdown: a healthy program needs a small part of it even
    // on a loaded machine; one that hangs still fails, later.
    const auto closeTime = std::chrono::seconds(120);
    for (size_t first = 0; first < runs.size(); first += parallel) {
        const size_t last = std::min(runs.size(), first + parallel);
        struct Running {
            pid_t pid;
            std::string log;
            clock::time_point closeAt = clock::time_point::max(); // known once it handles SIGTERM
            clock::time_point killAt;
            bool ended = false;
        };
        std::vector<Running> running;
        for (size_t i = first; i < last; i++) {
            ProgramRun& run = runs[i];
            const std::string log = temporaryFolder() + "/output.txt";
            std::vector<std::string> changes = commonEnvironment;
            changes.push_back("XDG_CONFIG_HOME=" + temporaryFolder() + "/config"); // settings stay in the test's folder
            changes.insert(changes.end(), run.environment.begin(), run.environment.end());
            const pid_t pid = spawn({run.program}, environmentWith(changes), run.folder.c_str(), log.c_str());
            running.push_back({pid, log, clock::time_point::max(), clock::now() + closeTime, false});
            if (pid < 0) {
                run.output = "could not start " + run.program;
                run.signal = SIGKILL;
                running.back().ended = true;
            }
        }
        // The run's seconds count from when the program can be closed, not from its start, which a
        // busy machine delays.
        for (size_t left = std::count_if(running.begin(), running.end(), [](const Running& r) { return !r.ended; });
             left > 0; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            for (size_t k = 0; k < running.size(); k++) {
                Running& r = running[k];
                ProgramRun& run = runs[first + k];
                int status = 0;
                if (r.ended)
                    continue;
                if (waitpid(r.pid, &status, WNOHANG) == r.pid) {
                    record(run, status);
                } else if (clock::now() >= r.killAt) {
                    kill(r.pid, SIGKILL);
                    waitpid(r.pid, &status, 0);
                    run.signal = SIGKILL;
                } else {
                    if (!run.endsOnItsOwn && !run.closed && r.closeAt == clock::time_point::max() &&
                        handlesTermination(r.pid))
                        r.closeAt = clock::now() + runTime;
                    if (!run.closed && clock::now() >= r.closeAt) {
                        kill(r.pid, SIGTERM);
                        run.closed = true;
                        r.killAt = clock::now() + closeTime;
                    }
                    continue;
                }
                r.ended = true;
                left--;
                run.output = readFile(r.log);
            }
        }
    }
}

std::string temporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "cendrak-faults-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return "";
    leftovers.folders.push_back(pattern);
    return pattern;
}

std::vector<std::string> dataFiles() {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(CENDRAK_BINARY_DIR "/data/Cendrak", error))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string dataFolderWithout(const std::string& missing) {
    const std::string folder = temporaryFolder();
    const fs::path data = fs::path(folder) / "data" / "Cendrak";
    fs::create_directories(data);
    for (const std::string& name : dataFiles())
        if (name != missing)
            fs::create_symlink(fs::path(CENDRAK_BINARY_DIR) / "data" / "Cendrak" / name, data / name);
    return folder;
}

std::string startXServer(const std::vector<std::string>& arguments) {
    // Xvfb picks a free display and writes its number to descriptor 3. It must not reset when its last
    // client leaves: a run still connecting then would be dropped (see ownXServer.sh).
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "";
    std::vector<std::string> command = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    XServerStartLock oneStartOrStopAtATime;
    const pid_t pid = spawn(command, environmentWith({}), nullptr, nullptr, pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    char c;
    while (pid > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (pid > 0)
        leftovers.servers.push_back(pid);
    return number.empty() ? "" : ":" + number;
}
