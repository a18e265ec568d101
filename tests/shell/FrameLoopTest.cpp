// The frame loop with a small game that records what the loop hands it, in a real window.
#include "engine/platform/Clock.h"
#include "engine/shell/FrameLimiter.h"
#include "engine/shell/runProgram.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct NullRenderer {
    GLWindow* window = nullptr;
    int frames = 0;
    bool initResult = true;
    bool drawable = true; // whether init left anything to draw with
    void viewPort(int, int, int, int) {}
    bool init() { return initResult; }
    bool canDraw() const { return drawable; }
    void beginFrame() {}
    void endFrame() {}
    void swapBuffers() { frames++; }
};

// Pauses with Escape after a few frames, resumes after a long pause, then closes the window.
struct RecordingGame {
    bool initResult = true;
    int pauseAtFrame = 5;
    int quitAtFrame = 10;
    std::vector<float> seconds;
    int inits = 0;
    int renders = 0;
    bool init() {
        inits++;
        return initResult;
    }
    void onResize(int, int) {}
    void prepare(float s) {
        seconds.push_back(s);
        if ((int)seconds.size() == pauseAtFrame) {
            pushKey(SDLK_ESCAPE);
            SDL_AddTimer(300, resumeLater, nullptr);
        }
        if ((int)seconds.size() == quitAtFrame) {
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }
    void render() { renders++; }

    static void pushKey(SDL_Keycode code) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        SDL_PushEvent(&e);
    }
    static Uint32 resumeLater(Uint32, void*) {
        pushKey(SDLK_ESCAPE);
        return 0;
    }
};

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CENDRAK_NO_MESSAGE_BOX", "1", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    }
};

TEST_F(FrameLoopTest, FramesAreCappedPausedAndFinishedAfterClose) {
    GLWindow window;
    RecordingGame game;
    NullRenderer renderer;
    ASSERT_EQ(runProgram(window, &game, renderer, ProgramTiming{70}), 0);
    SDL_DestroyWindow(window.windowHandle);

    // The close is dispatched at the start of turn 11, which still runs and draws.
    ASSERT_EQ(game.seconds.size(), 11u);
    EXPECT_EQ(game.renders, 11);
    EXPECT_EQ(renderer.frames, 11);

    // Every frame starts at least one period after the previous loop turn's counter reading.
    const int64_t frequency = queryPerformanceFrequency();
    const double periodMicroseconds = (double)((frequency / 70) * 1000000 / frequency);
    for (float s : game.seconds) {
        double micro = (double)s * 1e6;
        EXPECT_GE(micro, periodMicroseconds - 0.1);
        EXPECT_NEAR(micro, std::round(micro), 0.1) << "whole microseconds";
    }
    // The first frame after the 300 ms pause measures only the last loop turn, not the pause. A turn
    // on a loaded machine can take 100 ms, so the bound sits between a turn and the pause.
    EXPECT_LT(game.seconds[5], 0.25f);
}

// Paused, the loop blocks on the window's events: a resize still reaches the window (and through it
// the game) and a close still ends the program, and nothing is drawn after the pause began.
struct PausedGame {
    GLWindow* window = nullptr;
    int frames = 0;
    bool init() { return true; }
    void onResize(int, int) {}
    void prepare(float) {
        if (++frames == 3) {
            RecordingGame::pushKey(SDLK_ESCAPE);
            SDL_AddTimer(100, resizeThenClose, window);
        }
    }
    void render() {}

    static Uint32 resizeThenClose(Uint32, void* user) {
        SDL_Event resize = {};
        resize.type = SDL_WINDOWEVENT;
        resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        resize.window.windowID = SDL_GetWindowID(static_cast<GLWindow*>(user)->windowHandle);
        resize.window.data1 = 640;
        resize.window.data2 = 360;
        SDL_PushEvent(&resize);
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return 0;
    }
};

