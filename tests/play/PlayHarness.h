#pragma once
// The real game program, played from outside: a private X server (Xvfb, so that no other test's
// window gets into the pictures and no pointer is shared), the built cendrak_gl started in the
// build folder on it, real X input through xdotool, and screenshots of the whole screen taken with
// xwd (those kept are turned into PNG by ImageMagick's convert).
// The screen is 1280 x 720, the game's window size, so the window covers it exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

struct Color {
    int r, g, b;
};

inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// One screenshot, rows from the bottom like the game's pixels.
struct Screen {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    bool empty() const { return rgb.empty(); }
    // x from the left, y from the bottom.
    Color at(int x, int y) const {
        const unsigned char* p = &rgb[((size_t)y * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Pixels of the rectangle [x0, x1) x [y0, y1) that pass `test`.
    int count(int x0, int y0, int x1, int y1, const std::function<bool(Color)>& test) const;
    // Pixels that differ by more than `tolerance` in a channel, over the rectangle.
    int differences(const Screen& other, int x0, int y0, int x1, int y1, int tolerance = 24) const;
};

// Flames: bright red to yellow, little blue.
inline bool isFlame(Color c) { return c.r > 200 && c.g > 60 && c.g < 210 && c.b < 90; }
inline bool isWhitish(Color c) { return c.r > 200 && c.g > 200 && c.b > 200; }
inline bool near(Color c, Color o, int tolerance = 6) {
    return std::abs(c.r - o.r) <= tolerance && std::abs(c.g - o.g) <= tolerance && std::abs(c.b - o.b) <= tolerance;
}

class PlayHarness {
public:
    static constexpr int width = 1280, height = 720;

    // The first of the outside programs used here that is not installed, or "".
    static std::string missingTool();
    // Starts the private X server, once; false with a reason when it does not start.
    static bool startServer(std::string& reason);
    static void stopServer();

    // Starts the game and waits for its window and its first pictures.
    bool startGame(std::string& reason);
    void stopGame();
    ~PlayHarness() { stopGame(); }

    // Real X input. Positions are the game's pixels: x from the left, y from the bottom.
    static void moveTo(int x, int y);
    static void press();
    static void release();
    static void drag(int x0, int y0, int x1, int y1);
    static void wheelUp();
    static void wheelDown();
    static void key(const char* name); // X key name: "space", "Escape"

    // The whole screen; empty, and the test failed, when no picture can be taken.
    static Screen screenshot(const std::string& savedAs = "");
    // Screenshots until `done` holds or `seconds` pass; the last one in `last`.
    static bool waitFor(const std::function<bool(const Screen&)>& done, double seconds, Screen& last);
    static void sleep(double seconds);

    // The game's pixel at the centre of map cell (x, y) in a 1280 x 720 window: 21 cells across
    // 1280 pixels, the lower-left corner of cell (0, 0) at pixel (0, 0).
    static int cellX(float x) { return (int)((x + 0.5f) * width / 21.0f); }
    static int cellY(float y) { return (int)((y + 0.5f) * width / 21.0f); }

    static std::string shotFolder(); // where failing tests leave their pictures

private:
    int gamePid = -1;
    static inline std::string display;
    static inline std::string configFolder; // XDG_CONFIG_HOME of the games started here
};

// Gauge i's row in the game's pixels and its colours.
inline int gaugeRow(int i) { return 700 - 25 * i; }
inline const Color gaugeWaiting = {79, 152, 255};
inline const Color gaugeFlying = {42, 82, 137};
