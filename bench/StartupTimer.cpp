// Start-up as a player sees it: from the exec of a program to the first frame it shows. Runs under an
// X server (xvfb-run) without a window manager, starts the program again and again, watches the root
// window for the program's window to be mapped, then reads a few rows of it back until one pixel is
// not black: the first frame presented (the window shows the black root until then, as it has no
// background of its own and the root's is made black here). The program is then killed. Writes a
// Google Benchmark JSON report (one entry per run and their median) for bench_table: wall time from
// exec to that frame, and the program's CPU time until it was killed (every thread).
//   bench_startup --name=startup/exec/opengl --out=report.json [--runs=7] [--cpus=2,3] -- ./cendrak_gl
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double timeoutSeconds = 30;
constexpr int sampledRows = 9; // rows read back per look, spread over the window

struct Options {
    std::string name = "startup/exec";
    std::string out;
    int runs = 7;
    std::string cpus; // "2,3": the program's affinity; empty leaves it
    std::vector<char*> command;
};

struct Run {
    bool shown = false;
    double mappedSeconds = 0; // exec to the window mapped
    double shownSeconds = 0;  // exec to the first frame seen
    double cpuSeconds = 0;    // the program's, until killed
    std::string error;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (arg.rfind("--name=", 0) == 0)
            options.name = arg.substr(7);
        else if (arg.rfind("--out=", 0) == 0)
            options.out = arg.substr(6);
        else if (arg.rfind("--runs=", 0) == 0)
            options.runs = std::max(1, std::atoi(arg.c_str() + 7));
        else if (arg.rfind("--cpus=", 0) == 0)
            options.cpus = arg.substr(7);
        else
            return false;
    }
    options.command.push_back(nullptr);
    return options.command.size() > 1 && !options.out.empty();
}

void pinTo(const std::string& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    size_t at = 0;
    while (at < cpus.size()) {
        CPU_SET(std::atoi(cpus.c_str() + at), &set);
        size_t comma = cpus.find(',', at);
        at = comma == std::string::npos ? cpus.size() : comma + 1;
    }
    sched_setaffinity(0, sizeof set, &set);
}

// Whether any sampled pixel of the window is not black; false while it cannot be read.
bool showsSomething(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.width <= 0 || attributes.height <= 0)
        return false;
    for (int r = 0; r < sampledRows; r++) {
        const int y = (int)((long)attributes.height * (2 * r + 1) / (2 * sampledRows));
        XImage* row = XGetImage(display, window, 0, y, (unsigned)attributes.width, 1, AllPlanes, ZPixmap);
        if (!row)
            return false;
        bool lit = false;
        for (int x = 0; x < attributes.width && !lit; x++)
            lit = (XGetPixel(row, x, 0) & 0xffffff) != 0;
        XDestroyImage(row);
        if (lit)
            return true;
    }
    return false;
}

// A window that vanished between the map and a read is an X error, not a reason to stop.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

Run timeOne(Display* display, const Options& options) {
    Run run;
    const Window root = DefaultRootWindow(display);
    XSync(display, True); // drops the events of earlier runs
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        run.error = "fork failed";
        return run;
    }
    if (child == 0) {
        if (!options.cpus.empty())
            pinTo(options.cpus);
        execv(options.command[0], options.command.data());
        std::perror(options.command[0]);
        _exit(127);
    }
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    Window window = 0;
    int status = 0;
    bool exited = false;
    while (seconds() < timeoutSeconds) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && !window) {
                window = event.xmap.window;
                run.mappedSeconds = seconds();
            }
        }
        if (window && showsSomething(display, window)) {
            run.shown = true;
            run.shownSeconds = seconds();
            break;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        usleep(window ? 1000 : 2000);
    }
    if (!run.shown)
        run.error = exited ? "the program ended before showing a frame" : "no frame shown in time";
    rusage usage{};
    if (!exited) {
        kill(child, SIGKILL);
        wait4(child, &status, 0, &usage);
    } else {
        getrusage(RUSAGE_CHILDREN, &usage); // close enough for a failed run: only its error is shown
    }
    run.cpuSeconds = (double)usage.ru_utime.tv_sec + (double)usage.ru_stime.tv_sec +
                     ((double)usage.ru_utime.tv_usec + (double)usage.ru_stime.tv_usec) * 1e-6;
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void writeEntry(FILE* file, const std::string& name, const char* aggregate, int repetitions, double wall, double cpu,
                double mapped, bool last) {
    std::fprintf(file,
                 "    {\"name\": \"%s%s\", \"run_type\": \"%s\", %s%s%s\"repetitions\": %d, \"iterations\": 1, "
                 "\"real_time\": %.6f, \"cpu_time\": %.6f, \"time_unit\": \"ms\", \"window_mapped_ms\": %.3f}%s\n",
                 name.c_str(), aggregate ? "_median" : "", aggregate ? "aggregate" : "iteration",
                 aggregate ? "\"aggregate_name\": \"" : "", aggregate ? aggregate : "", aggregate ? "\", " : "",
                 repetitions, wall * 1e3, cpu * 1e3, mapped * 1e3, last ? "" : ",");
}

void writeError(FILE* file, const std::string& name, const std::string& error) {
    std::fprintf(file,
                 "    {\"name\": \"%s\", \"run_type\": \"iteration\", \"error_occurred\": true, "
                 "\"error_message\": \"%s\"}\n",
                 name.c_str(), error.c_str());
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_startup --name=NAME --out=REPORT.json [--runs=N] [--cpus=LIST] "
                             "-- PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup: no X server; run under xvfb-run\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, BlackPixel(display, DefaultScreen(display)));
    XClearWindow(display, root);
    XSelectInput(display, root, SubstructureNotifyMask);

    std::vector<double> wall, cpu, mapped;
    std::string error;
    for (int i = 0; i < options.runs && error.empty(); i++) {
        const Run run = timeOne(display, options);
        if (!run.shown) {
            error = run.error;
            break;
        }
        wall.push_back(run.shownSeconds);
        cpu.push_back(run.cpuSeconds);
        mapped.push_back(run.mappedSeconds);
        std::printf("%s run %d: window mapped %.1f ms, first frame %.1f ms, cpu %.1f ms\n", options.name.c_str(), i,
                    run.mappedSeconds * 1e3, run.shownSeconds * 1e3, run.cpuSeconds * 1e3);
    }
    XCloseDisplay(display);

    FILE* file = std::fopen(options.out.c_str(), "w");
    if (!file) {
        std::perror(options.out.c_str());
        return 1;
    }
    std::fprintf(file, "{\n  \"context\": {\"executable\": \"%s\"},\n  \"benchmarks\": [\n", options.command[0]);
    if (!error.empty()) {
        writeError(file, options.name, error);
    } else {
        const int n = (int)wall.size();
        for (int i = 0; i < n; i++)
            writeEntry(file, options.name, nullptr, n, wall[i], cpu[i], mapped[i], false);
        writeEntry(file, options.name, "median", n, median(wall), median(cpu), median(mapped), true);
    }
    std::fprintf(file, "  ]\n}\n");
    std::fclose(file);
    if (!error.empty())
        std::fprintf(stderr, "%s: %s\n", options.name.c_str(), error.c_str());
    return error.empty() ? 0 : 1;
}
