/*
 * Turns the bytes of an xwd dump into RGB rows ordered from the bottom up. The header is read
 * first as big-endian words, then checked field by field, and each failed check returns its reason
 * before the screen gets a size, so a refused dump leaves it empty. Pixels are copied only once
 * the whole picture is known to lie within the bytes.
 */
#include "tests/play/XwdPicture.h"

#include <cstdint>

namespace {

// The header's fields, big-endian 32-bit words in this order.
enum Field {
    HeaderSize,
    FileVersion,
    Format,
    Depth,
    Width,
    Height,
    XOffset,
    ByteOrder,
    BitmapUnit,
    BitOrder,
    BitmapPad,
    BitsPerPixel,
    BytesPerLine,
    VisualClass,
    RedMask,
    GreenMask,
    BlueMask,
    BitsPerRgb,
    ColormapEntries,
    ColourCount,
    FieldCount = 25
};
constexpr uint32_t zPixmap = 2, trueColor = 4, colourEntryBytes = 12;

// Joins four bytes, most significant first: little-endian 33 22 11 00 is read from the last byte
// back and gives 0x00112233. The caller must ensure that at + 3 is inside the string.
uint32_t word(const std::string& bytes, size_t at, bool bigEndian) {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        // Through unsigned char, since a negative char would fill the upper bits with ones.
        const uint32_t byte = (unsigned char)bytes[at + (bigEndian ? i : 3 - i)];
        value = value << 8 | byte;
    }
    return value;
}

} // namespace

std::string decodeXwd(const std::string& bytes, Screen& screen) {
    screen = Screen();
    if (bytes.size() < FieldCount * 4)
        return "shorter than an xwd header";
    uint32_t h[FieldCount];
    for (int i = 0; i < FieldCount; i++)
        h[i] = word(bytes, size_t(i) * 4, true);
    if (h[FileVersion] != 7 || h[HeaderSize] < FieldCount * 4)
        return "not an xwd file of version 7";
    if (h[Format] != zPixmap || h[VisualClass] != trueColor || h[Depth] != 24 || h[BitsPerPixel] != 32 ||
        h[RedMask] != 0xff0000 || h[GreenMask] != 0xff00 || h[BlueMask] != 0xff)
        return "not a 24-bit TrueColor picture of 32 bits per pixel";
    const uint64_t width = h[Width], height = h[Height], rowBytes = h[BytesPerLine];
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || rowBytes < width * 4)
        return "picture size " + std::to_string(width) + " x " + std::to_string(height) + " with rows of " +
               std::to_string(rowBytes) + " bytes";
    // In 64 bits, as these sums and products can exceed 32 bits.
    const uint64_t start = uint64_t(h[HeaderSize]) + uint64_t(h[ColourCount]) * colourEntryBytes;
    if (start + rowBytes * height > bytes.size())
        return "cut short: " + std::to_string(bytes.size()) + " bytes";
    // Pixels are words in the byte order the header gives (0: least significant byte first).
    const bool bigEndian = h[ByteOrder] != 0;
    screen.width = int(width);
    screen.height = int(height);
    screen.rgb.resize(size_t(width * height * 3));
    for (uint64_t row = 0; row < height; row++) {
        // The dump's top row goes last: in a 2 x 2 picture, row 0 starts at byte 6.
        unsigned char* out = &screen.rgb[size_t((height - 1 - row) * width * 3)];
        for (uint64_t x = 0; x < width; x++) {
            const uint32_t pixel = word(bytes, size_t(start + row * rowBytes + x * 4), bigEndian);
            *out++ = (unsigned char)(pixel >> 16);
            *out++ = (unsigned char)(pixel >> 8);
            *out++ = (unsigned char)pixel;
        }
    }
    return "";
}
