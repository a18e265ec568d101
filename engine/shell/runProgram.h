#pragma once
// Start-up, frame loop and end of the program, shared by both programs. A template over the game and
// the renderer so that each program binds its own at build time and tests can drive the loop.
#include "engine/platform/KeyState.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/Settings.h"
#include "engine/shell/FrameLimiter.h"
#include "engine/shell/glwindow.h"
#include "engine/sound/SoundEngine.h"

#include <string>

struct ProgramTiming {
    int framesPerSecond;
};

// While paused the loop blocks on the window's events; it still wakes this often to take a counter
// reading, so that the loop turn before the first frame after a pause is never far behind.
constexpr int pausedWakeMilliseconds = 250;

// Only the Direct3D renderer can lose its graphics device.
template <class RendererT> bool lostGraphicsDevice(const RendererT& renderer) {
    if constexpr (requires { renderer.deviceLost; })
        return renderer.deviceLost;
    else
        return false;
}

// A game that shows its pause: told of every pause and resume, reads its keys while paused, asks to
// pause or resume, and says when its paused picture changed. Other games (tests) are never drawn while
// paused.
template <class Game>
concept ShowsPause = requires(Game* game) {
    game->setPaused(true);
    game->pausedTurn();
    game->pausedPictureChanged;
    game->pauseWanted;
    game->resumeWanted;
};

// A game that remembers its settings between runs, full screen among them.
template <class Game>
concept RemembersSettings = requires(Game* game) {
    game->useSettings(std::string());
    game->rememberFullScreen(true);
    game->settings.fullscreen;
};

template <class Game> void drawFrame(Game* game, auto& renderer) {
    renderer.beginFrame();
    game->render();
    renderer.endFrame();
    renderer.swapBuffers();
}

// A renderer that grows its per-frame buffers between frames can leave draws out of the frame that
// first needs more room (the Direct3D one does).
template <class RendererT> bool frameIncomplete(const RendererT& renderer) {
    if constexpr (requires { renderer.frameIncomplete; })
        return renderer.frameIncomplete;
    else
        return false;
}

// The paused picture is drawn once and then stays on screen: one drawn incomplete is drawn again, with
// the room the first drawing made.
template <class Game> void drawPausedPicture(Game* game, auto& renderer) {
    drawFrame(game, renderer);
    if (frameIncomplete(renderer))
        drawFrame(game, renderer);
}

// After the game's own frame: a pause it asked for (the help card) starts at the end of this turn.
template <class Game> void followPauseRequest(GLWindow& window, Game* game) {
    if constexpr (ShowsPause<Game>)
        if (game->pauseWanted) {
            game->pauseWanted = false;
            window.active = false;
            game->setPaused(true);
        }
}

// A turn that is paused at its end: the game reads its keys, then may resume (never drawn in this
// turn, so the next frame comes a full period later) or have its changed paused picture drawn.
template <class Game, class RendererT> void pausedTurn(GLWindow& window, Game* game, RendererT& renderer) {
    if constexpr (ShowsPause<Game>) {
        game->setPaused(true);
        game->pausedTurn();
        clearKeyTaps();
        if (game->resumeWanted) {
            game->resumeWanted = false;
            game->pausedPictureChanged = false;
            window.active = true;
            game->setPaused(false);
        } else if (game->pausedPictureChanged) {
            game->pausedPictureChanged = false;
            drawPausedPicture(game, renderer);
        }
    } else {
        clearKeyTaps();
    }
}

// Said when the window cannot be made or drawn into, naming the renderer's graphics interface.
template <class RendererT> std::string windowFailureMessage() {
    if constexpr (requires { RendererT::apiName; })
        return std::string("Unable to create the ") + RendererT::apiName + " Window";
    else
        return "Unable to create the window";
}

