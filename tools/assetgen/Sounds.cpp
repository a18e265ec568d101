// The fifteen sounds. Levels: each file peaks 1 dB below full scale divided by the largest volume
// the game plays it at (the fire loop reaches 1.69, the screaming crowd and the rocket 2.0, the axe
// 1.5), so that no sound clips on its own at the loudest the game asks for. The samples aim half a
// decibel lower; the writer makes sure the encoded file keeps the limit.
#include "tools/assetgen/Sounds.h"

#include "tools/assetgen/Synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float pi = 3.14159265f;

// Peak limit in dB below full scale.
float limitFor(float loudestGameVolume) { return -1.0f - 20 * std::log10(std::max(1.0f, loudestGameVolume)); }
float linear(float db) { return std::pow(10.0f, db / 20); }

SoundAsset stereo(const std::string& file, Signal left, Signal right, bool loop, float loudestVolume) {
    normaliseStereo(left, right, limitFor(loudestVolume) - 0.5f);
    return {file, interleave(left, right), 2, loop, linear(limitFor(loudestVolume))};
}

SoundAsset mono(const std::string& file, Signal s, bool loop, float loudestVolume) {
    normalise(s, limitFor(loudestVolume) - 0.5f);
    return {file, std::move(s), 1, loop, linear(limitFor(loudestVolume))};
}

// A crackle: a few milliseconds of bright noise with a fast decay, sometimes with a woody resonance.
Signal crackle(Random& random) {
    float length = random.range(0.003f, 0.02f);
    Signal s = whiteNoise(samplesFor(length + 0.03f), random);
    highpass(s, random.range(1500, 4000));
    if (random.unit() < 0.4f)
        bandpass(s, random.range(700, 2500), 3);
    float decay = length / 3;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= std::exp(-(i / kRate) / decay);
    return s;
}

// One channel of the fire: a low rumble that breathes, the roar of the flames, a thin hiss, and
// crackles, which carry the peaks. Levels are RMS relative to a crackle of full scale.
Signal fireChannel(size_t n, Random& random, float crackleRate) {
    Signal rumble = brownNoise(n, random);
    lowpass(rumble, 180);
    setRms(rumble, -17);
    Signal roar = whiteNoise(n, random);
    bandpass(roar, 600, 0.45f);
    lowpass(roar, 1800);
    setRms(roar, -23);
    Signal hiss = whiteNoise(n, random);
    highpass(hiss, 3500);
    setRms(hiss, -40);
    Signal breath = wander(n, 0.6f, random), flicker = wander(n, 5, random);
    Signal out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = rumble[i] * (0.7f + 0.3f * breath[i]) + roar[i] * (0.75f + 0.25f * flicker[i]) + hiss[i];
    size_t count = size_t(crackleRate * n / kRate);
    for (size_t k = 0; k < count; ++k) {
        Signal c = crackle(random);
        normalise(c, 0);
        // Mostly small ticks, now and then a loud snap.
        float level = random.unit() < 0.15f ? random.range(0.6f, 1.0f) : random.range(0.1f, 0.4f);
        addInto(out, c, size_t(random.unit() * (n - c.size())), level);
    }
    return out;
}

SoundAsset fireLoop() {
    const size_t length = samplesFor(4.0f), fade = samplesFor(0.5f);
    Random random(1001);
    Signal left = fireChannel(length + fade, random, 13), right = fireChannel(length + fade, random, 13);
    return stereo("fire_loopable.ogg", makeLoop(left, length, fade), makeLoop(right, length, fade), true, 1.69f);
}

// One person in a crowd: syllables of changing vowels at their own pitch, with pauses.
Signal crowdVoice(size_t n, float basePitch, float tension, Random& random) {
    const float frameSeconds = 0.02f;
    std::vector<VoiceFrame> frames;
    const char vowels[] = {'a', 'e', 'i', 'o', 'u', 'x'};
    float female = basePitch > 165 ? 1.17f : 1.0f;
    float t = 0, total = n / kRate + frameSeconds;
    while (t < total) {
        // A syllable of 120–320 ms (longer wails when tense), or a pause.
        float syllable = random.range(0.12f, 0.32f) * (1 + 1.5f * tension);
        bool pause = random.unit() < 0.18f * (1 - tension);
        Vowel v = vowelFormants(vowels[random.next() % 6]);
        float pitch = basePitch * random.range(0.9f, 1.15f) * (1 + 0.4f * tension * random.unit());
        int steps = std::max(1, int(syllable / frameSeconds));
        for (int s = 0; s < steps; ++s) {
            float u = float(s) / steps;
            float loud = pause ? 0 : std::sin(u * pi) * (0.7f + 0.3f * random.unit());
            frames.push_back({pitch * (1 + 0.08f * (0.5f - u)), v.f1 * female * (1 + 0.3f * tension), v.f2 * female,
                              v.f3 * female, loud});
        }
        t += steps * frameSeconds;
    }
    VoiceStyle style{0.25f + 0.6f * tension, 0.15f, 0.3f * tension};
    Signal s = voice(frames, frameSeconds, style, random);
    s.resize(n);
    return s;
}

