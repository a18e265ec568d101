// The whole OpenGL game played for several rounds by a random player, in a real window (Mesa
// llvmpipe under Xvfb) with the sound engine running (OpenAL Soft's null output unless
// ALSOFT_DRIVERS says otherwise): random frame times with stalls, minimised and resized windows,
// and after every frame the game's invariants and the GL error state are checked.
//
// Rounds end with Space: most once the rocket has flown and the end text is shown, every third one
// from the second on part-way through. Resident memory is read at the start of every round from the
// second on, once a whole round has warmed the driver's caches, and at the end, and must not grow
// beyond a small margin, the lasting rise after rounds busier than any before excepted.
// CENDRAK_SOAK_ROUNDS sets the number of rounds (2 by default, about 4500 frames), CENDRAK_SOAK_SEED
// the player's seed; the figures are printed and recorded as test properties.
#include "engine/gl/Renderer.h"
#include "engine/platform/KeyState.h"
#include "engine/shell/InputManager.h"
#include "engine/shell/glwindow.h"
#include "tests/support/ProgramWindow.h"
#include "game/Cendrak.h"
#include "tests/soak/GameInvariants.h"
#include "tests/soak/RandomPlayer.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Resident set size from /proc/self/statm (second field, in pages), in bytes.
long long residentBytes() {
    FILE* file = std::fopen("/proc/self/statm", "r");
    long long size = 0, resident = 0;
    if (!file)
        return -1;
    const bool read = std::fscanf(file, "%lld %lld", &size, &resident) == 2;
    std::fclose(file);
    return read ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// The most the process has held resident, from the VmHWM line of /proc/self/status, in bytes.
long long peakResidentBytes() {
    FILE* file = std::fopen("/proc/self/status", "r");
    long long kilobytes = -1;
    char line[256];
    while (file && std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "VmHWM: %lld kB", &kilobytes) == 1)
            break;
    if (file)
        std::fclose(file);
    return kilobytes * 1024;
}

unsigned environmentNumber(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' ? (unsigned)value : fallback;
}

double megabytes(long long bytes) { return (double)bytes / (1024.0 * 1024.0); }

// Memory the process may gain between the start of the second round and the end: the driver's and
// the allocator's caches settling, not a leak. A round is about 4000 frames, so a leak of a kilobyte
// a frame exceeds it within one.
constexpr long long memoryMargin = 4ll * 1024 * 1024;
// What the driver keeps also follows the load of the last rounds, by several megabytes either way,
// so long runs are allowed a little more: far less than the kilobyte a frame a leak would add.
constexpr long long memoryMarginPerFrame = 100;

// AddressSanitizer holds freed memory back in quarantine (256 MB by default), so resident memory
// tells nothing there: the figures are printed, not judged.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoryJudged = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memoryJudged = false;
#else
constexpr bool memoryJudged = true;
#endif
#else
constexpr bool memoryJudged = true;
#endif

// Growth from the first memory reading to the last that a leak would have to explain. Mesa's llvmpipe
// keeps part of what it allocated in the draw calls of the busiest frames so far (a heap profile puts
// the kept blocks under the sprites' draw calls), so a round that drew more walkers at once than any
// before it may raise memory for good. The lasting part of such a round's rise, up to the lowest
// reading after it, is not counted; a leak keeps rising after it and is. readings[i] and
// readings[i + 1] are taken before and after round i of raisedPeak.
long long unexplainedGrowth(const std::vector<long long>& readings, const std::vector<bool>& raisedPeak) {
    long long excused = 0;
    for (size_t i = 0; i + 1 < readings.size() && i < raisedPeak.size(); i++)
        if (raisedPeak[i]) {
            const long long lowestAfter = *std::min_element(readings.begin() + (long)i + 1, readings.end());
            excused += std::max(0ll, lowestAfter - readings[i]);
        }
    return readings.back() - readings.front() - excused;
}

struct RoundFigures {
    unsigned long long frames = 0;
    float gameSeconds = 0;
    unsigned maxInhabitants = 0, maxRunners = 0, maxLumberjacks = 0;
    unsigned maxWalkers = 0; // inhabitants, burning runners and lumberjacks drawn in one frame
    unsigned saved = 0;
    bool launched = false;
};

} // namespace

class SoakTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        setenv("ALSOFT_DRIVERS", "null", 0); // read by OpenAL Soft when it opens its first device
        window = programWindow(480, 270);
    }

