/*
 * Builds small PNG and BMP files in memory, writes them to disk, loads them through the Image
 * readers and compares the pixels byte by byte. The two decode helpers run that path and return
 * the result in an owning holder, where null pixels mean the reader refused the file. Other tests
 * call the PNG size probe, the BMP writer and the block copy directly. Several tests reuse one
 * file name, so each decode writes its file again before loading it.
 */
#include "engine/assets/Image.h"

#include "AssetFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <memory>

namespace {

using assetfiles::Bytes;

// Owns the array a reader returns and frees it with delete[]. The BMP path fills in no channel
// count, so channels stays 0 there.
struct Decoded {
    std::unique_ptr<unsigned char[]> pixels;
    unsigned short width = 0, height = 0;
    unsigned channels = 0;
    // The buffer's length is not recorded: count must not exceed what the reader allocated, and
    // pixels must be non-null. Hence the ASSERT_NE before each call.
    Bytes bytes(size_t count) const { return Bytes(pixels.get(), pixels.get() + count); }
};

Decoded decodePng(const std::string& name, const Bytes& file) {
    const std::string filePath = assetfiles::path(name);
    assetfiles::write(filePath, file);
    Decoded d;
    d.pixels.reset(Image::loadPNG(filePath.c_str(), &d.width, &d.height, d.channels));
    return d;
}

// With font set the result has 4 bytes per pixel and no row padding; otherwise it has 3 bytes per
// pixel and keeps the file's padding.
Decoded decodeBmp(const std::string& name, const Bytes& file, bool font) {
    const std::string filePath = assetfiles::path(name);
    assetfiles::write(filePath, file);
    Decoded d;
    d.pixels.reset(font ? Image::loadBMP24Font(filePath.c_str(), &d.width, &d.height)
                        : Image::loadBMP24(filePath.c_str(), &d.width, &d.height));
    return d;
}

// bmpBytes' file with `gap` bytes between the headers and the pixels, where a palette would be; the
// file header's pixel offset and file size follow. paletteEntries goes into the colours-used field.
Bytes bmpWithGap(int32_t width, int32_t height, const Bytes& pixelBytes, const Bytes& gap, uint32_t paletteEntries) {
    Bytes b = assetfiles::bmpBytes(width, height, pixelBytes, 0);
    // The two headers take 14 + 40 = 54 bytes. The insertion has to come before the size field is
    // patched, because that field is taken from b.size().
    b.insert(b.begin() + 54, gap.begin(), gap.end());
    // BMP fields are little-endian: an offset of 1078 (0x436) is stored as 36 04 00 00.
    auto set32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    set32(2, uint32_t(b.size()));
    set32(10, uint32_t(54 + gap.size()));
    set32(46, paletteEntries);
    return b;
}

// Takes the file by value, so the caller's good copy can serve for several bad offsets. The size
// field keeps its old value.
Bytes setPixelOffset(Bytes bmp, uint32_t offset) {
    for (int i = 0; i < 4; ++i)
        bmp[10 + i] = uint8_t(offset >> (8 * i));
    return bmp;
}

} // namespace

TEST(ImagePng, RgbaRowsComeOutBottomUp) {
    // 4 x 2 RGBA: top row pixels 1..4, bottom row 5..8 (each pixel's bytes n, n, n, 255).
    Bytes rows;
    for (int n = 1; n <= 8; ++n)
        rows.insert(rows.end(), {uint8_t(n), uint8_t(n), uint8_t(n), 255});
    Decoded d = decodePng("rgba.png", assetfiles::pngBytes(4, 2, PNG_COLOR_TYPE_RGBA, 8, rows));
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.width, 4);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.channels, 4u);
    const Bytes out = d.bytes(32);
    // A row is 4 pixels x 4 bytes = 16 bytes, so the first 16 bytes out must be the second row
    // that went in.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), Bytes(rows.begin() + 16, rows.end()));
    EXPECT_EQ(Bytes(out.begin() + 16, out.end()), Bytes(rows.begin(), rows.begin() + 16));
}

