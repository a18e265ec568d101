// Cursor files are built here byte by byte, so each case shows the layout it exercises.
#include "engine/platform/CursorFile.h"

#include "engine/assets/Image.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Builds cursor files in memory and checks what decodeCursorFile and loadCursorFile make of them.
// An image is first encoded as a DIB by dibBytes or as a PNG by pngBytes or pngFile, then
// cursorFile puts the directory in front. Pixels are top-down 0xAARRGGBB words on the test side,
// and the encoders turn them into the file's own order, so a right decoder returns the words that
// went in. The malformed cases patch or cut these good files, which makes them depend on the exact
// layout written here.
void put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// Low byte first, as the format wants: 40 becomes 28 00 00 00 in hex.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}

// Entry of a cursor directory: its image bytes and its declared size and hot spot.
struct Entry {
    Bytes image;
    // Written to the directory as given and never checked against the image, so a case can declare
    // a size that its image does not have.
    int width, height, hotX, hotY;
};

// Writes a 6-byte header, 16 bytes for each entry and then the images. Type 2 in the header marks
// a cursor, where 1 would be an icon.
Bytes cursorFile(const std::vector<Entry>& entries) {
    Bytes b;
    put16(b, 0);
    put16(b, 2);
    put16(b, unsigned(entries.size()));
    // The first image follows the whole directory: at 22 with one entry, at 54 with three. The
    // offset then grows by each image's length, which holds only while the images are appended in
    // the order of the entries.
    uint32_t offset = uint32_t(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        // One byte each, so 256 wraps to 0, which is how the format writes it.
        b.push_back(uint8_t(e.width));
        b.push_back(uint8_t(e.height));
        b.push_back(0);
        b.push_back(0);
        put16(b, e.hotX);
        put16(b, e.hotY);
        put32(b, uint32_t(e.image.size()));
        put32(b, offset);
        offset += uint32_t(e.image.size());
    }
    for (const Entry& e : entries)
        b.insert(b.end(), e.image.begin(), e.image.end());
    return b;
}

// A DIB as found in cursor files. `pixels` are top-down: 0xAARRGGBB for 24/32 bits, palette indices
// below; `transparent` marks the pixels whose AND-mask bit is set.
struct Dib {
    // The height of the picture itself; dibBytes doubles it for the header.
    int width, height, bitCount;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> palette;
    // May be left empty, which gives a mask with no bit set.
    std::vector<bool> transparent;
    // When false the mask rows are left out while the header still promises them.
    bool withMask = true;
};