protected:
    std::unique_ptr<Cendrak> game;
    SoundEngine sound;
    int width = 480, height = 270; // the client size the game was last told
    unsigned long long frameCount = 0;
    unsigned round = 0;
    uint32_t seed = 0;

    void SetUp() override {
        ASSERT_NE(window, nullptr) << "no OpenGL window; run under xvfb-run";
        releaseAllKeys();
        inputManager.incoming = {};
        inputManager.current = {};
        Renderer::renderer.window = window;
        Renderer::renderer.viewPort(0, 0, width, height);
        ASSERT_TRUE(Renderer::renderer.init());
        soundEngine = &sound;
        sound.init(1, 0, 0, 0, 2); // without an output the game runs silent, as the program does
        game = std::make_unique<Cendrak>();
        ASSERT_TRUE(game->init());
        game->onResize(width, height);
    }

    void TearDown() override {
        game.reset();
        sound.deinit();
        soundEngine = nullptr;
        releaseAllKeys();
        inputManager.incoming = {};
    }

    void resize(int w, int h) {
        width = w;
        height = h;
        if (w > 0 && h > 0) // a minimised window keeps its size; the game is told 0 x 0
            SDL_SetWindowSize(window->windowHandle, w, h);
        game->onResize(w, h);
    }

    // One frame of the random player as the program runs it, then every invariant.
    void frame(RandomPlayer& player) {
        const FrameRequest request = player.next(*game, width, height);
        if (request.resize)
            resize(request.width, request.height);
        frame(request.seconds);
    }

    void frame(float seconds) {
        game->prepare(seconds);
        clearKeyTaps();
        Renderer::renderer.beginFrame();
        game->render();
        Renderer::renderer.endFrame();
        Renderer::renderer.swapBuffers();
        // The window's own events (the resizes) are not the player's: dropped, so none pile up.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        frameCount++;

        const std::string broken = brokenInvariant(*game);
        ASSERT_EQ(broken, "") << where(seconds);
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << where(seconds);
    }

    // Resident memory of a game just started, drawn in the starting window. The driver's memory for
    // a frame's commands grows with the sprites drawn, and the window's buffers with its size, so
    // every measurement is taken in the same state; the allocator hands its free pages back first,
    // so what is left is what the process holds.
    long long settledMemory(int startWidth, int startHeight, const char* when) {
        const int w = width, h = height;
        resize(startWidth, startHeight);
        for (int i = 0; i < 3; i++)
            frame(1.0f / 70.0f);
        resize(w, h);
        malloc_trim(0);
        const long long bytes = residentBytes();
        const struct mallinfo2 heap = mallinfo2();
        std::printf("resident memory %s: %.1f MB (heap in use %.1f MB)\n", when, megabytes(bytes),
                    megabytes((long long)(heap.uordblks + heap.hblkhd)));
        std::fflush(stdout);
        return bytes;
    }

    std::string where(float seconds) const {
        char text[160];
        std::snprintf(text, sizeof text, "round %u, frame %llu of %.4f s, window %d x %d, seed %u", round + 1,
                      frameCount, seconds, width, height, seed);
        return text;
    }

    static inline GLWindow* window = nullptr;
};

