// The built game played through real X input in a private X server, judged by screenshots the way a
// player sees it: gauges, flames, water bombers, the spray's arrows, the axe's mark, pause, retry and
// the end of a whole round. The pictures of each check are left in <build>/play-screenshots/.
#include "tests/play/PlayHarness.h"

#include <algorithm>
#include <chrono>

namespace {

// Flames in map cell (x, y), counted over its middle so that neighbours do not count.
int flamesIn(const Screen& s, int x, int y) {
    const int cx = PlayHarness::cellX((float)x), cy = PlayHarness::cellY((float)y);
    return s.count(cx - 25, cy - 25, cx + 25, cy + 25, isFlame);
}

// Whitish pixels at the very centre of a cell: where arrows and the axe mark draw, away from the
// hover outline along the cell's edges.
int marksIn(const Screen& s, int x, int y) {
    const int cx = PlayHarness::cellX((float)x), cy = PlayHarness::cellY((float)y);
    return s.count(cx - 12, cy - 12, cx + 12, cy + 12, isWhitish);
}

int gaugeLength(const Screen& s, int i, Color colour) {
    int x = 100;
    while (x < PlayHarness::width && near(s.at(x, gaugeRow(i)), colour, 8))
        x++;
    return x - 100;
}

// The end lines are pure white, around the window's middle. Counted left of the rocket's column
// only: its white body crosses the same rows on its way up.
int endTextPixels(const Screen& s) {
    return s.count(300, 340, 780, 440, [](Color c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; });
}

} // namespace

class PlayTest : public ::testing::Test {
protected:
    PlayHarness game;

    static void SetUpTestSuite() {
        missing = PlayHarness::missingTool();
        if (missing.empty())
            serverReady = PlayHarness::startServer(serverProblem);
    }
    static void TearDownTestSuite() { PlayHarness::stopServer(); }

    void SetUp() override {
        if (!missing.empty())
            GTEST_SKIP() << missing << " is missing (scripts/deps installs it)";
        ASSERT_TRUE(serverReady) << serverProblem;
        std::string reason;
        ASSERT_TRUE(game.startGame(reason)) << reason;
        // Park the pointer over a quiet cell low on the left, so its outline is out of the way.
        PlayHarness::moveTo(PlayHarness::cellX(2), PlayHarness::cellY(1));
    }
    void TearDown() override { game.stopGame(); }

    static std::string shotName(const char* what) {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + what + ".png";
    }

    static inline std::string missing;
    static inline bool serverReady = false;
    static inline std::string serverProblem;
};

// What the player sees first: four full light gauges, flames up both edges and nowhere inside, the
// rocket on its pad.
TEST_F(PlayTest, StartOfGame) {
    const Screen s = PlayHarness::screenshot(shotName("start"));
    ASSERT_FALSE(s.empty());
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(gaugeLength(s, i, gaugeWaiting), 200, 2) << "gauge " << i;
    int edgeFlames = 0;
    for (int y = 3; y <= 7; y++)
        edgeFlames += flamesIn(s, 0, y) + flamesIn(s, 20, y);
    EXPECT_GT(edgeFlames, 1000);
    for (int x = 6; x <= 12; x++)
        EXPECT_EQ(flamesIn(s, x, 3), 0) << "column " << x;
    // The rocket's white body stands over the pad centre (14, 2).
    EXPECT_GT(s.count(PlayHarness::cellX(14) - 15, PlayHarness::cellY(2), PlayHarness::cellX(14) + 15,
                      PlayHarness::cellY(4), isWhitish),
              400);
}

