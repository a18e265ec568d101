#include "engine/platform/CursorFile.h"

#include "engine/assets/Image.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Larger images are refused: the format stores sizes up to 256, and a PNG header could ask for far more.
constexpr int maxCursorSide = 256;
constexpr size_t directorySize = 6; // reserved, type, count: three 16-bit words
// Width and height bytes at 0 and 1, hot spot words at 4 and 6, image length at 8, image offset at
// 12.
constexpr size_t entrySize = 16;
constexpr size_t infoHeaderSize = 40; // BITMAPINFOHEADER; later versions are longer and start alike

uint16_t read16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t read32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool isPng(const unsigned char* data, size_t size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

// Through the game's PNG reader, so a cursor shows the samples a texture of the same file would: no
// gamma conversion.
bool decodePng(const unsigned char* data, size_t size, CursorImage& image) {
    unsigned short width = 0, height = 0;
    std::unique_ptr<unsigned char[]> rgba(Image::decodePNGToRgba8(data, size, maxCursorSide, &width, &height));
    if (!rgba)
        return false;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height);
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = rgba.get() + size_t(image.height - 1 - y) * width * 4; // rows come bottom-up
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = row + 4 * x;
            image.pixels[size_t(y) * width + x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
        }
    }
    return true;
}

// Colour index or colour of pixel x in a DIB row of the given bit depth.
uint32_t dibSample(const unsigned char* row, int x, int bitCount) {
    // Below 8 bits the leftmost pixel sits in the highest bits: at 1 bit, x = 10 is byte 1 shifted
    // right by 5; at 4 bits, x = 5 is the low nibble of byte 2.
    switch (bitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8: return row[x];
    case 24: return uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
    default: return read32(row + 4 * x);
    }
}

bool decodeDib(const unsigned char* data, size_t size, CursorImage& image) {
    if (size < infoHeaderSize)
        return false;
    uint32_t headerSize = read32(data);
    int32_t width = int32_t(read32(data + 4));
    int32_t doubleHeight = int32_t(read32(data + 8)); // colour rows and mask rows together
    uint16_t planes = read16(data + 12);
    uint16_t bitCount = read16(data + 14);
    uint32_t compression = read32(data + 16);
    uint32_t colorsUsed = read32(data + 32);
    if (headerSize < infoHeaderSize || headerSize > size || planes != 1 || compression != 0)
        return false;
    if (width <= 0 || width > maxCursorSide || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
        doubleHeight / 2 > maxCursorSide)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    int height = doubleHeight / 2;

    size_t paletteSize = 0;
    if (bitCount <= 8) {
        size_t maxColors = size_t(1) << bitCount;
        paletteSize = colorsUsed == 0 ? maxColors : colorsUsed;
        if (paletteSize > maxColors)
            return false;
    }
    // Rows are padded to whole 32-bit words.
    size_t colorStride = (size_t(width) * bitCount + 31) / 32 * 4;
    // At 4 bits and width 33 a colour row takes 132 bits, hence 20 bytes, and a mask row 33 bits,
    // hence 8.
    size_t maskStride = (size_t(width) + 31) / 32 * 4;
    // The palette follows the header at its stated length, so longer header versions work too.
    size_t paletteOffset = headerSize;
    size_t colorOffset = paletteOffset + paletteSize * 4;
    size_t maskOffset = colorOffset + colorStride * height;
    // Only noted here, since a 32-bit image with alpha is accepted without its mask; the colour
    // rows must fit in every case.
    bool hasMask = maskOffset + maskStride * height <= size;
    if (maskOffset > size)
        return false;

    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height, 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + colorOffset + colorStride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t value = dibSample(row, x, bitCount);
            uint32_t argb;
            if (bitCount <= 8) {
                // colorsUsed can shorten the palette below what the bit depth can index, for
                // example 16 entries at 8 bits; index 200 would then read past it.
                if (value >= paletteSize)
                    return false;
                argb = 0xFF000000u | (read32(data + paletteOffset + 4 * value) & 0xFFFFFFu);
            } else if (bitCount == 24) {
                argb = 0xFF000000u | value;
            } else {
                argb = value;
                anyAlpha = anyAlpha || (value >> 24) != 0;
            }
            image.pixels[size_t(y) * width + x] = argb;
        }
    }
    // A 32-bit image with an alpha channel needs no mask; all other images take their transparency
    // from the AND mask (a set bit is transparent), so it must be present in full.
    if (bitCount == 32 && anyAlpha)
        return true;
    if (!hasMask)
        return false;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + maskOffset + maskStride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t& pixel = image.pixels[size_t(y) * width + x];
            // The OR supplies the opacity that a 32-bit image without alpha lacks; palette and
            // 24-bit pixels already have it.
            pixel = dibSample(row, x, 1) ? 0 : (pixel | 0xFF000000u);
        }
    }
    return true;
}

} // namespace