// A crowd, spread across the two channels; `tension` 0 murmurs, 1 screams.
void crowd(size_t n, int people, float lowPitch, float highPitch, float tension, Random& random, Signal& left,
           Signal& right) {
    left.assign(n, 0);
    right.assign(n, 0);
    for (int p = 0; p < people; ++p) {
        float pitch = random.range(lowPitch, highPitch);
        Signal v = crowdVoice(n, pitch, tension, random);
        float pan = random.range(0.15f, 0.85f);
        float distance = random.range(0.4f, 1.0f);
        addInto(left, v, 0, std::cos(pan * pi / 2) * distance);
        addInto(right, v, 0, std::sin(pan * pi / 2) * distance);
    }
    // The room: distant voices blur into a low, steady bed.
    Signal bedL = whiteNoise(n, random), bedR = whiteNoise(n, random);
    bandpass(bedL, 500, 0.8f);
    bandpass(bedR, 500, 0.8f);
    float bed = peak(left) * 0.04f;
    addInto(left, bedL, 0, bed);
    addInto(right, bedR, 0, bed);
}

SoundAsset crowdMurmurLoop() {
    const size_t length = samplesFor(4.0f), fade = samplesFor(0.6f);
    Random random(2001);
    Signal left, right;
    crowd(length + fade, 16, 90, 230, 0, random, left, right);
    lowpass(left, 2500);
    lowpass(right, 2500);
    return stereo("scream-crowd_loopable.ogg", makeLoop(left, length, fade), makeLoop(right, length, fade), true, 1.0f);
}

// One scream: an "aah" whose pitch rises then falls, with vibrato, strain and breath.
Signal scream(float lowPitch, float highPitch, float seconds, char vowel, float peakAt, float formantScale,
              Random& random) {
    const float frameSeconds = 0.01f;
    Vowel v = vowelFormants(vowel);
    int steps = int(seconds / frameSeconds) + 1;
    float vibratoRate = random.range(5.0f, 7.0f), vibratoDepth = random.range(0.03f, 0.05f);
    std::vector<VoiceFrame> frames;
    for (int s = 0; s < steps; ++s) {
        float u = float(s) / (steps - 1);
        // Rises fast from low to the peak, then sags back below the start as the breath runs out.
        float contour = u < peakAt ? std::sin(u / peakAt * pi / 2) : std::cos((u - peakAt) / (1 - peakAt) * pi / 2);
        float pitch = lowPitch + (highPitch - lowPitch) * (u < peakAt ? 0.15f + 0.85f * contour : contour);
        pitch *= 1 + vibratoDepth * std::sin(2 * pi * vibratoRate * u * seconds) * smoothstep01(u * 4);
        float loud = std::min(1.0f, u / 0.05f) * (u > 0.75f ? std::cos((u - 0.75f) / 0.25f * pi / 2) : 1) *
                     (0.8f + 0.2f * contour);
        // A scream opens the mouth wider as it peaks: the first formant rises.
        frames.push_back(
            {pitch, v.f1 * formantScale * (1 + 0.25f * contour), v.f2 * formantScale, v.f3 * formantScale, loud});
    }
    VoiceStyle style{0.85f, 0.22f, 0.5f};
    Signal s = voice(frames, frameSeconds, style, random);
    // A little saturation: a throat at its limit.
    normalise(s, 0);
    for (float& x : s)
        x = std::tanh(1.8f * x) / std::tanh(1.8f);
    lowpass(s, 7000); // the saturation's brightest overtones are harsh rather than tense
    fadeEdges(s, 0.01f, 0.05f);
    return s;
}

SoundAsset screamingCrowdLoop() {
    const size_t length = samplesFor(4.0f), fade = samplesFor(0.6f);
    Random random(3001);
    Signal left, right;
    crowd(length + fade, 12, 170, 380, 1, random, left, right);
    // Shrieks rising out of the crowd.
    for (int k = 0; k < 7; ++k) {
        bool female = random.unit() < 0.5f;
        float lo = female ? 420 : 230, hi = female ? 900 : 480;
        Signal s = scream(lo, hi, random.range(0.6f, 1.3f), "aex"[random.next() % 3], random.range(0.25f, 0.5f),
                          female ? 1.17f : 1.0f, random);
        size_t at = size_t(random.unit() * (length + fade - s.size()));
        float pan = random.range(0.1f, 0.9f), gain = random.range(0.3f, 0.6f) * peak(left) / std::max(peak(s), 1e-6f);
        addInto(left, s, at, gain * std::cos(pan * pi / 2));
        addInto(right, s, at, gain * std::sin(pan * pi / 2));
    }
    return stereo("scream-crowd2_loopable.ogg", makeLoop(left, length, fade), makeLoop(right, length, fade), true,
                  2.0f);
}