TEST(ImagePng, OnlyFullyTransparentPixelsBecomeBlack) {
    // Same colour twice, with alpha 0 and then alpha 1: the smallest non-zero alpha must already
    // preserve the colour.
    const Bytes rows = {200, 10, 10, 0, 200, 10, 10, 1};
    Decoded d = decodePng("alpha.png", assetfiles::pngBytes(2, 1, PNG_COLOR_TYPE_RGBA, 8, rows));
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.bytes(8), (Bytes{0, 0, 0, 0, 200, 10, 10, 1}));

    // 16 bits per sample: alpha is two bytes, and a low byte alone keeps the pixel.
    const Bytes wide = {1, 2, 3, 4, 5, 6, 0, 0, 1, 2, 3, 4, 5, 6, 0, 1};
    Decoded d16 = decodePng("alpha16.png", assetfiles::pngBytes(2, 1, PNG_COLOR_TYPE_RGBA, 16, wide));
    ASSERT_NE(d16.pixels, nullptr);
    EXPECT_EQ(d16.bytes(16), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 1}));
}

// Samples come out as stored, whatever the colour type; rows are bottom-up and tightly packed.
TEST(ImagePng, ColourTypesKeepTheirSamples) {
    struct Case {
        const char* name;
        int colorType, bitDepth;
        uint32_t width, height;
        Bytes topDown;
        unsigned channels;
        Bytes expected;
    };
    // Expected bytes are the input rows in reverse order. Palette pixels stay indices, three 1-bit
    // pixels stay packed in one byte, and grey 9 with alpha 0 stays 9, unlike a transparent RGBA
    // pixel. The 9-byte RGB rows would show any padding to 12.
    const Case cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8, 3, 2, {1, 2, 3, 4, 5, 6}, 1, {4, 5, 6, 1, 2, 3}},
        {"grey alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, 2, {9, 0, 7, 8}, 2, {7, 8, 9, 0}},
        {"rgb odd width",
         PNG_COLOR_TYPE_RGB,
         8,
         3,
         2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         3,
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {3, 1}, 1, {3, 1}},
        {"one bit grey", PNG_COLOR_TYPE_GRAY, 1, 3, 2, {0xA0, 0x40}, 1, {0x40, 0xA0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decodePng("types.png", assetfiles::pngBytes(c.width, c.height, c.colorType, c.bitDepth, c.topDown));
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.bytes(c.expected.size()), c.expected);
    }
}

TEST(ImagePng, InterlacedFileGivesThePlainPicture) {
    // 243 bytes of i * 7 modulo 256 are all different, since 7 is odd, so a byte put in the wrong
    // place cannot go unnoticed.
    Bytes rows;
    for (int i = 0; i < 9 * 9 * 3; ++i)
        rows.push_back(uint8_t(i * 7));
    Decoded plain = decodePng("plain.png", assetfiles::pngBytes(9, 9, PNG_COLOR_TYPE_RGB, 8, rows));
    Decoded laced = decodePng("laced.png", assetfiles::pngBytes(9, 9, PNG_COLOR_TYPE_RGB, 8, rows, true));
    ASSERT_NE(plain.pixels, nullptr);
    ASSERT_NE(laced.pixels, nullptr);
    EXPECT_EQ(laced.bytes(rows.size()), plain.bytes(rows.size()));
}

TEST(ImagePng, HeaderProbeReadsIhdr) {
    // 300 one-bit pixels need 38 bytes a row. A height of 70000 does not fit in 16 bits, so a
    // probe that narrowed it would fail here.
    const Bytes file = assetfiles::pngBytes(300, 70000, PNG_COLOR_TYPE_GRAY, 1, Bytes(38 * 70000, 0));
    const char* bytes = reinterpret_cast<const char*>(file.data());
    unsigned width = 1, height = 1;
    Image::getPNGWidthAndHeightFromBytes(bytes, width, height);
    EXPECT_EQ(width, 300u);
    EXPECT_EQ(height, 70000u);

    Bytes notIhdr = file;
    // Byte 12 is the first letter of the chunk type, after the 8-byte signature and the 4-byte
    // chunk length. The outputs still hold 300 and 70000, so the zeros must be written by this
    // call.
    notIhdr[12] = 'X';
    Image::getPNGWidthAndHeightFromBytes(reinterpret_cast<const char*>(notIhdr.data()), width, height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);

    // Both are already 0 from the call before, so they are set to 1 to prove the next call clears
    // them. The height ends at byte 24, one more than the 23 offered.
    width = height = 1;
    Image::getPNGWidthAndHeightFromBytes(bytes, 23, width, height); // too few bytes to hold the size
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
}

