// An X server of a test's own, with Openbox managing it: for what only a managed window does
// (minimising, full screen), on a fresh screen that no window of the test process has touched yet.
// Without the window manager, for tests that need a window exactly where the program put it, frame
// and all. start() returns once clients can connect and points DISPLAY at the server; stop() ends
// both and gives DISPLAY back. SDL must not hold a connection to the display across either:
// quitVideo() lets go of it.
#pragma once

#include "tests/support/XServerStartLock.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

class PrivateXServer {
public:
    pid_t server = -1, windowManager = -1;
    std::string previousDisplay;

    enum Management { WithWindowManager, WithoutWindowManager };

    // An empty string when all that was asked for runs, else what failed.
    std::string start(int width, int height, Management management = WithWindowManager) {
        if (const char* d = std::getenv("DISPLAY"))
            previousDisplay = d;
        quitVideo();
        std::string failure = startServer(width, height);
        if (failure.empty() && management == WithWindowManager)
            failure = startWindowManager();
        return failure;
    }

    void stop() {
        quitVideo(); // SDL lets go of the display before the server goes, or the lost connection ends the process
        end(windowManager);
        {
            XServerStartLock oneStartOrStopAtATime;
            end(server);
        }
        if (!previousDisplay.empty())
            setenv("DISPLAY", previousDisplay.c_str(), 1);
    }

    // SDL's video is reference-counted; every user of it in this process lets go, so that the next
    // SDL_InitSubSystem connects to the display DISPLAY names then.
    static void quitVideo() {
        keepLoadedLibrariesResident();
        while (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Closing the display unloads the GL driver that SDL's context loaded (Mesa's swrast_dri.so).
    // Memory that only the driver's own statics still point to, such as Mesa's table of the CPU's L3
    // caches on a processor that has several, then looks leaked to LeakSanitizer, from a module it can
    // no longer name, so that no suppression can match it. Every library loaded so far stays mapped
    // until the process ends, as it would in a program that never closes its display.
    static void keepLoadedLibrariesResident() {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                if (info->dlpi_name && info->dlpi_name[0])
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                return 0;
            },
            nullptr);
    }

    // Starts args[0] (searched in PATH), with `fd3` as its descriptor 3 when not -1 and its output
    // dropped; -1 when it cannot start.
    static pid_t spawn(const std::vector<std::string>& args, int fd3 = -1) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (fd3 >= 0)
            posix_spawn_file_actions_adddup2(&actions, fd3, 3);
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed ? -1 : pid;
    }

    // Ends a process: asked first, forced after two seconds.
    static void end(pid_t& pid) {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid = -1;
    }

private:
    // Xvfb picks a free display and writes its number to descriptor 3 once it listens there. No reset
    // when the last client leaves: one still connecting then would be dropped.
    std::string startServer(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0)
            return "no pipe for Xvfb";
        XServerStartLock oneStartOrStopAtATime;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        server = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (server > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            end(server);
            return "Xvfb did not start (scripts/deps installs it)";
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        return "";
    }

    // SDL looks for a window manager once, when its video starts, and without one gives each window
    // it shows the input focus itself, which fails (and ends the process) when the window manager
    // comes meanwhile and takes the window. So windows are made only once Openbox is running:
    // Openbox runs its start-up command once it manages the screen.
    std::string startWindowManager() {
        const std::string ready = "/tmp/cendrak-window-manager-" + std::to_string(getpid());
        std::remove(ready.c_str());
        windowManager = spawn({"openbox", "--sm-disable", "--startup", "touch " + ready});
        if (windowManager <= 0)
            return "openbox cannot start (scripts/deps installs it)";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (access(ready.c_str(), F_OK) != 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return "openbox did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::remove(ready.c_str());
        return "";
    }
};
