/*
 * Renders a loopback engine's output into a float buffer, measures how loud it is over time, and
 * makes the tones and sound files fed to the engine and the decoder. capture() starts the engine
 * and points `recording` at its result; listen(), called from the play callback, hands that target
 * to record(), which mixes frames and appends them. A caller that runs its own engine can pass
 * record() a buffer directly. The sounding and quiet measurements cut the capture into 10 ms
 * windows and judge each by rms().
 */
#include "tests/sound/SoundCapture.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr double windowSeconds = 0.01;
constexpr double silenceLevel = 0.01; // -40 dBFS

// The last stretch shorter than a window is dropped: 0.025 s of sound gives two levels.
std::vector<double> windowLevels(const Captured& c) {
    std::vector<double> levels;
    for (double t = 0.0; t + windowSeconds <= c.seconds(); t += windowSeconds)
        levels.push_back(c.rms(t, t + windowSeconds));
    return levels;
}

} // namespace

const std::string& soundTestDir() {
    static const std::string dir = [] {
        // The process id in the name keeps test processes running side by side out of each other's
        // files.
        std::string path = std::string(CENDRAK_BINARY_DIR) + "/sound-test-" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        std::string conf = path + "/alsoft.conf";
        std::ofstream out(conf);
        out << "[general]\ndrivers = wave\n[wave]\nfile = " << path << "/absent/capture.wav\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        return path;
    }();
    // Registered after `dir` is built, so it runs before `dir` is destroyed.
    static const bool cleanup = std::atexit([] { std::filesystem::remove_all(soundTestDir()); }) == 0;
    (void)cleanup;
    return dir;
}

double Captured::rms(double begin, double end) const {
    if (channels == 0)
        return 0.0;
    // Times are cut to whole frames before multiplying by the channel count, so a range starts on
    // a frame's first channel: 0.5 s of 44.1 kHz stereo is frame 22050, index 44100.
    size_t first = size_t(std::max(0.0, begin) * sampleRate) * channels;
    size_t last = std::min(frames.size(), size_t(end * sampleRate) * channels);
    // An empty range, or one past the end of the capture, would otherwise divide by zero below.
    if (last <= first)
        return 0.0;
    double sum = 0.0;
    for (size_t i = first; i < last; i++)
        sum += double(frames[i]) * frames[i];
    return std::sqrt(sum / double(last - first));
}

double Captured::soundingSeconds() const {
    std::vector<double> levels = windowLevels(*this);
    return windowSeconds *
           double(std::count_if(levels.begin(), levels.end(), [](double l) { return l > silenceLevel; }));
}

double Captured::soundingLevel() const {
    std::vector<double> levels = windowLevels(*this);
    // Without this, silence before or after a short tone would pull the median down.
    std::erase_if(levels, [](double l) { return l <= silenceLevel; });
    if (levels.empty())
        return 0.0;
    // Only the middle element needs its sorted place; of four levels this takes the third
    // smallest.
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

double Captured::peak() const {
    double p = 0.0;
    for (float f : frames)
        p = std::max(p, double(std::fabs(f)));
    return p;
}

std::pair<double, double> Captured::longestQuiet(double level) const {
    std::pair<double, double> best = {0.0, 0.0};
    // Negative means no quiet run is open; the first quiet window sets it and a loud one clears
    // it.
    double start = -1.0;
    for (double t = 0.0; t + windowSeconds <= seconds(); t += windowSeconds) {
        const bool quiet = rms(t, t + windowSeconds) < level;
        if (quiet && start < 0.0)
            start = t;
        // Strictly longer, so the earlier of two equal runs is kept; with no quiet window the
        // result stays {0, 0}.
        if (quiet && t + windowSeconds - start > best.second)
            best = {start, t + windowSeconds - start};
        if (!quiet)
            start = -1.0;
    }
    return best;
}

namespace {

// Set only while capture() runs its callback; listen() does nothing when it is null.
Captured* recording = nullptr;

} // namespace

Captured capture(SoundEngine& engine, const std::function<void(SoundEngine&)>& play) {
    soundTestDir();
    Captured result;
    if (engine.init(SoundEngine::CLIP_ROUNDOFF, SoundEngine::LOOPBACK, captureRate, 0, 2) != 0)
        return result;
    result.channels = 2;
    result.sampleRate = captureRate;
    recording = &result;
    play(engine);
    recording = nullptr;
    engine.deinit();
    return result;
}

void listen(SoundEngine& engine, double seconds) {
    // Rounded, not truncated, so a product just below a whole number does not lose a frame.
    if (recording)
        record(engine, int(std::lround(seconds * captureRate)), *recording);
}

void record(SoundEngine& engine, int frames, Captured& into) {
    std::vector<float> mix(size_t(frames) * 2);
    if (!engine.output.render(mix.data(), frames))
        return;
    into.channels = 2;
    into.sampleRate = captureRate;
    into.frames.insert(into.frames.end(), mix.begin(), mix.end());
}

SoundSource tone(double seconds, double amplitude, int channels, int sampleRate, double frequency) {
    SoundSource s;
    s.channels = channels;
    s.sampleRate = sampleRate;
    size_t frames = size_t(seconds * sampleRate);
    for (size_t i = 0; i < frames; i++) {
        // The scale is 32767, so `amplitude` must not exceed 1 or the value no longer fits
        // int16_t.
        double v = amplitude * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate);
        for (int c = 0; c < channels; c++)
            s.samples.push_back(int16_t(std::lrint(v * 32767.0)));
    }
    return s;
}

bool writeSound(const std::string& path, const SoundSource& source, int format) {
    SF_INFO info = {};
    info.channels = source.channels;
    info.samplerate = source.sampleRate;
    info.format = format;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!out)
        return false;
    // As floats in [-1, 1], which every format takes at full scale.
    std::vector<float> samples(source.samples.begin(), source.samples.end());
    for (float& s : samples)
        s /= 32767.0f;
    sf_count_t frames = sf_count_t(samples.size() / source.channels);
    bool ok = sf_writef_float(out, samples.data(), frames) == frames;
    // sf_close() comes first so that the file is closed even after a short write.
    return sf_close(out) == 0 && ok;
}
