#pragma once
// The game's sounds, synthesised. Each is mono or stereo at 44.1 kHz with its loop flag; loops are
// crossfaded end into start so that they repeat without a click.
#include <string>
#include <vector>

struct SoundAsset {
    std::string file;           // ".ogg" for Ogg Vorbis, ".wav" for 16-bit WAVE
    std::vector<float> samples; // interleaved
    int channels = 1;
    bool loop = false;
    float peakLimit = 1; // linear; the encoded file must stay at or below it
};

std::vector<SoundAsset> makeSounds();
