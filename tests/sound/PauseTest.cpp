// Escape in the running program, heard through a loopback device: the frame loop holds every voice
// the game started and lets each go on from where it was; a voice the game had paused itself stays
// paused. Every frame mixes one frame's worth of sound, and a second of sound is mixed while the game
// is paused, so what is heard depends on the loop's turns only, not on the machine's speed. Runs the
// real loop in a window, so it needs a display (xvfb-run), like the play tests.
#include "engine/shell/runProgram.h"
#include "tests/sound/SoundCapture.h"

#include <AL/al.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

struct NullRenderer {
    GLWindow* window = nullptr;
    void viewPort(int, int, int, int) {}
    bool init() { return true; }
    bool canDraw() const { return true; }
    void beginFrame() {}
    void endFrame() {}
    void swapBuffers() {}
};

void pushKey(SDL_Keycode code) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    SDL_PushEvent(&e);
}

bool engineSuspended() {
    std::lock_guard<std::mutex> guard(soundEngine->lock);
    return soundEngine->suspended;
}

float secondsPlayed(SoundHandle handle) {
    ALfloat offset = -1.0f;
    alGetSourcef(soundEngine->voices[(handle & SoundEngine::indexMask) - 1].source, AL_SEC_OFFSET, &offset);
    return offset;
}

// Two loops of its own (fire and crowd, say) and a voice it keeps paused (water between drops).
// Escape at frame 20; once the loop has suspended the sound, a second is mixed and Escape comes
// again; the window closes 40 frames after that.
struct SoundingGame {
    static constexpr int pauseFrame = 20, framesAfter = 40, framesPerSecond = 70;
    static constexpr int mixPerFrame = captureRate / framesPerSecond;
    SoundSource fire = tone(3.0, 0.3, 1, 44100, 440.0);
    SoundSource crowd = tone(3.0, 0.2, 1, 44100, 660.0);
    SoundSource water = tone(3.0, 0.3, 1, 44100, 550.0);
    SoundHandle loops[2] = {}, held = 0;
    int frames = 0;
    float before[2] = {}, after[2] = {}; // seconds played at the frames either side of the pause
    bool heldStayedPaused = false;
    Captured heard;
    std::thread whilePaused;

    bool init() {
        fire.setLooping(true);
        crowd.setLooping(true);
        loops[0] = soundEngine->play(fire);
        loops[1] = soundEngine->play(crowd);
        held = soundEngine->play(water, -1.0f, 0.0f, true);
        return loops[0] && loops[1] && held;
    }
    void onResize(int, int) {}
    void render() {}
    void prepare(float) {
        frames++;
        if (frames == pauseFrame) {
            for (int i = 0; i < 2; i++)
                before[i] = secondsPlayed(loops[i]);
            pushKey(SDLK_ESCAPE);
            whilePaused = std::thread([this] { hearThePause(); });
        } else if (frames == pauseFrame + 1) {
            for (int i = 0; i < 2; i++)
                after[i] = secondsPlayed(loops[i]);
            ALint state = 0;
            alGetSourcei(soundEngine->voices[(held & SoundEngine::indexMask) - 1].source, AL_SOURCE_STATE, &state);
            heldStayedPaused = soundEngine->getPause(held) && state != AL_PLAYING;
        } else if (frames == pauseFrame + framesAfter) {
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        record(*soundEngine, mixPerFrame, heard);
    }
    // The loop takes the first Escape at its next turn; the game gets no frame until the second.
    void hearThePause() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!engineSuspended() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        record(*soundEngine, captureRate, heard);
        pushKey(SDLK_ESCAPE);
    }
};

TEST(PauseTest, EscapeHoldsEveryVoiceAndResumesWhereItStopped) {
    soundTestDir(); // before OpenAL reads its configuration
    setenv("CENDRAK_NO_MESSAGE_BOX", "1", 1);
    GLWindow window;
    SoundingGame game;
    NullRenderer renderer;
    const int result =
        runProgram(window, &game, renderer, ProgramTiming{SoundingGame::framesPerSecond}, SoundEngine::LOOPBACK);
    if (game.whilePaused.joinable())
        game.whilePaused.join();
    ASSERT_EQ(result, 0);
    SDL_DestroyWindow(window.windowHandle);

    const Captured& c = game.heard;
    ASSERT_GT(c.seconds(), 1.5) << "nothing heard";
    // Silent while paused: the quiet run is the pause, about a second long, and silent throughout.
    const auto [pauseStart, pauseLength] = c.longestQuiet(1e-4);
    EXPECT_NEAR(pauseLength, 1.0, 0.25);
    EXPECT_LT(c.rms(pauseStart, pauseStart + pauseLength), 1e-4);
    // The same two loops before and after: the held voice would make it louder.
    const double loud = c.rms(0.05, pauseStart - 0.02),
                 resumed = c.rms(pauseStart + pauseLength + 0.02, c.seconds() - 0.05);
    EXPECT_GT(loud, 0.05);
    EXPECT_NEAR(resumed, loud, 0.1 * loud);
    // Each loop goes on from where it stopped: across the pause it played only the frames around it.
    for (int i = 0; i < 2; i++) {
        EXPECT_GE(game.after[i], game.before[i]) << "loop " << i;
        EXPECT_LT(game.after[i] - game.before[i], 0.25f) << "loop " << i << " played on through the pause";
    }
    EXPECT_TRUE(game.heldStayedPaused);
}

} // namespace
