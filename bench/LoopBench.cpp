// What the program costs while it waits: the real frame loop (runProgram) with the real game, in a
// window under Xvfb on Mesa's software drivers, through three phases of a few seconds each:
// - playing at 1280 x 720;
// - playing in a 16 x 9 window, where almost nothing is drawn and what remains is the loop itself;
// - paused with Escape.
// For each phase: the process's CPU time (every thread: the software driver's and the sound
// mixer's too) as a share of one core, and the loop's own thread's alone: a software driver's
// threads, woken for every frame, cost more the more cores the machine has. For both playing phases:
// the frame pacing, the interval between frame starts (when the loop hands the game its time), as
// median, 95th percentile, shortest, and the median's distance to the frame period. And the
// scheduler's wake-up lateness after a 1 ms sleep, the figure the loop's wake margin is chosen from.
// Each row's time is the phase's median frame interval (the sleep's median lateness for that row);
// the figures are in its counters. Run from the build folder, where data/ lives.
#include "bench/CpuClock.h"
#include "engine/platform/Clock.h"
#include "engine/render/Renderer.h"
#include "engine/shell/runProgram.h"
#include "game/Cendrak.h"

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <vector>

namespace {

#ifdef CENDRAK_DX12
constexpr int framesPerSecond = 90;
const std::string program = "dx12";
#else
constexpr int framesPerSecond = 70;
const std::string program = "opengl";
#endif

// The program's timing. Older trees also chose how the loop waits; there the value of their own
// entry point is given, so that the same benchmark measures the loop before and after it changed.
template <class Timing> Timing programTiming() {
    Timing timing{};
    timing.framesPerSecond = framesPerSecond;
    if constexpr (requires { timing.waitSleepMilliseconds; })
        timing.waitSleepMilliseconds = framesPerSecond == 90 ? 3 : 0;
    return timing;
}

double secondsNow() { return (double)queryPerformanceCounter() / (double)queryPerformanceFrequency(); }

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_utime.tv_sec + (double)usage.ru_stime.tv_sec +
           ((double)usage.ru_utime.tv_usec + (double)usage.ru_stime.tv_usec) * 1e-6;
}

// The thread that runs the loop; its clock can be read from the timer thread too.
clockid_t loopThreadClock = CLOCK_THREAD_CPUTIME_ID;

double loopThreadCpuSeconds() { return cpuClockSeconds(loopThreadClock); }

struct Phase {
    double wallStart = 0, wallEnd = 0;
    double cpuStart = 0, cpuEnd = 0;
    double loopCpuStart = 0, loopCpuEnd = 0;
    std::vector<double> frameStarts; // seconds
};

enum PhaseIndex { Warming, Playing, Tiny, Paused, PhaseCount };
Phase phases[PhaseCount];
double phaseSeconds = 4.0;
int current = Warming;

void beginPhase(int index) {
    const double wall = secondsNow(), cpu = processCpuSeconds(), loopCpu = loopThreadCpuSeconds();
    if (index > 0) {
        phases[index - 1].wallEnd = wall;
        phases[index - 1].cpuEnd = cpu;
        phases[index - 1].loopCpuEnd = loopCpu;
    }
    if (index < PhaseCount) {
        phases[index].wallStart = wall;
        phases[index].cpuStart = cpu;
        phases[index].loopCpuStart = loopCpu;
    }
    current = index;
}

void pushKey(SDL_Keycode code) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    SDL_PushEvent(&e);
}

// Ends the paused phase from the timer thread: the loop draws nothing then, so nothing else runs.
Uint32 endPause(Uint32, void*) {
    beginPhase(PhaseCount);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return 0;
}

// The game as the loop sees it, with the phases driven from its frame starts.
struct TimedGame {
    Cendrak* game = nullptr;
    GLWindow* window = nullptr;