TEST_F(FrameLoopTest, WhilePausedResizeReachesTheGameAndCloseEnds) {
    GLWindow window;
    PausedGame game;
    game.window = &window;
    NullRenderer renderer;
    ASSERT_EQ(runProgram(window, &game, renderer, ProgramTiming{70}), 0);
    SDL_DestroyWindow(window.windowHandle);
    EXPECT_EQ(game.frames, 3);
    EXPECT_EQ(renderer.frames, 3);
    EXPECT_FALSE(window.active);
    EXPECT_EQ(window.clientRect.right, 640);
    EXPECT_EQ(window.clientRect.bottom, 360);
}

// A game that shows its pause: it asks for the pause itself after a few frames (as the help card
// does), has its paused picture drawn on pausing and after a resize but not at the loop's wake-ups,
// then asks to resume and ends a few frames later.
struct PictureGame {
    GLWindow* window = nullptr;
    bool pausedPictureChanged = false, pauseWanted = false, resumeWanted = false;
    bool paused = false;
    int frames = 0, pausedTurns = 0, resizesWhilePaused = 0;
    int pausedRenders = 0, runningRenders = 0;
    std::vector<float> seconds;
    bool init() { return true; }
    void onResize(int, int) {}
    void setPaused(bool p) {
        if (p && !paused)
            pausedPictureChanged = true;
        paused = p;
    }
    // The window is not attached to this game: it sees the resize in the window's size.
    void pausedTurn() {
        if (resizesWhilePaused == 0 && window->clientRect.right == 640) {
            resizesWhilePaused++;
            pausedPictureChanged = true;
            return;
        }
        // Resumes on the third wake-up after the resize, so some wake-ups pass with nothing to draw.
        if (resizesWhilePaused > 0 && ++pausedTurns == 3)
            resumeWanted = true;
    }
    void prepare(float s) {
        seconds.push_back(s);
        if (++frames == 3) {
            pauseWanted = true;
            SDL_AddTimer(100, resize, window);
        }
        if (frames == 6) {
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }
    void render() { (paused ? pausedRenders : runningRenders)++; }

    static Uint32 resize(Uint32, void* user) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.windowID = SDL_GetWindowID(static_cast<GLWindow*>(user)->windowHandle);
        e.window.data1 = 640;
        e.window.data2 = 360;
        SDL_PushEvent(&e);
        return 0;
    }
};

TEST_F(FrameLoopTest, ThePausedPictureIsDrawnOnlyWhenItChanges) {
    GLWindow window;
    PictureGame game;
    game.window = &window;
    NullRenderer renderer;
    ASSERT_EQ(runProgram(window, &game, renderer, ProgramTiming{70}), 0);
    SDL_DestroyWindow(window.windowHandle);
    // The close is dispatched at the start of turn 7, which still runs and draws.
    EXPECT_EQ(game.frames, 7);
    EXPECT_EQ(game.runningRenders, 6);
    EXPECT_EQ(game.resizesWhilePaused, 1);
    // The frame that asked for the pause is drawn paused: it is the paused picture, not drawn again.
    EXPECT_EQ(game.pausedRenders, 2) << "on pausing and after the resize, not at the wake-ups";
    EXPECT_EQ(renderer.frames, 8);
    EXPECT_TRUE(window.active) << "the game's resume reached the loop";
    ASSERT_EQ(game.seconds.size(), 7u);
    EXPECT_LT(game.seconds[3], 0.25f) << "the first frame after the pause is short";
}

// A renderer that leaves draws out of the frames it is told, as one that grows its per-frame buffers
// between frames does on the frame that first needs more room.
struct IncompleteFramesRenderer : NullRenderer {
    std::vector<int> incompleteFrames; // counted from 1, as swapBuffers counts them
    bool frameIncomplete = false;
    void beginFrame() {
        frameIncomplete = std::find(incompleteFrames.begin(), incompleteFrames.end(), frames + 1) !=
                          incompleteFrames.end();
    }
};

