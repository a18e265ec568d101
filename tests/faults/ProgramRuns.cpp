#include "tests/faults/ProgramRuns.h"
#include "tests/XServerStartLock.h"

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

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const char* folder, const char* log, int descriptor3 = -1) {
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

// Waits for the process until `deadline`; true when it ended, with its status.
bool waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
    const auto closeTime = std::chrono::seconds(20); // to finish start-up, a frame and the shutdown
    for (size_t first = 0; first < runs.size(); first += parallel) {
        const size_t last = std::min(runs.size(), first + parallel);
        std::vector<pid_t> pids;
        std::vector<std::string> logs;
        for (size_t i = first; i < last; i++) {
            ProgramRun& run = runs[i];
            logs.push_back(temporaryFolder() + "/output.txt");
            std::vector<std::string> changes = commonEnvironment;
            changes.insert(changes.end(), run.environment.begin(), run.environment.end());
            const std::vector<std::string> environment = environmentWith(changes);
            pids.push_back(spawn({run.program}, environment, run.folder.c_str(), logs.back().c_str()));
        }
        const auto started = clock::now();
        for (size_t k = 0; k < pids.size(); k++) {
            ProgramRun& run = runs[first + k];
            int status = 0;
            if (pids[k] < 0) {
                run.output = "could not start " + run.program;
                run.signal = SIGKILL;
                continue;
            }
            if (waitUntil(pids[k], started + (run.endsOnItsOwn ? closeTime : runTime), status)) {
                record(run, status);
            } else {
                kill(pids[k], SIGTERM);
                run.closed = true;
                if (waitUntil(pids[k], clock::now() + closeTime, status)) {
                    record(run, status);
                } else {
                    kill(pids[k], SIGKILL);
                    waitpid(pids[k], &status, 0);
                    run.signal = SIGKILL;
                }
            }
            run.output = readFile(logs[k]);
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
    // Xvfb picks a free display and writes its number to descriptor 3.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "";
    std::vector<std::string> command = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp"};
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