    // Older trees' loop asks the game whether the renderer can draw; their game answers. Today's
    // asks the renderer and never instantiates this.
    template <class G = Cendrak> static bool hasGraphics() { return G::hasGraphics(); }
    bool init() { return game->init(); }
    void onResize(int width, int height) { game->onResize(width, height); }
    void render() { game->render(); }
    void prepare(float seconds) {
        const double start = secondsNow();
        if (current < Paused) {
            Phase& phase = phases[current];
            phase.frameStarts.push_back(start);
            if (start - phase.wallStart >= (current == Warming ? 1.0 : phaseSeconds)) {
                beginPhase(current + 1);
                if (current == Tiny)
                    SDL_SetWindowSize(window->windowHandle, 16, 9);
                if (current == Paused) {
                    pushKey(SDLK_ESCAPE);
                    SDL_AddTimer((Uint32)(phaseSeconds * 1000), endPause, nullptr);
                }
            }
        }
        game->prepare(seconds);
    }
};

struct Pacing {
    double median = 0, p95 = 0, shortest = 0;
};

Pacing pacing(const std::vector<double>& starts) {
    std::vector<double> intervals;
    for (size_t i = 1; i < starts.size(); i++)
        intervals.push_back(starts[i] - starts[i - 1]);
    Pacing p;
    if (intervals.empty())
        return p;
    std::sort(intervals.begin(), intervals.end());
    p.median = intervals[intervals.size() / 2];
    p.p95 = intervals[intervals.size() * 95 / 100];
    p.shortest = intervals.front();
    return p;
}

// Lateness of a 1 ms sleep, in seconds, sorted: a plain nanosleep with the timer slack cut to the
// minimum, as the loop's sleep does (written out here so that older trees build this benchmark too).
std::vector<double> sleepLateness() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::vector<double> lateness;
    for (int i = 0; i < 1000; i++) {
        const double start = secondsNow();
        timespec oneMillisecond = {0, 1000000};
        nanosleep(&oneMillisecond, nullptr);
        lateness.push_back(secondsNow() - start - 1e-3);
    }
    std::sort(lateness.begin(), lateness.end());
    return lateness;
}

void reportPhase(benchmark::State& state, const Phase& phase, bool paced) {
    const double wall = phase.wallEnd - phase.wallStart;
    const Pacing p = pacing(phase.frameStarts);
    for (auto _ : state)
        state.SetIterationTime(paced ? p.median : wall);
    state.counters["core_share"] = wall > 0 ? (phase.cpuEnd - phase.cpuStart) / wall : 0;
    state.counters["loop_thread_share"] = wall > 0 ? (phase.loopCpuEnd - phase.loopCpuStart) / wall : 0;
    if (!paced)
        return;
    const double period = 1.0 / framesPerSecond;
    state.counters["frames"] = (double)phase.frameStarts.size();
    state.counters["median_ms"] = p.median * 1e3;
    state.counters["p95_ms"] = p.p95 * 1e3;
    state.counters["shortest_ms"] = p.shortest * 1e3;
    state.counters["median_off_period_ms"] = (p.median - period) * 1e3;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (const char* seconds = std::getenv("CENDRAK_LOOP_PHASE_SECONDS"))
        phaseSeconds = std::max(1.0, std::atof(seconds));
    if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0)
        return 1;
    pthread_getcpuclockid(pthread_self(), &loopThreadClock);

    const std::vector<double> lateness = sleepLateness();

    GLWindow window;
    TimedGame timed;
    timed.game = new Cendrak(); // lives until the process ends, as in the program
    timed.window = &window;
    window.attachClientWindowEventHandler(timed.game);
    beginPhase(Warming);
    if (runProgram(window, &timed, Renderer::renderer, programTiming<ProgramTiming>()) != 0)
        return 1;

    const std::string prefix = "loop/" + program + "/";
    benchmark::RegisterBenchmark((prefix + "playing_1280x720").c_str(),
                                 [](benchmark::State& s) { reportPhase(s, phases[Playing], true); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "playing_16x9").c_str(),
                                 [](benchmark::State& s) { reportPhase(s, phases[Tiny], true); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "paused").c_str(),
                                 [](benchmark::State& s) { reportPhase(s, phases[Paused], false); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "sleep_1ms_lateness").c_str(),
                                 [lateness](benchmark::State& s) {
                                     for (auto _ : s)
                                         s.SetIterationTime(lateness[lateness.size() / 2]);
                                     s.counters["p95_us"] = lateness[lateness.size() * 95 / 100] * 1e6;
                                     s.counters["p99_us"] = lateness[lateness.size() * 99 / 100] * 1e6;
                                 })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