bool decodeCursorFile(const unsigned char* data, size_t size, CursorImage& image) {
    image = CursorImage{};
    // Type 2 marks cursors; icons are type 1 and are refused, as their entries hold no hot spot.
    if (!data || size < directorySize || read16(data) != 0 || read16(data + 2) != 2)
        return false;
    size_t count = read16(data + 4);
    if (count == 0 || directorySize + count * entrySize > size)
        return false;

    // The entry nearest to 32 × 32; a stored size of 0 means 256.
    size_t best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = data + directorySize + i * entrySize;
        int w = entry[0] ? entry[0] : 256;
        int h = entry[1] ? entry[1] : 256;
        int distance = SDL_abs(w - 32) + SDL_abs(h - 32);
        // Square images of side 16, 48 and 256 have distances 32, 32 and 448; the strict
        // comparison keeps the first of a tie, here 16.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    const unsigned char* entry = data + directorySize + best * entrySize;
    int hotX = read16(entry + 4);
    int hotY = read16(entry + 6);
    // 64 bits keep offset + length from wrapping: two large 32-bit values could otherwise sum to a
    // small number and pass the range check.
    uint64_t length = read32(entry + 8);
    uint64_t offset = read32(entry + 12);
    if (length == 0 || offset < directorySize + count * entrySize || offset + length > size)
        return false;

    const unsigned char* bytes = data + offset;
    bool decoded = isPng(bytes, size_t(length)) ? decodePng(bytes, size_t(length), image)
                                                : decodeDib(bytes, size_t(length), image);
    if (!decoded || hotX >= image.width || hotY >= image.height) {
        image = CursorImage{};
        return false;
    }
    image.hotX = hotX;
    image.hotY = hotY;
    return true;
}

SDL_Cursor* loadCursorFile(const char* path) {
    if (!path)
        return nullptr;
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (!file) {
        std::fprintf(stderr, "CURSOR: cannot open %s\n", path);
        return nullptr;
    }
    // Cursor files are a few kilobytes; anything above 1 MiB is not one.
    Sint64 fileSize = SDL_RWsize(file);
    std::vector<unsigned char> bytes;
    // SDL_RWsize gives a negative value on failure, which the lower bound catches along with an
    // empty file.
    bool read = fileSize > 0 && fileSize <= (1 << 20);
    if (read) {
        bytes.resize(size_t(fileSize));
        read = SDL_RWread(file, bytes.data(), 1, bytes.size()) == bytes.size();
    }
    SDL_RWclose(file);
    CursorImage image;
    if (!read || !decodeCursorFile(bytes.data(), bytes.size(), image)) {
        std::fprintf(stderr, "CURSOR: %s is not a cursor file\n", path);
        return nullptr;
    }
    // The surface borrows image.pixels instead of copying them, so image must outlive it.
    // SDL_CreateColorCursor makes its own copy, which lets the surface and the pixels go before
    // the cursor is used.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
    SDL_FreeSurface(surface);
    if (!cursor)
        std::fprintf(stderr, "CURSOR: %s: %s\n", path, SDL_GetError());
    return cursor;
}
