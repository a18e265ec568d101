/*
 * Builds the whole cursor file in memory, computing the sizes first because the directory entry
 * states them ahead of the pixels, then returns the result of writing it out.
 */
#include "tools/assetgen/CursorWriter.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/FileWriter.h"

bool writeCursor(const std::string& path, const Canvas& image, int hotX, int hotY) {
    const int w = image.width, h = image.height;
    std::vector<unsigned char> rgba = image.toRgba8();
    // Mask rows are padded to whole 32-bit words: 32 pixels take 4 bytes, 33 take 8.
    size_t maskStride = (size_t(w) + 31) / 32 * 4;
    size_t imageBytes = 40 + size_t(w) * h * 4 + maskStride * h;

    ByteWriter out;
    out.u16(0);
    out.u16(2); // cursor
    out.u16(1); // one image
    // One byte per dimension: 256 wraps to 0, which the format reads as 256.
    out.u8(uint8_t(w));
    out.u8(uint8_t(h));
    out.u8(0); // no palette
    out.u8(0);
    out.u16(uint16_t(hotX));
    out.u16(uint16_t(hotY));
    out.u32(uint32_t(imageBytes));
    out.u32(6 + 16); // image right after the directory

    out.u32(40);
    out.u32(uint32_t(w));
    out.u32(uint32_t(h * 2)); // colour rows and mask rows
    out.u16(1);
    out.u16(32);
    for (int i = 0; i < 6; ++i)
        out.u32(0); // uncompressed; sizes and palette counts unused
    for (int row = h - 1; row >= 0; --row)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgba[(size_t(row) * w + x) * 4];
            out.u8(p[2]);
            out.u8(p[1]);
            out.u8(p[0]);
            out.u8(p[3]);
        }
    for (int row = h - 1; row >= 0; --row) {
        std::vector<unsigned char> mask(maskStride, 0);
        // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < w; ++x)
            if (rgba[(size_t(row) * w + x) * 4 + 3] == 0)
                mask[x / 8] |= uint8_t(0x80 >> (x % 8));
        out.bytes(mask.data(), mask.size());
    }
    return writeFile(path, out.data);
}
