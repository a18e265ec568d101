// The reader of xwd's screen dumps: pixels in place and in order, and every dump it cannot read
// refused with a reason, never read past its end.
#include "tests/play/XwdPicture.h"

#include <cstdint>
#include <vector>

namespace {

// A dump of Xvfb's kind: header, `colours` colour entries (the header's count, field 19, says how many
// there are), then rows of little-endian 32-bit pixels.
struct Dump {
    uint32_t colours = 0;
    uint32_t header[25] = {100, 7, 2, 24, 2, 2, 0, 0, 32, 0, 32, 32, 8, 4, 0xff0000, 0xff00, 0xff, 8, 0, 0};
    std::vector<uint32_t> pixels = {0x112233, 0x445566, 0x778899, 0xaabbcc}; // top row first

    std::string bytes() const {
        std::string out;
        for (uint32_t w : header)
            for (int shift = 24; shift >= 0; shift -= 8)
                out += char(w >> shift);
        out += std::string(size_t(colours) * 12, '\0');
        for (uint32_t p : pixels)
            for (int shift = 0; shift < 32; shift += 8)
                out += char(p >> shift);
        return out;
    }
};

} // namespace

TEST(XwdPicture, PixelsComeWithRowsFromTheBottom) {
    for (uint32_t colours : {0u, 256u}) {
        Dump dump;
        dump.colours = dump.header[19] = colours;
        Screen s;
        ASSERT_EQ(decodeXwd(dump.bytes(), s), "") << colours;
        ASSERT_EQ(s.width, 2);
        ASSERT_EQ(s.height, 2);
        EXPECT_EQ(s.at(0, 1).r, 0x11) << colours;
        EXPECT_EQ(s.at(1, 1).g, 0x55) << colours;
        EXPECT_EQ(s.at(0, 0).b, 0x99) << colours;
        EXPECT_EQ(s.at(1, 0).r, 0xaa) << colours;
    }
}

TEST(XwdPicture, DumpsItCannotReadAreRefused) {
    struct Case {
        const char* name;
        int field;
        uint32_t value;
        size_t cut; // bytes dropped from the end
    } cases[] = {
        {"empty", -1, 0, 1000},
        {"cut in the header", -1, 0, 120},
        {"cut in the last row", -1, 0, 1},
        {"colour entries beyond the end", 19, 1000, 0},
        {"header size beyond the end", 0, 0x7fffffff, 0},
        {"version 6", 1, 6, 0},
        {"XY pixmap", 2, 1, 0},
        {"16-bit depth", 3, 16, 0},
        {"24 bits per pixel", 11, 24, 0},
        {"pseudo colour", 13, 3, 0},
        {"blue and red swapped", 14, 0xff, 0},
        {"rows shorter than the width", 12, 4, 0},
        {"no rows", 5, 0, 0},
        {"huge width", 4, 0xffffffff, 0},
    };
    for (const Case& c : cases) {
        Dump dump;
        if (c.field >= 0)
            dump.header[c.field] = c.value;
        std::string bytes = dump.bytes();
        bytes.resize(bytes.size() > c.cut ? bytes.size() - c.cut : 0);
        Screen s;
        EXPECT_NE(decodeXwd(bytes, s), "") << c.name;
        EXPECT_TRUE(s.empty()) << c.name;
    }
}