// A line drawn down the burning left edge sends a bomber (its gauge darkens), which puts the three
// cells out and comes back with one unit of water left.
TEST_F(PlayTest, WaterBomberPutsOutALine) {
    Screen before = PlayHarness::screenshot(shotName("before"));
    for (int y = 4; y <= 6; y++)
        ASSERT_GT(flamesIn(before, 0, y), 100) << "row " << y << " burns from the start";
    PlayHarness::drag(PlayHarness::cellX(0), PlayHarness::cellY(6), PlayHarness::cellX(0), PlayHarness::cellY(4));
    PlayHarness::moveTo(PlayHarness::cellX(2), PlayHarness::cellY(1));

    Screen s;
    EXPECT_TRUE(PlayHarness::waitFor([](const Screen& s) { return near(s.at(150, gaugeRow(0)), gaugeFlying); }, 60, s))
        << "the first bomber's gauge turns dark while it flies";
    // Drenched cells turn blue, most strongly just after the drop, and fade within about two seconds
    // as the edge heats again: the tint is judged only when the picture that first shows the cells
    // out came soon after one that showed them burning, which a busy machine may not give.
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastBurning = Clock::now(), outSeen = lastBurning;
    bool out = false;
    for (const Clock::time_point end = Clock::now() + std::chrono::seconds(60); !out && Clock::now() < end;) {
        const Clock::time_point asked = Clock::now();
        s = PlayHarness::screenshot();
        ASSERT_FALSE(s.empty());
        out = flamesIn(s, 0, 4) + flamesIn(s, 0, 5) + flamesIn(s, 0, 6) < 30;
        if (out)
            outSeen = Clock::now();
        else
            lastBurning = asked;
    }
    ASSERT_TRUE(out) << "the three cells are put out";
    const Color wet = s.at(PlayHarness::cellX(0) + 20, PlayHarness::cellY(5) - 20);
    if (std::chrono::duration<double>(outSeen - lastBurning).count() < 0.8) {
        EXPECT_GT(wet.b, wet.r) << "drenched, blue: " << wet;
    }
    PlayHarness::screenshot(shotName("drenched"));

    // Back home with one unit of the four (50 of 200 pixels), it refills at one unit a second: the
    // first picture that shows it home may come late on a busy machine, so the bound grows with the
    // time since the last picture of it flying (none when it was home before this loop began).
    Clock::time_point lastFlying, home;
    bool sawFlying = false, isHome = false;
    for (const Clock::time_point end = Clock::now() + std::chrono::seconds(60); !isHome && Clock::now() < end;) {
        const Clock::time_point asked = Clock::now(); // the picture is taken after this and before the next
        s = PlayHarness::screenshot();
        ASSERT_FALSE(s.empty());
        isHome = near(s.at(110, gaugeRow(0)), gaugeWaiting);
        if (isHome)
            home = Clock::now();
        else
            lastFlying = asked, sawFlying = true;
    }
    ASSERT_TRUE(isHome) << "back home, light again";
    const int left = gaugeLength(s, 0, gaugeWaiting);
    EXPECT_GE(left, 48) << "at least the unit it brought back";
    if (sawFlying) {
        const double refilling = std::chrono::duration<double>(home - lastFlying).count() + 0.1; // a frame
        EXPECT_LE(left, std::min(200.0, 52 + 50 * refilling)) << "three of four units used, refilling";
    }
    EXPECT_NEAR(gaugeLength(s, 1, gaugeWaiting), 200, 2) << "the others stayed home";
}

// The wheel chooses the tool: up once is the spray, whose drag paints an arrow on grass; down once
// from the water bomber is the axe, whose click marks a tree. Space starts again on a clean map.
TEST_F(PlayTest, SprayArrowAxeMarkAndRetry) {
    const Screen before = PlayHarness::screenshot(shotName("before"));
    ASSERT_EQ(marksIn(before, 3, 2), 0);
    ASSERT_EQ(marksIn(before, 9, 6), 0);

    PlayHarness::wheelUp();
    PlayHarness::sleep(0.3);
    PlayHarness::drag(PlayHarness::cellX(3), PlayHarness::cellY(2), PlayHarness::cellX(3), PlayHarness::cellY(2) + 45);
    PlayHarness::moveTo(PlayHarness::cellX(2), PlayHarness::cellY(1));
    PlayHarness::wheelDown(); // back to the water bomber
    PlayHarness::wheelDown(); // and round to the axe
    PlayHarness::sleep(0.3);
    PlayHarness::drag(PlayHarness::cellX(9), PlayHarness::cellY(6), PlayHarness::cellX(9), PlayHarness::cellY(6));
    PlayHarness::moveTo(PlayHarness::cellX(2), PlayHarness::cellY(1));
    PlayHarness::sleep(0.5);

    const Screen marked = PlayHarness::screenshot(shotName("marked"));
    EXPECT_GT(marksIn(marked, 3, 2), 20) << "an arrow on the grass";
    EXPECT_GT(marksIn(marked, 9, 6), 20) << "the axe mark on the tree";

    PlayHarness::key("space");
    Screen s;
    EXPECT_TRUE(
        PlayHarness::waitFor([](const Screen& s) { return marksIn(s, 3, 2) == 0 && marksIn(s, 9, 6) == 0; }, 60, s))
        << "a new game has no marks";
    PlayHarness::screenshot(shotName("retried"));
}

