#pragma once
// The sprite scene that our renderer and the SFML peer both draw, so that their figures compare:
// `count` square sprites of `size` pixels, one draw each, from one RGBA picture of the same size,
// spread over a 1280 x 720 window at fixed pseudo-random places. Alpha blending is on in both; the
// picture has a transparent rim so that blending really mixes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace SpriteScene {

constexpr int windowWidth = 1280; // pixels, the game's window
constexpr int windowHeight = 720;

// (sprite count, sprite size in pixels): 256 to 4096 draws spans an empty map to the heaviest game
// scene (about 320 tiles, 320 fires, 320 tints and three sprites per inhabitant); 32 pixels sits
// between an inhabitant (15 x 30) and a tile (61 x 61), 64 pixels shows the cost of filling and
// 4 pixels leaves almost nothing but the cost of a draw call.
struct Case {
    int count;
    int size;
};
constexpr Case cases[] = {{256, 4}, {4096, 4}, {256, 32}, {1024, 32}, {4096, 32}, {1024, 64}};

// Lower-left corner of sprite i in pixels from the window's lower-left corner; the whole sprite
// stays inside the window. A fixed linear congruential walk, identical for both renderers.
inline void corner(int i, int size, int& x, int& y) {
    uint32_t h = (uint32_t)i * 2654435761u + 12345u;
    x = (int)(h % (uint32_t)(windowWidth - size));
    h = h * 1103515245u + 12345u;
    y = (int)((h >> 8) % (uint32_t)(windowHeight - size));
}

// size x size RGBA pixels, rows from the top: an orange disc fading to transparent at the rim.
inline std::vector<uint8_t> picture(int size) {
    std::vector<uint8_t> pixels((size_t)size * size * 4);
    const float centre = (size - 1) / 2.0f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float dx = (x - centre) / centre, dy = (y - centre) / centre;
            float d = dx * dx + dy * dy;
            uint8_t* p = &pixels[((size_t)y * size + x) * 4];
            p[0] = 240;
            p[1] = (uint8_t)(120 + 100 * (y % 8) / 8);
            p[2] = 40;
            p[3] = d >= 1 ? 0 : (uint8_t)(255 * (1 - d * d));
        }
    return pixels;
}

// The red drawn at a sprite's centre over the black cleared window is at least this much (the
// picture's centre has red 240 and nearly full alpha): read back once to prove that the scene was
// drawn.
constexpr int drawnRed = 200;

} // namespace SpriteScene
