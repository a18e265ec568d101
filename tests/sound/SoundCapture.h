#pragma once
// Test helpers: the engine mixes into OpenAL Soft's loopback device, which renders exactly the frames
// a test asks for and nothing meanwhile, and small sound files are written with libsndfile.
#include "engine/sound/SoundEngine.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Folder holding the generated files. The first call writes an OpenAL Soft configuration whose
// system output (the wave back end, to a folder that does not exist) never opens, and points
// ALSOFT_CONF at it; OpenAL reads it once, so this must run before the first OpenAL call of the process.
const std::string& soundTestDir();

struct Captured {
    std::vector<float> frames; // interleaved
    int channels = 0;
    int sampleRate = 0;

    // Root mean square of all channels over [begin, end) seconds.
    double rms(double begin, double end) const;
    // Seconds of 10 ms windows louder than -40 dBFS.
    double soundingSeconds() const;
    // Median loudness of the sounding windows: the level of a steady tone, whatever its length.
    double soundingLevel() const;
    double peak() const;
    // The longest run of 10 ms windows quieter than `level`: its first second and its length.
    std::pair<double, double> longestQuiet(double level) const;
    double seconds() const { return channels > 0 ? double(frames.size()) / channels / sampleRate : 0.0; }
};

// Inits the engine on a loopback device (44.1 kHz float stereo), runs `play`, then deinits; what
// play's listen() calls rendered. Empty when the engine could not start.
Captured capture(SoundEngine& engine, const std::function<void(SoundEngine&)>& play);
// Mixes the next `seconds` of a loopback engine's output, appended to the capture in progress.
void listen(SoundEngine& engine, double seconds);
// Mixes the next `frames` frames of a loopback engine's output, appended to `into`.
void record(SoundEngine& engine, int frames, Captured& into);
constexpr int captureRate = 44100;

// A sine tone of `amplitude` (full scale 1) with `channels` identical channels.
SoundSource tone(double seconds, double amplitude, int channels = 1, int sampleRate = 44100, double frequency = 440.0);

// Writes `source` to `path` in the libsndfile `format` (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).
bool writeSound(const std::string& path, const SoundSource& source, int format);