// The paused picture stays on screen for as long as the pause: one drawn incomplete is drawn again at
// once, the picture the game asked for (frame 3) and the one after the resize (frame 5) alike.
TEST_F(FrameLoopTest, AnIncompletePausedPictureIsDrawnAgain) {
    GLWindow window;
    PictureGame game;
    game.window = &window;
    IncompleteFramesRenderer renderer;
    renderer.incompleteFrames = {3, 5};
    ASSERT_EQ(runProgram(window, &game, renderer, ProgramTiming{70}), 0);
    SDL_DestroyWindow(window.windowHandle);
    EXPECT_EQ(game.runningRenders, 6);
    EXPECT_EQ(game.pausedRenders, 4) << "each paused picture drawn twice, once incomplete";
    EXPECT_EQ(renderer.frames, 10);
}

TEST_F(FrameLoopTest, FailingInitReturnsOneAndDrawsNothing) {
    GLWindow window;
    RecordingGame game;
    game.initResult = false;
    NullRenderer renderer;
    EXPECT_EQ(runProgram(window, &game, renderer, ProgramTiming{70}), 1);
    SDL_DestroyWindow(window.windowHandle);
    EXPECT_EQ(game.renders, 0);
    EXPECT_EQ(renderer.frames, 0);
}

// No graphics device: the program ends as when its window cannot be made, before the game starts.
TEST_F(FrameLoopTest, RendererWithNothingToDrawWithReturnsOne) {
    GLWindow window;
    RecordingGame game;
    NullRenderer renderer;
    renderer.initResult = false;
    renderer.drawable = false;
    EXPECT_EQ(runProgram(window, &game, renderer, ProgramTiming{70}), 1);
    SDL_DestroyWindow(window.windowHandle);
    EXPECT_EQ(game.inits, 0);
    EXPECT_EQ(renderer.frames, 0);
}

TEST(FrameLimiterTest, SecondsAreWholeMicroseconds) {
    struct Case {
        int64_t elapsed, frequency;
        float seconds;
    } cases[] = {
        {142857, 10000000, 0.014285f}, // one 70th of a second on a 10 MHz counter
        {1, 10000000, 0.0f},
        {10000000, 10000000, 1.0f},
        {1000000000, 1000000000, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(FrameLimiter::ticksToSeconds(c.elapsed, c.frequency), c.seconds);
}

// The wake margin is chosen from the lateness of the loop's own sleeps: a little above nearly all of
// them, whatever the machine. A 10 MHz counter, so that a slip between ticks and microseconds shows.
TEST(FrameLimiterTest, WakeMarginFollowsMeasuredLateness) {
    struct Sleeps {
        int count;
        int64_t lateness; // microseconds; negative: the sleep returned early
    };
    struct Case {
        const char* name;
        int ignored; // of the 64 latest sleeps, how many of the largest lateness are set aside
        std::vector<Sleeps> sleeps;
        int64_t margin; // microseconds
    } cases[] = {
        {"too few sleeps measured: the initial margin", 2, {{15, 5}}, 250},
        {"a quiet machine", 2, {{64, 5}}, 25},
        {"two rare late wake-ups are set aside", 2, {{31, 5}, {1, 900}, {31, 5}, {1, 900}}, 25},
        {"three are not", 2, {{61, 5}, {3, 300}}, 320},
        {"one is set aside where one is to be", 1, {{63, 5}, {1, 900}}, 25},
        {"two are not", 1, {{62, 5}, {2, 300}}, 320},
        {"a busy machine, up to the ceiling", 2, {{64, 5000}}, 2000},
        {"early returns count as on time", 2, {{64, -30}}, 20},
        {"old lateness ages out", 2, {{64, 300}, {64, 5}}, 25},
    };
    for (const Case& c : cases) {
        FrameLimiter::SleepLateness sleeps;
        sleeps.ignored = c.ignored;
        sleeps.margin = FrameLimiter::initialLongMarginMicroseconds * 10;
        for (const Sleeps& s : c.sleeps)
            for (int i = 0; i < s.count; i++)
                sleeps.note(100000, 100000 + s.lateness * 10, 10000000);
        EXPECT_EQ(sleeps.margin, c.margin * 10) << c.name;
    }
}

} // namespace
