/*
 * Derives all randomness from integer mixing, so equal inputs give equal results. Lattice points
 * are hashed to gradient angles, which periodicNoise blends and periodicFbm layers; Random instead
 * steps through a sequence, so the order of its calls matters.
 */
#include "tools/assetgen/Noise.h"

#include <cmath>

uint32_t hash32(uint32_t x) {
    // Integer finaliser with good avalanche (from the MurmurHash3 family of mixers).
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

float hashUnit(int x, int y, uint32_t seed) {
    // The hash of y and the seed is mixed into x before the outer hash, so swapping x and y gives
    // a different value.
    uint32_t h = hash32(uint32_t(x) * 0x8DA6B343u ^ hash32(uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu));
    // Keeping 24 bits lets the float hold the integer exactly, so the largest result stays below
    // 1.
    return float(h >> 8) / 16777216.0f;
}

namespace {

// The remainder of a negative number is negative in C++; adding the period fixes that: -1 with
// period 12 gives 11.
int wrap(int v, int period) { return ((v % period) + period) % period; }

float gradient(int ix, int iy, float dx, float dy, uint32_t seed) {
    float angle = hashUnit(ix, iy, seed) * 6.2831853f;
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

// Slope and curvature are zero at 0 and 1, which hides the cell borders.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

} // namespace

float periodicNoise(float x, float y, int period, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = int(fx), y0 = int(fy);
    float dx = x - fx, dy = y - fy;
    // Only the corner indices wrap; the offsets dx and dy come from the unwrapped position.
    int ax = wrap(x0, period), bx = wrap(x0 + 1, period);
    int ay = wrap(y0, period), by = wrap(y0 + 1, period);
    float n00 = gradient(ax, ay, dx, dy, seed);
    float n10 = gradient(bx, ay, dx - 1, dy, seed);
    float n01 = gradient(ax, by, dx, dy - 1, seed);
    float n11 = gradient(bx, by, dx - 1, dy - 1, seed);
    float u = fade(dx), v = fade(dy);
    float a = n00 + (n10 - n00) * u;
    float b = n01 + (n11 - n01) * u;
    // Unit gradients reach at most about 0.707 in two dimensions, so the square root of 2
    // stretches the result to about 1.
    return 1.41421356f * (a + (b - a) * v);
}

float periodicFbm(float x, float y, int period, int octaves, float gain, uint32_t seed) {
    float sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * periodicNoise(x, y, period, seed + 101u * uint32_t(i));
        total += amplitude;
        amplitude *= gain;
        x *= 2;
        y *= 2;
        // The period doubles with the coordinates, so every layer still repeats over the original
        // distance. At least one octave is needed, or total stays 0.
        period *= 2;
    }
    return sum / total;
}

// A zero state would stay zero for ever; the + 1 in the constructor makes seed 0 usable.
uint32_t Random::next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return uint32_t((state * 0x2545F4914F6CDD1Dull) >> 32);
}

float Random::unit() { return float(next() >> 8) / 16777216.0f; }
float Random::range(float lo, float hi) { return lo + (hi - lo) * unit(); }
float Random::symmetric() { return range(-1, 1); }