SoundAsset rocket() {
    // 0–1 s: the igniter hisses and sparks (the game skips this second); at 1 s the engine lights
    // with a thump; then a roar that opens up and swells until the rocket is gone.
    const size_t n = samplesFor(8.0f);
    Random random(4001);
    Signal channels[2];
    for (Signal& c : channels) {
        Signal hiss = whiteNoise(n, random);
        highpass(hiss, 2500);
        setRms(hiss, -26);
        Signal rumble = brownNoise(n, random);
        lowpass(rumble, 110, 0.9f);
        setRms(rumble, -13);
        Signal roar = whiteNoise(n, random);
        setRms(roar, -15);
        // Crackle: dense random impulses of varied size, the rasp of a rocket exhaust.
        Signal rasp(n, 0);
        for (size_t i = 0; i < n; ++i)
            if (random.unit() < 250.0f / kRate)
                rasp[i] = random.symmetric() * random.unit();
        bandpass(rasp, 1400, 0.6f);
        setRms(rasp, -27);
        Signal surge = wander(n, 2.5f, random);
        Biquad roarFilter;
        c.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            float t = i / kRate;
            if (i % 32 == 0)
                roarFilter.retune(Biquad::lowpass(250 + 2200 * smoothstep01((t - 1) / 5), 0.7f));
            float ignition = t < 1.0f ? smoothstep01(t / 0.7f) : std::max(0.0f, 1 - (t - 1) / 0.08f);
            float power = smoothstep01((t - 0.95f) / 2.0f) * (0.75f + 0.25f * smoothstep01((t - 3) / 4));
            float tail = t > 7.3f ? std::max(0.0f, (8 - t) / 0.7f) : 1;
            float body = roarFilter.process(roar[i]) + rumble[i] * (0.85f + 0.15f * surge[i]) + rasp[i] * power;
            c[i] = (hiss[i] * ignition + body * power) * tail;
        }
        // Sparks of the igniter, and the thump of ignition.
        for (int k = 0; k < 25; ++k) {
            Signal spark = crackle(random);
            normalise(spark, -12);
            addInto(c, spark, size_t(random.range(0.05f, 0.95f) * kRate), random.range(0.3f, 1.0f));
        }
        Signal thump(samplesFor(0.4f));
        for (size_t i = 0; i < thump.size(); ++i) {
            float t = i / kRate;
            thump[i] =
                std::sin(2 * pi * (45 * t + 40 * 0.05f * (1 - std::exp(-t / 0.05f)))) * std::exp(-t / 0.12f) * 0.5f;
        }
        addInto(c, thump, samplesFor(1.0f));
    }
    return stereo("rocket.ogg", channels[0], channels[1], false, 2.0f);
}

SoundAsset axeChop() {
    const size_t n = samplesFor(0.32f);
    Random random(5001);
    Signal s(n, 0);
    // Hollow knock: damped modes of a log struck across its grain.
    const float modes[][3] = {
        {180, 0.09f, 1.0f}, {410, 0.06f, 0.7f}, {760, 0.04f, 0.45f}, {1280, 0.025f, 0.3f}, {2100, 0.015f, 0.2f}};
    for (const auto& m : modes)
        for (size_t i = 0; i < n; ++i) {
            float t = i / kRate;
            s[i] += m[2] * std::sin(2 * pi * m[0] * t * (1 + 0.02f * std::exp(-t / 0.01f))) * std::exp(-t / m[1]);
        }
    // Thud: a low body blow whose pitch drops.
    for (size_t i = 0; i < n; ++i) {
        float t = i / kRate;
        s[i] += 1.2f * std::sin(2 * pi * (70 * t + 60 * 0.03f * (1 - std::exp(-t / 0.03f)))) * std::exp(-t / 0.05f);
    }
    // Impact: the blade's bite, a burst of bright noise, and splinters just after.
    Signal bite = whiteNoise(samplesFor(0.03f), random);
    highpass(bite, 2000);
    for (size_t i = 0; i < bite.size(); ++i)
        bite[i] *= std::exp(-(i / kRate) / 0.004f);
    addInto(s, bite, 0, 1.4f);
    for (int k = 0; k < 6; ++k)
        addInto(s, crackle(random), samplesFor(random.range(0.005f, 0.06f)), random.range(0.1f, 0.35f));
    fadeEdges(s, 0.0005f, 0.03f);
    return mono("axe-chop-wood.wav", s, false, 1.5f);
}