Bytes dibBytes(const Dib& d) {
    Bytes b;
    put32(b, 40);
    put32(b, d.width);
    // Cursor DIBs count colour rows and mask rows together, so a picture 2 high is written as 4.
    put32(b, d.height * 2);
    put16(b, 1);
    put16(b, d.bitCount);
    // These six words bring the header from 16 to the 40 bytes announced in its first field.
    for (int i = 0; i < 6; ++i)
        put32(b, i == 4 ? uint32_t(d.palette.size()) : 0); // clrUsed is the 5th of these
    // A 0x00RRGGBB word written low byte first comes out as blue, green, red, zero, the order of a
    // DIB palette.
    for (uint32_t c : d.palette)
        put32(b, c);
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which round up to 3
    // words or 12 bytes, and 3 pixels of 1 bit still take 4 bytes.
    size_t stride = (size_t(d.width) * d.bitCount + 31) / 32 * 4;
    // DIB rows are stored bottom-up, so the last picture row goes out first.
    for (int y = d.height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < d.width; ++x) {
            uint32_t v = d.pixels[size_t(y) * d.width + x];
            switch (d.bitCount) {
            // The leftmost pixel is the highest bit: x = 2 shifts by 5. The index has to be 0 or
            // 1, or it would spill into its neighbours.
            case 1: row[x / 8] |= uint8_t(v << (7 - x % 8)); break;
            // The even pixel takes the high half of the byte, so indices 0 and 1 pack into 0x01,
            // then 2 and 3 into 0x23.
            case 4: row[x / 2] |= uint8_t(x % 2 ? v : v << 4); break;
            case 8: row[x] = uint8_t(v); break;
            case 24:
                // Blue, green, red; the alpha byte of the word is dropped, so such an image can
                // only be transparent through its mask.
                for (int i = 0; i < 3; ++i)
                    row[3 * x + i] = (v >> (8 * i)) & 0xFF;
                break;
            default:
                for (int i = 0; i < 4; ++i)
                    row[4 * x + i] = (v >> (8 * i)) & 0xFF;
                break;
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    if (!d.withMask)
        return b;
    // The mask has 1 bit for each pixel with the same padding: 4 bytes a row up to 32 pixels, 8
    // for 48.
    size_t maskStride = (size_t(d.width) + 31) / 32 * 4;
    for (int y = d.height - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < d.width; ++x)
            if (!d.transparent.empty() && d.transparent[size_t(y) * d.width + x])
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

Bytes pngBytes(int width, int height, const std::vector<uint32_t>& argb) {
    std::vector<unsigned char> rgba;
    for (uint32_t p : argb) {
        rgba.push_back((p >> 16) & 0xFF);
        rgba.push_back((p >> 8) & 0xFF);
        rgba.push_back(p & 0xFF);
        rgba.push_back(p >> 24);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed; the second call writes, and the
    // resize then trims to what it really used.
    png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// A PNG written with libpng's full interface, which adds no colour chunks of its own. rows: top-down,
// in the colour type's samples (16-bit ones big-endian). gamma: the gAMA chunk's value, 0 for none.
struct PngPicture {
    uint32_t width, height;
    int colorType, bitDepth;
    Bytes rows;
    png_fixed_point gamma = 0;
    bool interlaced = false;
    std::vector<png_color> palette = {};
    // May be shorter than the palette; the entries after its end are opaque.
    Bytes paletteAlpha = {}; // tRNS
};

// libpng hands over the file in pieces, and the io pointer is the vector that pngFile registered,
// so appending them in turn gives the whole file.
void appendToBytes(png_structp png, png_bytep data, size_t length) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered. Given a null callback instead, libpng would fall back to its own, which
// takes the io pointer for a FILE.
void noFlush(png_structp) {}

Bytes pngFile(const PngPicture& p) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, where setjmp then returns non-zero; the
    // writer is freed and the test fails by exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    png_set_write_fn(png, &out, appendToBytes, noFlush);
    png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colorType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty())
        png_set_PLTE(png, info, p.palette.data(), int(p.palette.size()));
    if (!p.paletteAlpha.empty())
        png_set_tRNS(png, info, p.paletteAlpha.data(), int(p.paletteAlpha.size()), nullptr);
    if (p.gamma)
        png_set_gAMA_fixed(png, info, p.gamma);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // The row pointers below step through rows by libpng's own row length, so a wrong total would
    // read past the buffer. For 3 RGBA pixels of 16 bits a row is 3 * 4 * 2 = 24 bytes.
    if (p.rows.size() != rowBytes * p.height)
        throw std::runtime_error("fixture rows of the wrong size");
    std::vector<png_bytep> rows(p.height);
    for (uint32_t y = 0; y < p.height; ++y)
        rows[y] = const_cast<png_bytep>(p.rows.data() + y * rowBytes);
    // Runs all the passes itself when the picture is interlaced, so both kinds take the same
    // top-down rows.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A 3 × 2 image (odd width, so rows need padding) with distinct colours and alpha.
const std::vector<uint32_t> kArgb = {0xFF112233, 0x80445566, 0x00000000, 0xFFFFFFFF, 0x20ABCDEF, 0xFF000000};

// 94 bytes: 6 of header, 16 of directory, 40 of DIB header, two colour rows of 12 and two mask
// rows of 4. The malformed cases count on these offsets.
Bytes validCursor() { return cursorFile({{dibBytes({3, 2, 32, kArgb, {}, {}}), 3, 2, 1, 1}}); }

} // namespace

TEST(CursorFile, Reads32BitDibWithAlphaTopDownWithHotSpot) {
    Bytes file = validCursor();
    CursorImage image;
    ASSERT_TRUE(decodeCursorFile(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.hotX, 1);
    EXPECT_EQ(image.hotY, 1);
    EXPECT_EQ(image.pixels, kArgb);
}

// Images without an alpha channel take their transparency from the AND mask.
TEST(CursorFile, ReadsMaskedDibsOfEveryBitDepth) {
    // Pixels 1 and 5 are holes. Pixels 1 and 4 share palette index 1, yet the first must come out
    // as 0 and the second as opaque red, so the mask has to win over the colour and clear the
    // whole word.
    const std::vector<bool> holes = {false, true, false, false, false, true};
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const std::vector<uint32_t> opaque = {0xFF000000, 0, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0};
    const std::vector<uint32_t> indices = {0, 1, 2, 3, 1, 0};
    struct Case {
        int bitCount;
        std::vector<uint32_t> pixels, palette, expected;
    };
    const Case cases[] = {
        {1, {0, 1, 0, 1, 1, 0}, {0x000000, 0xFFFFFF}, {0xFF000000, 0, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0}},
        {4, indices, palette, opaque},
        {8, indices, palette, opaque},
        {24, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0}, {}, opaque},
        // 32 bits with every alpha byte zero: an old-style cursor that relies on its mask.
        {32, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0}, {}, opaque},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitCount);
        Bytes file = cursorFile({{dibBytes({3, 2, c.bitCount, c.pixels, c.palette, holes}), 3, 2, 0, 0}});
        CursorImage image;
        ASSERT_TRUE(decodeCursorFile(file.data(), file.size(), image));
        EXPECT_EQ(image.pixels, c.expected);
    }
}

TEST(CursorFile, ReadsPngEntry) {
    Bytes file = cursorFile({{pngBytes(3, 2, kArgb), 3, 2, 2, 0}});
    CursorImage image;
    ASSERT_TRUE(decodeCursorFile(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.hotX, 2);
    // Fully transparent pixels may lose their colour; compare the visible ones.
    for (size_t i = 0; i < kArgb.size(); ++i)
        if (kArgb[i] >> 24) {
            EXPECT_EQ(image.pixels[i], kArgb[i]) << i;
        }
}

// The game's PNG reader (Image::loadPNG) gives the file's samples, which a cursor must show whatever
// gAMA chunk the file carries. That reader only takes files, hence the scratch folder.
class CursorPng : public ::testing::Test {
protected:
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cendrak_cursor_" + std::to_string(getpid()));
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The pixels the PNG reader gives for the file, as the cursor's top-down 0xAARRGGBB words: 16-bit
    // samples rounded to 8 bits, palette entries looked up.
    std::vector<uint32_t> readerPixels(const Bytes& file, const PngPicture& p) {
        // Made on first use, and harmless to repeat for each picture.
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "picture.png").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
        unsigned short width = 0, height = 0;
        unsigned channels = 0;
        std::unique_ptr<unsigned char[]> stored(Image::loadPNG(path.c_str(), &width, &height, channels));
        // An empty result makes the caller's size check fail, so a picture the reader refuses is
        // not taken for a match.
        if (!stored || width != p.width || height != p.height)
            return {};
        // 1 or 2; depths below 8 would give 0 and are not handled here.
        const unsigned sampleBytes = p.bitDepth / 8;
        auto sample = [&](const unsigned char* s) {
            // Scales to 8 bits with rounding rather than keeping the high byte: 0xFF03, the first
            // alpha in the 16-bit picture, gives 254 and not 255.
            return sampleBytes == 2 ? uint8_t(((s[0] << 8 | s[1]) * 255 + 32767) / 65535) : s[0];
        };
        std::vector<uint32_t> argb;
        for (int y = height - 1; y >= 0; --y) // the reader's rows are bottom-up
            for (int x = 0; x < width; ++x) {
                const unsigned char* s = stored.get() + (size_t(y) * width + x) * channels * sampleBytes;
                uint8_t c[4] = {};
                for (unsigned i = 0; i < channels; ++i)
                    c[i] = sample(s + i * sampleBytes);
                // The reader returns the index as the single channel, so colour and alpha are
                // looked up here. With two alpha values for three colours, index 1 gets 90 and
                // index 2 falls back to 255.
                if (p.colorType == PNG_COLOR_TYPE_PALETTE) {
                    const png_color& e = p.palette.at(c[0]);
                    const uint8_t alpha = c[0] < p.paletteAlpha.size() ? p.paletteAlpha[c[0]] : 255;
                    argb.push_back(uint32_t(alpha) << 24 | e.red << 16 | e.green << 8 | e.blue);
                } else {
                    const uint8_t alpha = channels == 4 ? c[3] : 255;
                    argb.push_back(uint32_t(alpha) << 24 | c[0] << 16 | c[1] << 8 | c[2]);
                }
            }
        return argb;
    }
};

TEST_F(CursorPng, ShowsTheSamplesThePngReaderGivesWhateverTheGamma) {
    // 3 x 2 pictures whose samples run across the range and whose alpha is nowhere 0 (the PNG reader
    // blackens fully transparent pixels).
    Bytes rgb, rgba, rgba16;
    // The colour samples run from 20 to 235 and alpha from 255 down to 55. The 16-bit picture adds
    // low bytes, so that the rounding matters.
    for (int i = 0; i < 6; ++i) {
        const uint8_t v = uint8_t(20 + 43 * i);
        rgb.insert(rgb.end(), {v, uint8_t(255 - v), uint8_t(v / 2)});
        rgba.insert(rgba.end(), {v, uint8_t(255 - v), uint8_t(v / 2), uint8_t(255 - 40 * i)});
        rgba16.insert(rgba16.end(), {v, 0x7F, uint8_t(255 - v), 0x80, uint8_t(v / 2), 0x81, uint8_t(255 - 40 * i), 3});
    }
    const std::vector<png_color> palette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 128}};
    const PngPicture pictures[] = {
        {3, 2, PNG_COLOR_TYPE_RGB, 8, rgb},
        {3, 2, PNG_COLOR_TYPE_RGBA, 8, rgba},
        {3, 2, PNG_COLOR_TYPE_RGBA, 16, rgba16},
        {3, 2, PNG_COLOR_TYPE_RGBA, 16, rgba16, 0, true},
        {3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 2, 1, 0}, 0, false, palette, {255, 90}},
    };
    // None; 1/2.2, which libpng's simplified interface takes for sRGB; linear; an odd value.
    for (png_fixed_point gamma : {0, 45455, 100000, 31000}) {
        for (PngPicture p : pictures) {
            p.gamma = gamma;
            SCOPED_TRACE("gamma " + std::to_string(gamma) + ", colour type " + std::to_string(p.colorType) + ", " +
                         std::to_string(p.bitDepth) + " bits" + (p.interlaced ? ", interlaced" : ""));
            const Bytes png = pngFile(p);
            const std::vector<uint32_t> expected = readerPixels(png, p);
            // Stops at a failed read; without this, two empty results would compare as equal.
            ASSERT_EQ(expected.size(), 6u);
            Bytes file = cursorFile({{png, 3, 2, 0, 0}});
            CursorImage image;
            ASSERT_TRUE(decodeCursorFile(file.data(), file.size(), image));
            EXPECT_EQ(image.pixels, expected);
        }
    }
}