TEST_F(SoakTest, RandomPlayKeepsInvariantsAndMemoryFlat) {
    const unsigned rounds = std::max(2u, environmentNumber("CENDRAK_SOAK_ROUNDS", 2));
    seed = environmentNumber("CENDRAK_SOAK_SEED", 20240611);
    RandomPlayer player(seed);
    std::mt19937 roundRandom(seed ^ 0x5eed);
    const auto started = std::chrono::steady_clock::now();
    std::vector<long long> memoryReadings; // from the start of the second round on, then at the end
    std::vector<bool> roundRaisedPeak;     // whether each round from the second on drew a new most
    unsigned peakWalkers = 0;
    unsigned long long framesAtSecondRound = 0;
    float gameSeconds = 0;

    const int startWidth = width, startHeight = height;
    for (round = 0; round < rounds; round++) {
        if (round >= 1) {
            const std::string when = "at the start of round " + std::to_string(round + 1);
            memoryReadings.push_back(settledMemory(startWidth, startHeight, when.c_str()));
            if (round == 1)
                framesAtSecondRound = frameCount;
        }
        if (HasFatalFailure())
            return;
        RoundFigures figures;
        const float start = game->gameTime;
        // Every third round from the second on is given up after 5 to 20 s of play; the others are
        // played on for 0.2 to 2 s once the end text shows.
        const float giveUp = round % 3 == 1 ? std::uniform_real_distribution<float>(5.0f, 20.0f)(roundRandom) : 1e9f;
        const float linger = std::uniform_real_distribution<float>(0.2f, 2.0f)(roundRandom);
        float endShown = -1.0f;
        for (;;) {
            frame(player);
            if (HasFatalFailure())
                return;
            const float played = game->gameTime - start;
            figures.frames++;
            figures.maxInhabitants = std::max(figures.maxInhabitants, game->nbBonshommes);
            figures.maxRunners = std::max(figures.maxRunners, game->nbBurningBonshommes);
            figures.maxLumberjacks = std::max(figures.maxLumberjacks, game->nbBucherons);
            figures.maxWalkers =
                std::max(figures.maxWalkers, game->nbBonshommes + game->nbBurningBonshommes + game->nbBucherons);
            figures.saved = game->nbSaved;
            figures.launched = game->rocketLaunched;
            if (endShown < 0.0f && game->rocketFlying && game->rocketSprite.position.y > 20.0f)
                endShown = played;
            if (played >= giveUp || (endShown >= 0.0f && played - endShown >= linger))
                break;
            ASSERT_LT(played, 900.0f) << "the fire never reached the launch pad; seed " << seed;
        }
        figures.gameSeconds = game->gameTime - start;
        gameSeconds += figures.gameSeconds;
        if (round >= 1)
            roundRaisedPeak.push_back(figures.maxWalkers > peakWalkers);
        peakWalkers = std::max(peakWalkers, figures.maxWalkers);
        std::printf("round %u: %llu frames, %.1f s of game time, %s, %u saved, up to %u inhabitants, %u burning "
                    "runners, %u lumberjacks, %u walkers at once%s\n",
                    round + 1, figures.frames, figures.gameSeconds, figures.launched ? "rocket launched" : "given up",
                    figures.saved, figures.maxInhabitants, figures.maxRunners, figures.maxLumberjacks,
                    figures.maxWalkers, round >= 1 && roundRaisedPeak.back() ? " (the most yet)" : "");
        std::fflush(stdout);

        // Space held for one to three frames starts exactly one new game.
        setKeyDown(Key::Space, true);
        const int held = std::uniform_int_distribution<int>(1, 3)(roundRandom);
        for (int i = 0; i < held; i++) {
            frame(player);
            if (HasFatalFailure())
                return;
            if (i == 0) {
                ASSERT_FALSE(game->rocketLaunched) << "Space did not start a new game";
                ASSERT_EQ(game->nbSaved, 0u);
            }
        }
        setKeyDown(Key::Space, false);
    }

    memoryReadings.push_back(settledMemory(startWidth, startHeight, "at the end"));
    if (HasFatalFailure())
        return;
    const long long memoryAtSecondRound = memoryReadings.front(), memoryAtEnd = memoryReadings.back();
    const long long growth = unexplainedGrowth(memoryReadings, roundRaisedPeak);
    const long long allowed = memoryMargin + memoryMarginPerFrame * (long long)(frameCount - framesAtSecondRound);
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%u rounds, %llu frames, %.1f s of game time in %.1f s; resident memory %.1f MB at the second "
                "round, %.1f MB at the end (%.1f MB not explained by busier rounds), %.1f MB at most; %llu stalls, "
                "%llu frames of no time\n",
                rounds, frameCount, gameSeconds, wallSeconds, megabytes(memoryAtSecondRound), megabytes(memoryAtEnd),
                megabytes(growth), megabytes(peakResidentBytes()), player.stalls, player.zeroFrames);
    RecordProperty("frames", std::to_string(frameCount));
    RecordProperty("residentAtSecondRound", std::to_string(memoryAtSecondRound));
    RecordProperty("residentAtEnd", std::to_string(memoryAtEnd));

    ASSERT_GT(memoryAtSecondRound, 0) << "/proc/self/statm unreadable";
    if (memoryJudged) {
        EXPECT_LE(growth, allowed) << "grew from " << megabytes(memoryAtSecondRound) << " MB to "
                                   << megabytes(memoryAtEnd) << " MB, " << megabytes(growth)
                                   << " MB of it not explained by busier rounds, " << megabytes(allowed)
                                   << " MB allowed";
    }
}