TEST(ImageBmp, OnePixelWithoutSizeFieldReadsThreeBytes) {
    // Only three pixel bytes are supplied, without the fourth that would pad the row, so the
    // reader must not insist on a padded last row.
    Decoded d = decodeBmp("one.bmp", assetfiles::bmpBytes(1, 1, {30, 20, 10}, 0), false);
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.width, 1);
    EXPECT_EQ(d.height, 1);
    EXPECT_EQ(d.bytes(3), (Bytes{30, 20, 10}));
}

TEST(ImageBmp, KeepsFileOrderAndRowPadding) {
    // 2 x 2: rows of 6 pixel bytes padded to 8, bottom row first as BMP stores it.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    // Uncompressed files may leave the image size field at 0; both forms must give the same
    // pixels.
    for (uint32_t sizeField : {0u, 16u}) {
        SCOPED_TRACE(sizeField);
        Decoded d = decodeBmp("two.bmp", assetfiles::bmpBytes(2, 2, pixels, sizeField), false);
        ASSERT_NE(d.pixels, nullptr);
        // 14 = one padded row of 8 plus the 6 pixel bytes of the last row, whose padding is not
        // compared.
        EXPECT_EQ(d.bytes(14), Bytes(pixels.begin(), pixels.begin() + 14));
    }
}

TEST(ImageBmp, FontReaderCopiesRedIntoAlphaAndSkipsPadding) {
    Decoded one = decodeBmp("font1.bmp", assetfiles::bmpBytes(1, 1, {0, 0, 255, 0}, 4), true);
    ASSERT_NE(one.pixels, nullptr);
    // Pixels are stored blue, green, red, so the third byte, 255, is the one repeated as alpha.
    EXPECT_EQ(one.bytes(4), (Bytes{0, 0, 255, 255}));

    // 3 pixels wide: 9 bytes of pixels and 3 of padding per row; the second row must not shift.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    Decoded d = decodeBmp("font3.bmp", assetfiles::bmpBytes(3, 2, pixels, 0), true);
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.bytes(24), (Bytes{1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 11, 12, 13, 13, 14, 15, 16, 16, 17, 18, 19, 19}));
}

// 24-bit pixels need no palette, but writers may store one (or leave a gap): the pixels start at the
// file header's offset, not right after the headers.
TEST(ImageBmp, ReadsPixelsFromTheFileHeadersOffset) {
    // 3 x 2: rows of 9 pixel bytes padded to 12.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    // Entries are 4 bytes, so 256 of them put the pixels at 54 + 1024 = 1078. Entry 0 is 0, 255,
    // 0, 0, which differs from the first pixel 1, 2, 3 and exposes a reader that ignores the
    // offset.
    auto palette = [](size_t entries) {
        Bytes b;
        for (size_t i = 0; i < entries; ++i)
            b.insert(b.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
        return b;
    };
    struct Case {
        const char* name;
        Bytes gap;
        uint32_t paletteEntries;
    };
    const Case cases[] = {
        {"256-entry palette, pixels at 1078", palette(256), 256},
        {"300-entry palette, pixels at 1254", palette(300), 300},
        {"unaligned gap", Bytes(5, 0xEE), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = bmpWithGap(3, 2, pixels, c.gap, c.paletteEntries);
        Decoded d = decodeBmp("gap.bmp", file, false);
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.width, 3);
        EXPECT_EQ(d.height, 2);
        // 21 = a padded row of 12 plus the last row's 9 pixel bytes.
        EXPECT_EQ(d.bytes(21), Bytes(pixels.begin(), pixels.begin() + 21));
        Decoded font = decodeBmp("gapfont.bmp", file, true);
        ASSERT_NE(font.pixels, nullptr);
        EXPECT_EQ(font.bytes(24),
                  (Bytes{1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 11, 12, 13, 13, 14, 15, 16, 16, 17, 18, 19, 19}));
    }
}

TEST(ImageBmp, RefusesPixelOffsetsOutsideTheFileOrInsideTheHeaders) {
    // 4 x 1 behind an 8-byte gap: 12 pixel bytes from offset 62, 74 bytes in all.
    const Bytes file = bmpWithGap(4, 1, Bytes(12, 7), Bytes(8, 0), 2);
    // The unmodified file has to load, otherwise the refusals below could have a cause other than
    // the offset.
    ASSERT_NE(decodeBmp("offset.bmp", file, false).pixels, nullptr);
    struct Case {
        const char* name;
        uint32_t offset;
    };
    // Offset 62 is the last that fits, as 62 + 12 = 74; 63 needs one byte too many. 53 is one
    // short of the 54 header bytes, and 0xFFFFFFF0 would be -16 if read as a signed 32-bit number.
    const Case cases[] = {
        {"zero", 0},
        {"inside the information header", 53},
        {"rows run past the end", 63},
        {"at the end", 74},
        {"past the end", 75},
        {"near 4 GB", 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bad = setPixelOffset(file, c.offset);
        EXPECT_EQ(decodeBmp("offset.bmp", bad, false).pixels, nullptr);
        EXPECT_EQ(decodeBmp("offset.bmp", bad, true).pixels, nullptr);
    }
}

TEST(ImageBitmapToFile, WritesBgraBottomUpBmp) {
    const unsigned char rgba[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    const std::string filePath = assetfiles::path("dump.bmp");
    bitmapToFile(filePath.c_str(), rgba, 1, 2);
    const Bytes file = assetfiles::read(filePath);
    ASSERT_EQ(file.size(), 54u + 8);
    Bytes expectedHeader = {'B', 'M'};
    // File size 54 + 8 = 62, reserved, pixel offset 54, information header size 40, width 1,
    // height 2. The positive height marks the rows as bottom-up.
    for (uint32_t v : {62u, 0u, 54u, 40u, 1u, 2u})
        assetfiles::put32(expectedHeader, v);
    assetfiles::put16(expectedHeader, 1);
    assetfiles::put16(expectedHeader, 32);
    for (uint32_t v : {0u, 0u, 1024u, 1024u, 0u, 0u})
        assetfiles::put32(expectedHeader, v);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 54), expectedHeader);
    // Red and blue swap places while alpha stays: 10, 20, 30, 40 becomes 30, 20, 10, 40. Rows are
    // written in the order given, so the first input row is the bottom one of the BMP.
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{30, 20, 10, 40, 70, 60, 50, 80}));

    // Capture starts just before the failing call and ends when the text is fetched, so the
    // comparison sees that call's output alone.
    testing::internal::CaptureStdout();
    bitmapToFile(assetfiles::path("no/such/folder/dump.bmp").c_str(), rgba, 1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File could not be opened\n");
}