TEST(CursorFile, PicksTheEntryNearest32Pixels) {
    // Each size has a colour of its own, and the wanted entry stands in the middle and is not the
    // largest, so taking the first, the last or the biggest would fail.
    std::vector<uint32_t> small(16 * 16, 0xFFFF0000), usual(32 * 32, 0xFF00FF00), large(48 * 48, 0xFF0000FF);
    Bytes file = cursorFile({{dibBytes({16, 16, 32, small, {}, {}}), 16, 16, 0, 0},
                             {dibBytes({32, 32, 32, usual, {}, {}}), 32, 32, 5, 6},
                             {dibBytes({48, 48, 32, large, {}, {}}), 48, 48, 0, 0}});
    CursorImage image;
    ASSERT_TRUE(decodeCursorFile(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.pixels[0], 0xFF00FF00u);
    EXPECT_EQ(image.hotY, 6);
}

TEST(CursorFile, RejectsMalformedFiles) {
    const Bytes valid = validCursor();
    const size_t dib = 6 + 16; // offset of the image in a one-entry file
    // Works on a copy of the good file, so a case carries only its own damage.
    auto patched = [&](size_t at, std::vector<unsigned char> bytes) {
        Bytes b = valid;
        for (size_t i = 0; i < bytes.size(); ++i)
            b[at + i] = bytes[i];
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
    };
    // In the directory entry at 6 the hot spot is at +4, the length at +8 and the offset at +12;
    // in the DIB the width is at +4, the doubled height at +8, the planes at +12, the bit count at
    // +14 and the compression at +16. Hot spot 3 is the first column outside a width of 3. Cutting
    // 30 bytes removes the 8 mask bytes and 22 of the 24 colour bytes.
    std::vector<Case> cases = {
        {"empty", {}},
        {"icon, not cursor", patched(2, {1, 0})},
        {"no entries", patched(4, {0, 0})},
        {"more entries than the file holds", patched(4, {9, 0})},
        {"image offset past the end", patched(6 + 12, {0xFF, 0xFF, 0, 0})},
        {"image offset inside the directory", patched(6 + 12, {2, 0, 0, 0})},
        {"image length past the end", patched(6 + 8, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"hot spot outside the image", patched(6 + 4, {3, 0})},
        {"header size past the image", patched(dib, {0xFF, 0xFF, 0, 0})},
        {"header size too small", patched(dib, {12, 0, 0, 0})},
        {"zero width", patched(dib + 4, {0, 0, 0, 0})},
        {"negative width", patched(dib + 4, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"odd double height", patched(dib + 8, {3, 0, 0, 0})},
        {"huge height", patched(dib + 8, {0, 0, 0, 0x10})},
        {"two planes", patched(dib + 12, {2, 0})},
        {"16 bits per pixel", patched(dib + 14, {16, 0})},
        {"compressed", patched(dib + 16, {1, 0, 0, 0})},
        {"pixel rows cut short", Bytes(valid.begin(), valid.end() - 30)},
    };
    // An 8-bit image whose index 2 lies outside its two-colour palette.
    cases.push_back({"palette index out of range",
                     cursorFile({{dibBytes({3, 2, 8, {0, 1, 2, 0, 0, 0}, {0, 0xFFFFFF}, {}}), 3, 2, 0, 0}})});
    // One bit can name two colours, and this palette has three although the pixels use only the
    // first.
    cases.push_back({"palette larger than the bit depth allows",
                     cursorFile({{dibBytes({3, 2, 1, {0, 0, 0, 0, 0, 0}, {0, 1, 2}, {}}), 3, 2, 0, 0}})});
    Dib noMask{3, 2, 24, {0, 0, 0, 0, 0, 0}, {}, {}};
    noMask.withMask = false;
    cases.push_back({"24-bit image without its mask", cursorFile({{dibBytes(noMask), 3, 2, 0, 0}})});
    Bytes png = pngBytes(3, 2, kArgb);
    cases.push_back({"truncated PNG", cursorFile({{Bytes(png.begin(), png.begin() + png.size() / 2), 3, 2, 0, 0}})});
    // 300 does not fit the directory's single byte, so the entry declares 0, which the format
    // reads as 256; the true width stands only in the PNG.
    cases.push_back(
        {"PNG larger than 256", cursorFile({{pngBytes(300, 1, std::vector<uint32_t>(300, ~0u)), 0, 1, 0, 0}})});

    for (const Case& c : cases) {
        CursorImage image;
        EXPECT_FALSE(decodeCursorFile(c.file.data(), c.file.size(), image)) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
    }
}

// Under the sanitizers this shows that no prefix of a file or single broken byte reads out of bounds.
TEST(CursorFile, SurvivesEveryTruncationAndByteFlip) {
    for (const Bytes& valid : {validCursor(), cursorFile({{pngBytes(3, 2, kArgb), 3, 2, 0, 0}})}) {
        // The only image ends with the file, so a cut at any length leaves something missing and
        // has to be refused.
        for (size_t n = 0; n < valid.size(); ++n) {
            Bytes cut(valid.begin(), valid.begin() + n);
            CursorImage image;
            EXPECT_FALSE(decodeCursorFile(cut.data(), cut.size(), image)) << n;
        }
        // Inverts one byte at a time in a fresh copy. The result is not checked, as a changed
        // pixel still makes a valid cursor.
        for (size_t i = 0; i < valid.size(); ++i) {
            Bytes broken = valid;
            broken[i] ^= 0xFF;
            CursorImage image;
            decodeCursorFile(broken.data(), broken.size(), image);
        }
    }
}

class CursorFileLoad : public ::testing::Test {
protected:
    // Creating a cursor needs SDL's video subsystem. A failure here skips the test body, so no
    // test runs without it.
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // The file is named after the running test, and the test that writes it also removes it.
    std::string write(const Bytes& bytes) {
        std::string path = std::string(CENDRAK_BINARY_DIR) + "/cursor-test-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cur";
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
};

TEST_F(CursorFileLoad, CreatesCursorFromFile) {
    std::vector<uint32_t> arrow(32 * 32, 0);
    // A steep opaque black line, from column 0 in the top row to column 15 in row 31, on a fully
    // transparent ground.
    for (int i = 0; i < 32; ++i)
        arrow[size_t(i) * 32 + i / 2] = 0xFF000000;
    std::string path = write(cursorFile({{dibBytes({32, 32, 32, arrow, {}, {}}), 32, 32, 0, 0}}));
    SDL_Cursor* cursor = loadCursorFile(path.c_str());
    ASSERT_NE(cursor, nullptr);
    // Makes the cursor current before it is freed; SDL goes back to its default cursor when the
    // current one is freed.
    SDL_SetCursor(cursor);
    SDL_FreeCursor(cursor);
    std::remove(path.c_str());
}

TEST_F(CursorFileLoad, MissingOrMalformedFileGivesNull) {
    EXPECT_EQ(loadCursorFile(nullptr), nullptr);
    EXPECT_EQ(loadCursorFile("no/such/file.cur"), nullptr);
    EXPECT_EQ(loadCursorFile(CENDRAK_BINARY_DIR), nullptr); // a directory
    // A header that promises one entry and then ends, so the loader meets a file it can open but
    // not decode.
    std::string path = write({0, 0, 2, 0, 1, 0});
    EXPECT_EQ(loadCursorFile(path.c_str()), nullptr);
    std::remove(path.c_str());
}