// Escape freezes the picture; Escape again lets it move.
TEST_F(PlayTest, EscapePauses) {
    PlayHarness::key("Escape");
    // The pause shows from the next frame, which a busy machine may draw late: two pictures a second
    // apart must come out the same within a few tries (running, the flames change every frame).
    Screen a, b;
    bool frozen = false;
    for (int attempt = 0; attempt < 10 && !frozen; attempt++) {
        PlayHarness::sleep(0.5);
        a = PlayHarness::screenshot();
        PlayHarness::sleep(1.0);
        b = PlayHarness::screenshot();
        frozen = a.differences(b, 0, 0, PlayHarness::width, PlayHarness::height, 0) == 0;
    }
    EXPECT_TRUE(frozen) << "the picture stands still";
    PlayHarness::screenshot(shotName("paused"));

    PlayHarness::key("Escape");
    PlayHarness::sleep(1.0);
    const Screen c = PlayHarness::screenshot(shotName("running"));
    EXPECT_GT(a.differences(c, 0, 0, PlayHarness::width, PlayHarness::height), 500) << "flames and people move";
}

// The pause is seen: the picture dims and says so; F1 puts the help card over it, and hiding the card
// leaves the pause that Escape began. Pixels are judged over the map's middle, away from the edges'
// flames, where the card's and the pause's white text lie.
TEST_F(PlayTest, PauseAndHelpAreShown) {
    auto brightness = [](const Screen& s) {
        long total = 0;
        for (int y = 100; y < 600; y += 4)
            for (int x = 200; x < 1080; x += 4) {
                const Color c = s.at(x, y);
                total += c.r + c.g + c.b;
            }
        return total;
    };
    auto whiteText = [](const Screen& s, int y0, int y1) {
        return s.count(200, y0, 1080, y1, [](Color c) { return c.r >= 240 && c.g >= 240 && c.b >= 240; });
    };
    const Screen running = PlayHarness::screenshot();
    ASSERT_FALSE(running.empty());
    const long lit = brightness(running);

    PlayHarness::key("Escape");
    Screen s;
    EXPECT_TRUE(PlayHarness::waitFor([&](const Screen& p) { return brightness(p) < lit * 7 / 10; }, 30, s))
        << "the paused picture is dimmed";
    EXPECT_GT(whiteText(s, 300, 420), 300) << "and says Pause";
    PlayHarness::screenshot(shotName("paused"));

    PlayHarness::key("F1");
    EXPECT_TRUE(PlayHarness::waitFor([&](const Screen& p) { return whiteText(p, 60, 300) > 2000; }, 30, s))
        << "the help card's lines";
    PlayHarness::screenshot(shotName("help"));
    PlayHarness::key("F1");
    EXPECT_TRUE(PlayHarness::waitFor([&](const Screen& p) { return whiteText(p, 60, 300) < 500; }, 30, s))
        << "the card goes";
    EXPECT_LT(brightness(s), lit * 7 / 10) << "still paused";

    PlayHarness::key("Escape");
    EXPECT_TRUE(PlayHarness::waitFor([&](const Screen& p) { return brightness(p) > lit * 8 / 10; }, 30, s))
        << "running again, undimmed";
}

// A whole round left alone: the fire reaches the pad, the rocket lifts off, and the two end lines
// appear centred; Space starts a new round.
TEST_F(PlayTest, WholeRoundToTheEndLines) {
    Screen s;
    ASSERT_TRUE(PlayHarness::waitFor([](const Screen& s) { return endTextPixels(s) > 1000; }, 1000, s))
        << "no end lines within 1000 s";
    PlayHarness::sleep(0.5);
    s = PlayHarness::screenshot(shotName("end"));
    int left = PlayHarness::width, right = 0;
    for (int y = 340; y < 440; y++)
        for (int x = 0; x < PlayHarness::width; x++) {
            const Color c = s.at(x, y);
            if (c.r >= 250 && c.g >= 250 && c.b >= 250)
                left = std::min(left, x), right = std::max(right, x);
        }
    EXPECT_NEAR((left + right) / 2, PlayHarness::width / 2, 12) << left << " .. " << right;
    EXPECT_GT(right - left, 400);

    PlayHarness::key("space");
    EXPECT_TRUE(PlayHarness::waitFor([](const Screen& s) { return endTextPixels(s) < 100; }, 60, s))
        << "the end lines go with a new round";
    EXPECT_TRUE(PlayHarness::waitFor([](const Screen& s) { return flamesIn(s, 8, 3) == 0; }, 60, s))
        << "the new round starts with fire at the edges only";
    PlayHarness::screenshot(shotName("new-round"));
}