SoundAsset waterLoop() {
    const size_t length = samplesFor(2.0f), fade = samplesFor(0.4f);
    Random random(6001);
    Signal channels[2];
    for (Signal& c : channels) {
        size_t n = length + fade;
        Signal wash = whiteNoise(n, random);
        lowpass(wash, 5000);
        highpass(wash, 250);
        Signal splash = whiteNoise(n, random);
        bandpass(splash, 2200, 0.8f);
        lowpass(splash, 7000);
        Signal flutter = wander(n, 12, random), swell = wander(n, 1.5f, random);
        c.assign(n, 0);
        for (size_t i = 0; i < n; ++i)
            c[i] = wash[i] * 0.5f * (0.8f + 0.2f * swell[i]) + splash[i] * (0.5f + 0.5f * flutter[i]) * 0.9f;
        // Droplets: short rising chirps.
        for (int k = 0; k < 30; ++k) {
            float f = random.range(900, 2600), len = random.range(0.02f, 0.05f);
            Signal drop(samplesFor(len));
            for (size_t i = 0; i < drop.size(); ++i) {
                float t = i / kRate;
                drop[i] = std::sin(2 * pi * f * t * (1 + t / len)) * std::exp(-t / (len / 3));
            }
            addInto(c, drop, size_t(random.unit() * (n - drop.size())), random.range(0.05f, 0.15f));
        }
        c = makeLoop(c, length, fade);
    }
    return stereo("water-falling_shortloop.ogg", channels[0], channels[1], true, 1.0f);
}

SoundAsset planeLoop() {
    // Every periodic part repeats a whole number of times in the 2 s loop: the engine fires at 88 Hz,
    // the blades beat at 22 Hz, the drone swells once. Only the noise needs a crossfade.
    const float seconds = 2.0f;
    const size_t length = samplesFor(seconds), fade = samplesFor(0.3f);
    Random random(7001);
    Signal channels[2];
    for (int ch = 0; ch < 2; ++ch) {
        Signal& c = channels[ch];
        Signal wash = whiteNoise(length + fade, random);
        bandpass(wash, 700, 0.5f);
        wash = makeLoop(wash, length, fade);
        c.assign(length, 0);
        float phases[24];
        for (float& p : phases)
            p = random.unit() * 2 * pi;
        for (size_t i = 0; i < length; ++i) {
            float t = i / kRate;
            float engine = 0;
            for (int k = 1; k <= 24; ++k) {
                float amplitude = (k % 2 ? 1.0f : 0.6f) / std::pow(float(k), 0.9f);
                engine += amplitude * std::sin(2 * pi * 88 * k * t + phases[k - 1]);
            }
            float blades = 0.7f + 0.3f * std::sin(2 * pi * 22 * t + ch * 0.6f);
            float swell = 0.92f + 0.08f * std::sin(2 * pi * t / seconds);
            c[i] = (engine * 0.35f * blades + wash[i] * 0.6f * blades) * swell;
        }
        lowpassLoop(c, 3500);
    }
    return stereo("plane_shortloop.ogg", channels[0], channels[1], true, 1.0f);
}

} // namespace

std::vector<SoundAsset> makeSounds() {
    std::vector<SoundAsset> sounds;
    sounds.push_back(fireLoop());
    sounds.push_back(crowdMurmurLoop());
    sounds.push_back(screamingCrowdLoop());
    sounds.push_back(rocket());
    sounds.push_back(axeChop());
    sounds.push_back(waterLoop());
    sounds.push_back(planeLoop());
    // Four men and four women: different contours, lengths and vowels.
    struct Take {
        float low, high, seconds;
        char vowel;
        float peakAt;
    };
    const Take men[] = {{150, 270, 1.2f, 'a', 0.3f},
                        {165, 280, 1.45f, 'x', 0.45f},
                        {140, 240, 1.0f, 'o', 0.2f},
                        {175, 275, 1.3f, 'e', 0.6f}};
    const Take women[] = {{320, 590, 1.15f, 'a', 0.35f},
                          {350, 600, 1.4f, 'e', 0.25f},
                          {300, 520, 1.0f, 'x', 0.5f},
                          {380, 600, 1.3f, 'i', 0.4f}};
    for (int i = 0; i < 4; ++i) {
        Random random(8001 + i);
        const Take& t = men[i];
        sounds.push_back(mono("maleScream" + std::to_string(i + 1) + ".ogg",
                              scream(t.low, t.high, t.seconds, t.vowel, t.peakAt, 1.0f, random), false, 0.8f));
    }
    for (int i = 0; i < 4; ++i) {
        Random random(9001 + i);
        const Take& t = women[i];
        sounds.push_back(mono("femaleScream" + std::to_string(i + 1) + ".ogg",
                              scream(t.low, t.high, t.seconds, t.vowel, t.peakAt, 1.17f, random), false, 0.8f));
    }
    return sounds;
}
