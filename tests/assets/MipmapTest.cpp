#include "engine/assets/Image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned char sentinel = 0xEE;

// Level 0 filled with value, everything behind it with the sentinel (room for a 2x level 0 chain).
std::vector<unsigned char> uniformLevelZero(unsigned width, unsigned height, unsigned channels, unsigned char value) {
    std::vector<unsigned char> data(2 * size_t(width) * height * channels, sentinel);
    std::fill(data.begin(), data.begin() + size_t(width) * height * channels, value);
    return data;
}

} // namespace

TEST(Mipmaps, LevelCountAndChainSize) {
    struct Case {
        unsigned width, height, channels, levels;
        size_t chainBytes;
    };
    const Case cases[] = {
        {8, 8, 4, 4, 256 + 64 + 16 + 4},
        {8, 2, 4, 2, 64 + 16}, // level 1 is 4 x 1
        {5, 5, 4, 3, 125 + 4}, // 2 x 2 at 100, 1 x 1 at 125
        {2, 2, 1, 2, 4 + 1},
        {1, 9, 3, 1, 27}, // a side below 2: level 0 only
        {0, 0, 4, 1, 0},
        {1024, 16, 1, 5, 16384 + 4096 + 1024 + 256 + 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        std::vector<unsigned char> data = uniformLevelZero(c.width, c.height, c.channels, 10);
        unsigned levels = 99;
        Image::GenerateMipsSoftware8bitsPerChannel(data.data(), c.width, c.height, levels, c.channels, true);
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(Image::mipChainBytes(c.width, c.height, c.channels), c.chainBytes);
        // Nothing is written past the last level.
        for (size_t i = c.chainBytes; i < data.size(); ++i)
            ASSERT_EQ(data[i], sentinel) << "byte " << i;
    }
}

// 5 x 5 levels are not contiguous: level 1 (2 x 2) at byte 100, level 2 (1 x 1) at 125, the gap untouched.
TEST(Mipmaps, NonPowerOfTwoOffsets) {
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth);
        std::vector<unsigned char> data = uniformLevelZero(5, 5, 4, 200);
        unsigned levels = 0;
        Image::GenerateMipsSoftware8bitsPerChannel(data.data(), 5, 5, levels, 4, smooth);
        ASSERT_EQ(levels, 3u);
        const unsigned char level1 = smooth ? 199 : 200, level2 = smooth ? 198 : 200;
        for (size_t i = 100; i < 116; ++i)
            EXPECT_EQ(data[i], level1) << i;
        for (size_t i = 116; i < 125; ++i)
            EXPECT_EQ(data[i], sentinel) << i;
        for (size_t i = 125; i < 129; ++i)
            EXPECT_EQ(data[i], level2) << i;
    }
}

// The nine blur weights add up to slightly less than the divisor, so each level of a uniform picture
// loses exactly one unit.
TEST(Mipmaps, SmoothUniformLosesOnePerLevel) {
    struct Case {
        unsigned char value;
        std::vector<int> levels;
    };
    const Case cases[] = {{100, {99, 98, 97, 96}}, {255, {254, 253, 252, 251}}, {1, {0, 0, 0, 0}}, {0, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.value));
        std::vector<unsigned char> data = uniformLevelZero(16, 16, 3, c.value);
        unsigned levels = 0;
        Image::GenerateMipsSoftware8bitsPerChannel(data.data(), 16, 16, levels, 3, true);
        ASSERT_EQ(levels, 5u);
        size_t offset = 16 * 16 * 3, step = offset / 4;
        for (unsigned level = 1; level < levels; ++level) {
            const size_t bytes = size_t(16 >> level) * (16 >> level) * 3;
            for (size_t i = 0; i < bytes; ++i)
                ASSERT_EQ(data[offset + i], c.levels[level - 1]) << "level " << level;
            offset += step;
            step /= 4;
        }
    }
}

// One bright pixel of 196 at (1, 0) in a 4 x 4 grey picture, the rest 0. With the edge fallbacks:
// destination (0, 0): A = (0,0) sees it twice as a neighbour -> 196*0.24/1.96 = 23.99.. -> 23;
// B = (1,0) is it, seen three more times as its own fallen-back neighbours -> 266.56/1.96 = 135.99.. -> 135;
// D = (2,0) does not see it -> 0; (23 + 2*135 + 0) / 4 = 73.
// destination (1, 0): A = (2,0) sees it twice -> 23, B and D not -> 23 / 4 = 5. Row 1 sees nothing.
TEST(Mipmaps, SmoothWeightsAndEdgeFallbacks) {
    std::vector<unsigned char> data(4 * 4 + 4 + 1, sentinel);
    std::fill(data.begin(), data.begin() + 16, 0);
    data[1] = 196;
    unsigned levels = 0;
    Image::GenerateMipsSoftware8bitsPerChannel(data.data(), 4, 4, levels, 1, true);
    ASSERT_EQ(levels, 3u);
    EXPECT_EQ(std::vector<unsigned char>(data.begin() + 16, data.begin() + 20),
              (std::vector<unsigned char>{73, 5, 0, 0}));
}

// Catmull-Rom reproduces a linear ramp between samples; at the clamped left and right edges it
// overshoots inwards. Row values 10x + 5: interior centres 20o + 10, edges 9.375 -> 9 and 70.625 -> 70.
TEST(Mipmaps, CatmullRomFollowsRamps) {
    std::vector<unsigned char> data(8 * 8 * 2, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            data[y * 8 + x] = uint8_t(10 * x + 5);
    unsigned levels = 0;
    Image::GenerateMipsSoftware8bitsPerChannel(data.data(), 8, 8, levels, 1, false);
    ASSERT_EQ(levels, 4u);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(std::vector<unsigned char>(data.begin() + 64 + 4 * row, data.begin() + 68 + 4 * row),
                  (std::vector<unsigned char>{9, 30, 50, 70}));
}

TEST(Mipmaps, CatmullRomClampsOvershoot) {
    // A step from 0 to 255 between columns 3 and 4. Centres between columns 2|3 see 0, 0, 0, 255
    // (-255/16, below 0) and between 4|5 see 0, 255, 255, 255 (17*255/16, above 255).
    std::vector<unsigned char> data(8 * 2 * 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 4; x < 8; ++x)
            data[y * 8 + x] = 255;
    unsigned levels = 0;
    Image::GenerateMipsSoftware8bitsPerChannel(data.data(), 8, 2, levels, 1, false);
    ASSERT_EQ(levels, 2u);
    EXPECT_EQ(std::vector<unsigned char>(data.begin() + 16, data.begin() + 20),
              (std::vector<unsigned char>{0, 0, 255, 255}));
}