TEST(ImageCopyBitmap, CopiesBlocksInsideBothImagesOnly) {
    // Source 4 x 3 with bytes 0..11; destination 5 x 4 of 0xFF.
    struct Case {
        const char* name;
        IntegerSize2D sourceSize, from, destinationSize, to, copy;
        // Pairs of destination index and new value; an empty list means the destination must stay
        // untouched.
        std::vector<int> changed;
    };
    // Source (1, 1) is byte 1 * 4 + 1 = 5 and destination (2, 2) is 2 * 5 + 2 = 12, hence the pair
    // 12, 5. A height of 0 turns off the check on that side. A block that sticks out is dropped
    // whole, not clipped: from x = 3 with width 2, even the valid pixel at x = 3 is not copied.
    const Case cases[] = {
        {"2x2 block", {4, 3}, {1, 1}, {5, 4}, {2, 2}, {2, 2}, {12, 5, 13, 6, 17, 9, 18, 10}},
        {"heights unknown", {4, 0}, {1, 1}, {5, 0}, {2, 2}, {2, 2}, {12, 5, 13, 6, 17, 9, 18, 10}},
        {"past source row", {4, 3}, {3, 0}, {5, 4}, {0, 0}, {2, 1}, {}},
        {"past destination height", {4, 3}, {0, 0}, {5, 4}, {0, 3}, {1, 2}, {}},
        {"negative position", {4, 3}, {-1, 0}, {5, 4}, {0, 0}, {1, 1}, {}},
        {"empty block", {4, 3}, {0, 0}, {5, 4}, {0, 0}, {0, 3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char source[12], destination[20];
        for (int i = 0; i < 12; ++i)
            source[i] = uint8_t(i);
        // 0xFF cannot come from the source, whose bytes are 0 to 11, so every write shows up.
        std::fill(std::begin(destination), std::end(destination), 0xFF);
        Image::copyBitmap(source, c.sourceSize, c.from, destination, c.destinationSize, c.to, c.copy);
        Bytes expected(20, 0xFF);
        for (size_t i = 0; i < c.changed.size(); i += 2)
            expected[c.changed[i]] = uint8_t(c.changed[i + 1]);
        EXPECT_EQ(Bytes(destination, destination + 20), expected);
    }
}
