// Escape in the running program, heard through the wave back end: the frame loop holds every voice
// the game started and lets each go on from where it was; a voice the game had paused itself stays
// paused. Runs the real loop in a window, so it needs a display (xvfb-run), like the play tests.
#include "engine/shell/runProgram.h"
#include "tests/sound/SoundCapture.h"

#include <AL/al.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

Uint32 pushEscapeLater(Uint32, void*) {
    pushKey(SDLK_ESCAPE);
    return 0;
}

float secondsPlayed(SoundHandle handle) {
    ALfloat offset = -1.0f;
    alGetSourcef(soundEngine->voices[(handle & SoundEngine::indexMask) - 1].source, AL_SEC_OFFSET, &offset);
    return offset;
}

// Two loops of its own (fire and crowd, say) and a voice it keeps paused (water between drops).
// Escape at frame 20; one second later Escape again; the window closes 40 frames after that.
struct SoundingGame {
    static constexpr int pauseFrame = 20, framesAfter = 40;
    SoundSource fire = tone(3.0, 0.3, 1, 44100, 440.0);
    SoundSource crowd = tone(3.0, 0.2, 1, 44100, 660.0);
    SoundSource water = tone(3.0, 0.3, 1, 44100, 550.0);
    SoundHandle loops[2] = {}, held = 0;
    int frames = 0;
    float before[2] = {}, after[2] = {}; // seconds played at the frames either side of the pause
    bool heldStayedPaused = false;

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
            SDL_AddTimer(1000, pushEscapeLater, nullptr);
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
    }
};

TEST(PauseTest, EscapeHoldsEveryVoiceAndResumesWhereItStopped) {
    const std::string file = soundTestDir() + "/capture.wav"; // before OpenAL reads its configuration
    std::filesystem::remove(file);
    setenv("CENDRAK_NO_MESSAGE_BOX", "1", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    GLWindow window;
    SoundingGame game;
    NullRenderer renderer;
    ASSERT_EQ(runProgram(window, &game, renderer, ProgramTiming{70}), 0);
    SDL_DestroyWindow(window.windowHandle);

    Captured c = readCapture(file);
    ASSERT_GT(c.seconds(), 1.5) << "nothing captured from " << file;
    // Silent while paused: the quiet run is the pause, about a second long, and silent throughout.
    const auto [pauseStart, pauseLength] = c.longestQuiet(1e-4);
    EXPECT_NEAR(pauseLength, 1.0, 0.25);
    EXPECT_LT(c.rms(pauseStart, pauseStart + pauseLength), 1e-4);
    // The same two loops before and after: the held voice would make it louder.
    const double loud = c.rms(0.05, pauseStart - 0.02), resumed = c.rms(pauseStart + pauseLength + 0.02, c.seconds() - 0.05);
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
