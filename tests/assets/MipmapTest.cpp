#include "engine/assets/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

namespace {

// The smoothing mode written out term by term in extended precision, as the mip levels are defined:
// the oracle for the generator's integer pass.
unsigned char referenceTexel(const unsigned char* level, unsigned width, unsigned height, unsigned channels, unsigned o,
                             unsigned k, unsigned c) {
    auto at = [&](long long x, long long y) {
        x = std::clamp<long long>(x, 0, width - 1);
        y = std::clamp<long long>(y, 0, height - 1);
        return level[(size_t(y) * width + size_t(x)) * channels + c];
    };
    const long double neighbour = 0.12f, divisor = 1.96f;
    const long long x = 2ll * o, y = 2ll * k;
    const int dxs[3] = {o == 0 ? 0 : -1, 0, x >= width - 1ll ? 0 : 1}, dys[3] = {k == 0 ? 0 : -1, 0, 1};
    auto blurred = [&](long long cx) {
        long double sum = at(cx, y);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (i != 1 || j != 1)
                    sum += neighbour * at(cx + dxs[i], y + dys[j]);
        return std::clamp(static_cast<int>(sum / divisor), 0, 255);
    };
    return static_cast<unsigned char>((blurred(x) + 2 * blurred(x + 1) + blurred(x + 2)) / 4);
}

} // namespace

// Every level of noisy, striped and extreme pictures, odd sizes and single rows included, against the
// oracle above: the fast pass must give the same bytes, edges and non-contiguous levels too.
TEST(Mipmaps, SmoothMatchesTheBlurTermByTerm) {
    struct Case {
        unsigned width, height, channels;
    };
    const Case cases[] = {{16, 16, 4}, {7, 5, 3}, {64, 2, 1}, {3, 33, 4}, {128, 64, 4}, {2, 2, 2}, {9, 17, 1}};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    for (const Case& c : cases)
        for (int pattern = 0; pattern < 3; ++pattern) {
            SCOPED_TRACE(testing::Message()
                         << c.width << " x " << c.height << " x " << c.channels << " pattern " << pattern);
            const size_t levelZero = size_t(c.width) * c.height * c.channels;
            std::vector<unsigned char> data(2 * levelZero + 16, sentinel);
            for (size_t i = 0; i < levelZero; ++i)
                data[i] = pattern == 0 ? uint8_t(next()) : pattern == 1 ? uint8_t(i % 3 == 0 ? 255 : 0) : 255;
            unsigned levels = 0;
            Image::GenerateMipsSoftware8bitsPerChannel(data.data(), c.width, c.height, levels, c.channels, true);
            const std::vector<size_t> offsets = Image::mipLevelOffsets(levelZero, levels);
            for (unsigned level = 1; level < levels; ++level) {
                const unsigned sw = c.width >> (level - 1), sh = c.height >> (level - 1);
                const unsigned char* source = data.data() + offsets[level - 1];
                for (unsigned k = 0; k < sh / 2; ++k)
                    for (unsigned o = 0; o < sw / 2; ++o)
                        for (unsigned ch = 0; ch < c.channels; ++ch)
                            ASSERT_EQ(int(data[offsets[level] + (size_t(k) * (sw / 2) + o) * c.channels + ch]),
                                      int(referenceTexel(source, sw, sh, c.channels, o, k, ch)))
                                << "level " << level << " at " << o << ", " << k << " channel " << ch;
            }
        }
}

// The box filter that stands in for a driver's generator: 2 x 2 blocks halved along the row, then
// between the rows, each halving rounded half up as Mesa's generator rounds (so a lone 1 stays 1), a
// side of 1 read twice, an odd side's last column or row left out, padded source rows skipped.
TEST(Mipmaps, BoxFilterLevel) {
    struct Case {
        const char* name;
        unsigned width, height, pixelBytes;
        size_t stride;
        std::vector<unsigned char> source, expected;
    };
    const Case cases[] = {
        {"rounded mean", 2, 2, 1, 2, {1, 2, 3, 4}, {3}},
        {"half rounds up", 2, 2, 1, 2, {0, 0, 1, 1}, {1}},
        {"each halving rounds", 2, 2, 1, 2, {1, 0, 0, 0}, {1}},
        {"a quarter rounds up twice", 2, 2, 1, 2, {0, 0, 0, 2}, {1}},
        {"channels apart", 2, 2, 2, 4, {10, 200, 20, 200, 30, 0, 40, 0}, {25, 100}},
        {"one column", 1, 4, 1, 1, {0, 100, 200, 255}, {50, 228}},
        {"one row", 4, 1, 1, 4, {0, 100, 200, 255}, {50, 228}},
        {"odd sides", 3, 3, 1, 3, {4, 8, 99, 12, 16, 99, 99, 99, 99}, {10}},
        {"padded rows", 2, 2, 3, 8, {1, 1, 1, 3, 3, 3, 77, 77, 5, 5, 5, 7, 7, 7, 77, 77}, {4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> out(c.expected.size() + 1, sentinel);
        Image::boxFilterLevel(c.source.data(), c.width, c.height, c.pixelBytes, c.stride, out.data());
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end() - 1), c.expected);
        EXPECT_EQ(out.back(), sentinel);
    }
}

// Every level down to 1 x 1, each side halved and kept at least 1, as a texture's full chain.
TEST(Mipmaps, BoxChainReachesOnePixel) {
    std::vector<unsigned char> picture(8 * 2 * 4, 200);
    const std::vector<std::vector<unsigned char>> levels = Image::boxMipChain(picture.data(), 8, 2, 4, 8 * 4);
    ASSERT_EQ(levels.size(), 3u); // 4 x 1, 2 x 1, 1 x 1
    const size_t sizes[] = {4 * 4, 2 * 4, 4};
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].size(), sizes[i]);
        EXPECT_EQ(levels[i], std::vector<unsigned char>(sizes[i], 200)) << "level " << i + 1;
    }
    EXPECT_TRUE(Image::boxMipChain(picture.data(), 1, 1, 4, 4).empty());
    EXPECT_TRUE(Image::boxMipChain(nullptr, 8, 2, 4, 32).empty());
}
