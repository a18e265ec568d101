#pragma once
// Deterministic randomness for the generator: integer hashes, a small seeded generator, and gradient
// noise that wraps around with a whole-number period, so that tiles drawn from it join without seams.
#include <cstdint>

uint32_t hash32(uint32_t x);
// Uniform in [0, 1) from a lattice point and a seed.
float hashUnit(int x, int y, uint32_t seed);

// Gradient noise in about [-1, 1], repeating every `period` units in x and y.
float periodicNoise(float x, float y, int period, uint32_t seed);
// Sum of `octaves` layers of periodic noise, each at twice the frequency and `gain` times the
// amplitude of the one before; normalised to about [-1, 1].
float periodicFbm(float x, float y, int period, int octaves, float gain, uint32_t seed);

// Small xorshift generator: same seed, same sequence, on every machine.
class Random {
public:
    explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next();
    float unit();                    // [0, 1)
    float range(float lo, float hi); // [lo, hi)
    float symmetric();               // [-1, 1)

private:
    uint64_t state;
};
