#pragma once
// Two RGBA frames of one size compared channel by channel: how many channels differ by more than a
// tolerance (alpha left out when only colour counts), and the pixel of the first, for the message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

struct FrameDifference {
    size_t channels = 0; // differing by more than the tolerance
    size_t x = 0, y = 0; // of the first such channel's pixel, from the top left
};

inline FrameDifference frameDifference(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& expected,
                                       size_t width, int tolerance = 0, bool colourOnly = false) {
    FrameDifference difference;
    for (size_t i = 0; i < frame.size() && i < expected.size(); i++) {
        if ((colourOnly && i % 4 == 3) || std::abs(int(frame[i]) - int(expected[i])) <= tolerance)
            continue;
        if (difference.channels++ == 0) {
            difference.x = i / 4 % width;
            difference.y = i / 4 / width;
        }
    }
    return difference;
}
