#pragma once
// Sound files through libsndfile: Ogg Vorbis and 16-bit WAVE, 44.1 kHz.
// libsndfile gives each Ogg stream a serial number drawn from the clock; the writer encodes into
// memory and then sets every page's serial number to a fixed value (recomputing the page checksums),
// so that the same samples always give the same file.
#include <string>
#include <vector>

inline constexpr int sampleRate = 44100; // in hertz

// Samples interleaved by channel, full scale ±1. Lossy coding can raise peaks a little: the Ogg
// writer decodes what it encoded and, while the decoded peak is above peakLimit (linear), scales
// the samples down and encodes again.
bool writeOgg(const std::string& path, const std::vector<float>& samples, int channels, float peakLimit);
bool writeWav(const std::string& path, const std::vector<float>& samples, int channels);

// Rewrites the serial number of every Ogg page in place and fixes their checksums; false when the
// bytes are not a sequence of well-formed Ogg pages.
bool setOggSerial(std::vector<unsigned char>& bytes, unsigned serial);
