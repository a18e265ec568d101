/*
 * Provides the building blocks of the synthesised sounds: noise sources, second-order filters,
 * level and mixing helpers, loop making and a formant voice. Most helpers work in place on a whole
 * signal, so a sound is made by generating layers, shaping them, summing them with addInto and
 * setting the final level last. Randomness comes from the caller's Random, so the order of calls
 * decides which numbers each layer gets.
 */
#include "tools/assetgen/Synth.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float twoPi = 6.2831853f;
}

// The coefficients are divided by a0 here, so five are enough to run the filter. Gain is 1 at 0
// Hz; hz must stay below half the sample rate, and q must not be zero.
Biquad Biquad::lowpass(float hz, float q) {
    float w = twoPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    float a0 = 1 + alpha;
    Biquad f;
    f.b0 = (1 - c) / 2 / a0;
    f.b1 = (1 - c) / a0;
    f.b2 = f.b0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

// The b coefficients sum to zero, which removes any constant offset; gain is 1 at half the sample
// rate.
Biquad Biquad::highpass(float hz, float q) {
    float w = twoPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    float a0 = 1 + alpha;
    Biquad f;
    f.b0 = (1 + c) / 2 / a0;
    f.b1 = -(1 + c) / a0;
    f.b2 = f.b0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

// Gain is 1 at the centre frequency whatever q is; a larger q narrows the band, so filtered noise
// gets quieter.
Biquad Biquad::bandpass(float hz, float q) {
    float w = twoPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    float a0 = 1 + alpha;
    Biquad f;
    f.b0 = alpha / a0;
    f.b1 = 0;
    f.b2 = -alpha / a0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

// Copies the coefficients alone. A running filter keeps its memory of past samples, so its
// frequency can glide without the click that a fresh filter would cause.
void Biquad::retune(const Biquad& shape) {
    b0 = shape.b0;
    b1 = shape.b1;
    b2 = shape.b2;
    a1 = shape.a1;
    a2 = shape.a2;
}

Signal whiteNoise(size_t n, Random& random) {
    Signal s(n);
    for (float& v : s)
        v = random.symmetric();
    return s;
}

Signal brownNoise(size_t n, Random& random) {
    Signal s(n);
    float acc = 0;
    for (float& v : s) {
        // Leaky integration keeps the walk from drifting off; the gain brings it near unit level.
        acc = acc * 0.997f + random.symmetric() * 0.06f;
        v = acc;
    }
    return s;
}

Signal wander(size_t n, float rate, Random& random) {
    Signal s(n);
    // Samples between random targets: a rate of 5 gives a new one every 0.2 s. The minimum of 1
    // keeps the modulo below from dividing by zero.
    size_t step = std::max<size_t>(1, size_t(kRate / rate));
    float a = random.symmetric(), b = random.symmetric();
    for (size_t i = 0; i < n; ++i) {
        size_t k = i % step;
        if (k == 0 && i > 0) {
            a = b;
            b = random.symmetric();
        }
        float t = float(k) / step;
        // The cosine ease has zero slope at both ends, so successive stretches join without a
        // corner.
        float smooth = 0.5f - 0.5f * std::cos(t * 3.14159265f);
        s[i] = a + (b - a) * smooth;
    }
    return s;
}

void lowpass(Signal& s, float hz, float q) {
    Biquad f = Biquad::lowpass(hz, q);
    for (float& v : s)
        v = f.process(v);
}

void highpass(Signal& s, float hz, float q) {
    Biquad f = Biquad::highpass(hz, q);
    for (float& v : s)
        v = f.process(v);
}

void lowpassLoop(Signal& s, float hz, float q) {
    Biquad f = Biquad::lowpass(hz, q);
    // The first pass discards its output and just settles the filter. The second then starts with
    // the memory left by the loop's end, so the filtered end runs into the start without a jump.
    for (float v : s)
        f.process(v);
    for (float& v : s)
        v = f.process(v);
}

void bandpass(Signal& s, float hz, float q) {
    Biquad f = Biquad::bandpass(hz, q);
    for (float& v : s)
        v = f.process(v);
}

// Mixes on top of what is there and never lengthens dst: whatever would fall past its end is cut
// off.
void addInto(Signal& dst, const Signal& src, size_t at, float gain) {
    for (size_t i = 0; i < src.size() && at + i < dst.size(); ++i)
        dst[at + i] += src[i] * gain;
}

float peak(const Signal& s) {
    float p = 0;
    for (float v : s)
        p = std::max(p, std::fabs(v));
    return p;
}

void setRms(Signal& s, float dbfs) {
    double sum = 0;
    for (float v : s)
        sum += double(v) * v;
    // Silence and empty signals are left as they are, since no gain could bring them to the level.
    if (sum <= 0)
        return;
    float gain = std::pow(10.0f, dbfs / 20) / float(std::sqrt(sum / s.size()));
    for (float& v : s)
        v *= gain;
}

void normalise(Signal& s, float dbfs) {
    float p = peak(s);
    if (p <= 0)
        return;
    // Decibels become a linear peak: -20 dB is 0.1, so a signal peaking at 0.5 gets a gain of 0.2.
    float gain = std::pow(10.0f, dbfs / 20) / p;
    for (float& v : s)
        v *= gain;
}

void normaliseStereo(Signal& left, Signal& right, float dbfs) {
    // One gain, taken from the louder channel, serves both, so the balance between left and right
    // survives.
    float p = std::max(peak(left), peak(right));
    if (p <= 0)
        return;
    float gain = std::pow(10.0f, dbfs / 20) / p;
    for (float& v : left)
        v *= gain;
    for (float& v : right)
        v *= gain;
}

void fadeEdges(Signal& s, float inSeconds, float outSeconds) {
    size_t in = std::min(s.size(), samplesFor(inSeconds)), out = std::min(s.size(), samplesFor(outSeconds));
    for (size_t i = 0; i < in; ++i)
        s[i] *= 0.5f - 0.5f * std::cos(3.14159265f * i / in);
    for (size_t i = 0; i < out; ++i)
        s[s.size() - 1 - i] *= 0.5f - 0.5f * std::cos(3.14159265f * i / out);
}

// Needs at least length samples, plus crossfade more for a full blend, and a crossfade no longer
// than length. The surplus after the loop fades out beneath its beginning: the first output sample
// is almost s[length], the natural successor of the last one, s[length - 1], so the repeat is
// seamless.
Signal makeLoop(const Signal& s, size_t length, size_t crossfade) {
    Signal loop(s.begin(), s.begin() + length);
    for (size_t i = 0; i < crossfade && length + i < s.size(); ++i) {
        float t = (i + 0.5f) / crossfade;
        // Equal power: uncorrelated noise keeps its loudness through the fade.
        float in = std::sin(t * 1.5707963f), out = std::cos(t * 1.5707963f);
        loop[i] = s[i] * in + s[length + i] * out;
    }
    return loop;
}

std::vector<float> interleave(const Signal& left, const Signal& right) {
    // Sized from left, so right must be at least as long.
    std::vector<float> out(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    return out;
}

Vowel vowelFormants(char vowel) {
    switch (vowel) {
    case 'a': return {750, 1150, 2500};
    case 'e': return {550, 1800, 2500};
    case 'i': return {300, 2250, 3000};
    case 'o': return {500, 850, 2450};
    case 'u': return {320, 800, 2250};
    default: return {680, 1700, 2450}; // 'x', the vowel of "bat"
    }
}

// Needs at least two frames, because the size arithmetic is unsigned, and a nonzero pitch even in
// silent frames, because the source is divided by it. Frames are points in time, not stretches: 51
// frames 0.02 s apart give 1 s of sound.
Signal voice(const std::vector<VoiceFrame>& frames, float frameSeconds, const VoiceStyle& style, Random& random) {
    size_t n = samplesFor(frameSeconds * float(frames.size() - 1));
    Signal out(n);
    Biquad formant[3];
    Biquad tilt = Biquad::lowpass(900 + 4000 * style.brightness, 0.6f);
    Biquad breathBand = Biquad::highpass(1200, 0.7f);
    float phase = 0, jitter = 0, lastFlow = 0;
    const size_t block = 32; // samples between filter updates
    VoiceFrame f{};
    for (size_t i = 0; i < n; ++i) {
        float t = i / kRate / frameSeconds;
        // Held to the last but one frame so that k + 1 exists even if rounding carries t to the
        // very end.
        size_t k = std::min(size_t(t), frames.size() - 2);
        float u = t - k;
        const VoiceFrame &a = frames[k], &b = frames[k + 1];
        f = {a.pitch + (b.pitch - a.pitch) * u, a.f1 + (b.f1 - a.f1) * u, a.f2 + (b.f2 - a.f2) * u,
             a.f3 + (b.f3 - a.f3) * u, a.loudness + (b.loudness - a.loudness) * u};
        // New coefficients cost a sine and a cosine per filter, so the formants follow the frames
        // in small steps instead of at each sample.
        if (i % block == 0) {
            formant[0].retune(Biquad::bandpass(f.f1, 5));
            formant[1].retune(Biquad::bandpass(f.f2, 8));
            formant[2].retune(Biquad::bandpass(f.f3, 10));
        }
        // Glottal source: a sawtooth-like pulse per period (sharp closure, slow opening), with
        // the period nudged at each closure for strained voices.
        phase += f.pitch * (1 + jitter) / kRate;
        if (phase >= 1) {
            // Keeping the remainder instead of restarting at 0 lets periods average a fractional
            // number of samples, so the pitch stays true.
            phase -= 1;
            jitter = style.roughness * random.symmetric() * 0.06f;
        }
        // Rosenberg glottal flow: opens over 60 % of the period, closes abruptly over 30 %, then rests.
        float flow = phase < 0.6f   ? 0.5f - 0.5f * std::cos(phase / 0.6f * 3.14159265f)
                     : phase < 0.9f ? std::cos((phase - 0.6f) / 0.3f * 1.5707963f)
                                    : 0.0f;
        // Its slope is what the lips radiate; scaled so that the level does not depend on pitch.
        float source = tilt.process((flow - lastFlow) * kRate / (f.pitch * 4));
        lastFlow = flow;
        float air = breathBand.process(random.symmetric()) * style.breath * 3;
        float excitation = source + air;
        // The three resonances run side by side on the same excitation and are summed. Brightness
        // raises the third one's weight from 0.15 at 0 to 0.45 at 1.
        float v = formant[0].process(excitation) * 1.0f + formant[1].process(excitation) * 0.6f +
                  formant[2].process(excitation) * 0.3f * (0.5f + style.brightness);
        out[i] = v * f.loudness;
    }
    return out;
}

float smoothstep01(float t) {
    // Clamping first makes the curve flat outside 0..1, so callers can pass unbounded times.
    // Inside, 0.25 gives 0.0625 * 2.5 = 0.156.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}