// The caller has attached the game to the window. Runs until the window is closed. Returns 0 after a normal end, 1 when the window cannot be created
// or drawn into, the game cannot be initialised or the graphics device is lost.
// soundBackend is SoundEngine::init's: tests hear the game through a loopback device.
template <class Game, class RendererT>
int runProgram(GLWindow& window, Game* game, RendererT& renderer, ProgramTiming timing,
               unsigned int soundBackend = SoundEngine::AUTOMATIC) {
    if (!window.create(1280, 720, 32, GLWindow::Windowed)) {
        showErrorMessageBox(windowFailureMessage<RendererT>().c_str(), "An error occurred");
        window.destroy();
        return 1;
    }
    renderer.window = &window;
    renderer.viewPort(0, 0, 1280, 720);
    // A renderer with nothing to draw with (no graphics device, no shader entry points) would leave
    // an empty window running: reported as a window that cannot be made. One that only misses a few
    // entry points runs on.
    if (!renderer.init() && !renderer.canDraw()) {
        showErrorMessageBox(windowFailureMessage<RendererT>().c_str(), "An error occurred");
        window.destroy();
        return 1;
    }

    SoundEngine sound;
    soundEngine = &sound;
    soundEngine->init(1, soundBackend, 0, 0, 2); // without an output device the game runs silent
    if constexpr (RemembersSettings<Game>) {
        game->useSettings(settingsPath());
        if (game->settings.fullscreen != window.isFullScreen())
            window.toggleFullScreen();
    }

    if (!game->init()) {
        showErrorMessageBox("Could not initialize the application", "An error occurred");
        window.destroy();
        soundEngine = nullptr; // the engine ends with this function; the game plays nothing after
        return 1;
    }
    // Files the picture cannot do without that could not be read: the player is told which, and the
    // game goes on without them.
    if constexpr (requires { game->unreadableEssentials; })
        if (!game->unreadableEssentials.empty())
            showErrorMessageBox(("These game files could not be read:\n" + game->unreadableEssentials).c_str(),
                                "Missing game files");
    renderer.endFrame();
    game->onResize(1280, 720);

    int result = 0;
    FrameLimiter limiter;
    limiter.start(timing.framesPerSecond);
    while (window.isRunning()) {
        // A turn that starts paused draws nothing of the running game, even when an event in its wait
        // resumes it: the next turn then waits a full period from this turn's counter reading, so the
        // first frame after a pause is as short as any other. A paused picture that changed is drawn
        // without waiting.
        const bool paused = !window.active;
        bool pictureDue = false;
        if constexpr (ShowsPause<Game>)
            pictureDue = game->pausedPictureChanged;
        if (paused && !pictureDue)
            window.waitForEvents(pausedWakeMilliseconds);
        else
            window.processEvents();
        soundEngine->suspend(!window.active); // the pause holds every voice too
        limiter.readCounter();
        if (!paused && window.active) {
            if constexpr (ShowsPause<Game>)
                game->setPaused(false);
            game->prepare(limiter.waitForFrame());
            clearKeyTaps();
            followPauseRequest(window, game);
            drawFrame(game, renderer); // when the game just paused itself, this is its paused picture
            if constexpr (ShowsPause<Game>)
                if (!window.active) // drawn again at once when it was drawn incomplete
                    game->pausedPictureChanged = frameIncomplete(renderer);
            if (lostGraphicsDevice(renderer)) {
                showErrorMessageBox("The graphics device was lost", "An error occurred");
                result = 1;
                break;
            }
        } else if (!window.active) {
            pausedTurn(window, game, renderer);
        } else if constexpr (ShowsPause<Game>) {
            game->setPaused(false);
        }
        soundEngine->suspend(!window.active);
        if constexpr (RemembersSettings<Game>)
            game->rememberFullScreen(window.isFullScreen());
        limiter.endTurn(); // also while paused, so the first frame after a pause is short
    }
    soundEngine->deinit();
    soundEngine = nullptr;
    window.destroy();
    return result;
}
