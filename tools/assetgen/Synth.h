#pragma once
// Small synthesis kit for the generated sounds: noise, filters, envelopes, a glottal voice with
// formants, and the loop and level helpers. Mono signals at 44.1 kHz, full scale ±1.
#include "tools/assetgen/Noise.h"

#include <cstddef>
#include <vector>

using Signal = std::vector<float>;

inline constexpr float kRate = 44100; // samples per second
inline size_t samplesFor(float seconds) { return size_t(seconds * kRate + 0.5f); }

// Second-order filter (RBJ cookbook forms), direct form I.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad lowpass(float hz, float q);
    static Biquad highpass(float hz, float q);
    static Biquad bandpass(float hz, float q); // 0 dB at the centre
    // Changes the coefficients and keeps the state, for filters that move.
    void retune(const Biquad& shape);
    float process(float x) {
        float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

Signal whiteNoise(size_t n, Random& random);
// Noise with energy falling 6 dB per octave, for rumbles.
Signal brownNoise(size_t n, Random& random);
// A smooth random curve in [-1, 1] with about `rate` turns per second.
Signal wander(size_t n, float rate, Random& random);

void lowpass(Signal& s, float hz, float q = 0.707f);
void highpass(Signal& s, float hz, float q = 0.707f);
void bandpass(Signal& s, float hz, float q);
// Low-pass filter for a signal that is already a loop: the filter runs through it once to settle
// as if the loop had been playing, so the filtered loop still joins end to start.
void lowpassLoop(Signal& s, float hz, float q = 0.707f);

// Adds src into dst starting at sample `at`, scaled by gain (clipped to dst's length).
void addInto(Signal& dst, const Signal& src, size_t at, float gain = 1);
float peak(const Signal& s);
// Scales s so that its RMS level is `dbfs` decibels relative to full scale, for mixing parts at
// chosen levels.
void setRms(Signal& s, float dbfs);
// Scales s so that its peak is at `dbfs` decibels below full scale (a negative number).
void normalise(Signal& s, float dbfs);
void normaliseStereo(Signal& left, Signal& right, float dbfs);
// Fades the start and end over the given seconds (raised cosine).
void fadeEdges(Signal& s, float inSeconds, float outSeconds);

// Turns a signal of length + crossfade samples into a seamless loop of `length` samples: the tail
// past `length` is faded into the start with equal power, so the end runs on into the beginning.
Signal makeLoop(const Signal& s, size_t length, size_t crossfade);

// Interleaves two channels.
std::vector<float> interleave(const Signal& left, const Signal& right);

// A voice: a glottal pulse train following a pitch curve, shaped by moving vowel formants.
struct VoiceFrame {
    float pitch;      // fundamental in hertz
    float f1, f2, f3; // formant centres in hertz
    float loudness;   // 0..1
};
struct VoiceStyle {
    float brightness = 0.5f; // 0 soft (murmur) .. 1 harsh (scream)
    float breath = 0.1f;     // share of aspiration noise
    float roughness = 0;     // pitch-period irregularity for strained voices
};
// frames are sampled every `frameSeconds`; the voice interpolates between them.
Signal voice(const std::vector<VoiceFrame>& frames, float frameSeconds, const VoiceStyle& style, Random& random);

// Smoothstep from 0 to 1 over t in [0, 1].
float smoothstep01(float t);

// Vowel formants (adult male; multiply by about 1.17 for a female voice).
struct Vowel {
    float f1, f2, f3;
};
Vowel vowelFormants(char vowel); // 'a', 'e' (as in bed), 'i', 'o', 'u', 'x' (as in bat)
