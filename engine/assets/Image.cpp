#include "engine/assets/Image.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Textures are addressed with 16-bit sizes.
constexpr unsigned long long maxSide = 65535;

long long fileBytesLeft(FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(file);
    if (end < 0 || std::fseek(file, here, SEEK_SET) != 0)
        return -1;
    return end - here;
}

uint32_t readLE32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t readLE16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t readBE32(const unsigned char* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// ---- PNG ----

// State of one decode. Only trivially destructible members, so that libpng's longjmp out of an error
// skips no destructor; the two buffers are volatile because they change after setjmp and are freed
// after the jump.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, channels = 0;
    size_t rowBytes = 0;
};

// deflate cannot expand data by more than about 1032 to 1: pixel data larger than this many times the
// compressed bytes comes from a header that lies about the picture's size.
constexpr unsigned long long maxDeflateRatio = 1100;

// Where the stream after the signature comes from: libpng's read callback and its io pointer.
struct PngSource {
    png_rw_ptr read;
    void* io;
    long long compressedBytes; // what is left of the file after the signature
    const char* name;          // the file, or what stands for it, in messages
};

// libpng's messages, with the file they are about. The error handler must not return: it jumps back to
// decodePng's setjmp.
[[noreturn]] void pngError(png_structp png, png_const_charp message) {
    std::fprintf(stderr, "IMAGE: %s: %s\n", static_cast<const char*>(png_get_error_ptr(png)), message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message) {
    std::fprintf(stderr, "IMAGE: %s: warning: %s\n", static_cast<const char*>(png_get_error_ptr(png)), message);
}

// How samples leave the decoder: as the file stores them, or as 8-bit RGBA.
enum class PngSamples { asStored, rgba8 };

// storedBytes: the picture's size as the file stores it (before any expansion), which the deflate limit
// bounds; the buffer holds the rows as the decoder gives them.
bool allocatePngRows(PngDecode& d, unsigned long long storedBytes, const PngSource& source,
                     unsigned long long sideLimit) {
    d.rowBytes = png_get_rowbytes(d.png, d.info);
    const unsigned long long total = 1ull * d.rowBytes * d.height;
    if (d.width > sideLimit || d.height > sideLimit || d.rowBytes == 0 ||
        storedBytes > maxDeflateRatio * static_cast<unsigned long long>(source.compressedBytes)) {
        std::fprintf(stderr, "IMAGE: PNG of %u x %u pixels refused for its size: %s\n", unsigned(d.width),
                     unsigned(d.height), source.name);
        return false;
    }
    // Zeroed: libpng leaves the unused low bits of a sub-byte row's last byte as it finds them.
    d.pixels = new (std::nothrow) unsigned char[total]();
    d.rows = new (std::nothrow) png_bytep[d.height];
    if (!d.pixels || !d.rows) {
        std::fprintf(stderr, "IMAGE: no memory for the pixels of %s\n", source.name);
        return false;
    }
    // The picture's top row goes to the end of the buffer: rows bottom-up.
    for (png_uint_32 i = 0; i < d.height; ++i)
        d.rows[i] = d.pixels + (d.height - 1 - i) * d.rowBytes;
    return true;
}

void freePngDecode(PngDecode& d) {
    delete[] d.rows;
    d.rows = nullptr;
    png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
}

// Exact conversions only: libpng converts gamma only when asked to, so gAMA, sRGB and iCCP chunks
// change nothing here.
void requestRgba8(png_structp png) {
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER); // only where the file has no alpha
}

// Decodes the stream after its 8 signature bytes. True with d.pixels set, or false with nothing held.
bool decodePng(const PngSource& source, PngSamples samples, unsigned long long sideLimit, PngDecode& d) {
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, const_cast<char*>(source.name), pngError, pngWarning);
    d.info = d.png ? png_create_info_struct(d.png) : nullptr;
    if (!d.info) {
        std::fprintf(stderr, "IMAGE: no memory for the decoder of %s\n", source.name);
        freePngDecode(d);
        return false;
    }
    // libpng reports a damaged file by jumping back here (after pngError has named file and reason).
    if (setjmp(png_jmpbuf(d.png))) {
        delete[] d.pixels;
        d.pixels = nullptr;
        freePngDecode(d);
        return false;
    }
    png_set_read_fn(d.png, source.io, source.read);
    png_set_sig_bytes(d.png, 8);
    png_read_info(d.png, d.info);
    d.width = png_get_image_width(d.png, d.info);
    d.height = png_get_image_height(d.png, d.info);
    const unsigned long long storedBytes = 1ull * png_get_rowbytes(d.png, d.info) * d.height;
    if (samples == PngSamples::rgba8)
        requestRgba8(d.png);
    // Interlaced files are brought into plain row order.
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    d.bitDepth = png_get_bit_depth(d.png, d.info);
    d.channels = png_get_channels(d.png, d.info);
    if (!allocatePngRows(d, storedBytes, source, sideLimit)) {
        delete[] d.pixels;
        d.pixels = nullptr;
        freePngDecode(d);
        return false;
    }
    png_read_image(d.png, d.rows);
    png_read_end(d.png, nullptr);
    freePngDecode(d);
    return true;
}

// A PNG file in memory, read by libpng from just after its signature.
struct MemoryStream {
    const unsigned char* data;
    size_t size, position;
};

void readMemoryStream(png_structp png, png_bytep out, size_t length) {
    MemoryStream* stream = static_cast<MemoryStream*>(png_get_io_ptr(png));
    if (length > stream->size - stream->position)
        png_error(png, "file ends early");
    std::memcpy(out, stream->data + stream->position, length);
    stream->position += length;
}

// Messages name a PNG held in memory (one inside another file) by this.
constexpr const char* memoryPngName = "PNG in memory";

// Fully transparent pixels become transparent black; alpha is the last sample of each pixel.
void clearTransparentPixels(unsigned char* pixels, size_t pixelCount, int bytesPerSample) {
    const int pixelBytes = 4 * bytesPerSample;
    for (size_t i = 0; i < pixelCount; ++i) {
        unsigned char* p = pixels + i * pixelBytes;
        const unsigned char* alpha = p + 3 * bytesPerSample;
        if (std::all_of(alpha, alpha + bytesPerSample, [](unsigned char b) { return b == 0; }))
            std::memset(p, 0, 3 * bytesPerSample);
    }
}

// ---- BMP ----

constexpr size_t bmpHeaderBytes = 14 + 40;

struct BmpPixels {
    unsigned char* bytes = nullptr; // the file's bytes from its pixel offset on, new[]
    size_t size = 0;
    uint32_t width = 0, height = 0;
    size_t stride = 0; // bytes per row in the file, a multiple of 4
};

// Reads the headers and the pixel bytes of an uncompressed, bottom-up, 24-bit BMP with a 40-byte
// information header. The pixels start where the file header says: writers may put a palette (unused
// at 24 bits) or a gap before them. The image size field may cover more than the pixel rows but never
// less, and neither may exceed the file; the last row's padding may be missing.
bool readBmp24(const char* path, BmpPixels& out) {
    File file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        std::fprintf(stderr, "IMAGE: could not open %s\n", path ? path : "(null)");
        return false;
    }
    unsigned char h[bmpHeaderBytes];
    const bool headerRead = std::fread(h, 1, sizeof h, file.get()) == sizeof h;
    const int32_t width = headerRead ? int32_t(readLE32(h + 18)) : 0;
    const int32_t height = headerRead ? int32_t(readLE32(h + 22)) : 0;
    if (!headerRead || h[0] != 'B' || h[1] != 'M' || readLE32(h + 14) != 40 || readLE16(h + 28) != 24 ||
        readLE32(h + 30) != 0 || width <= 0 || height <= 0 || uint32_t(width) > maxSide || uint32_t(height) > maxSide) {
        std::fprintf(stderr, "IMAGE: %s is not an uncompressed 24-bit BMP\n", path);
        return false;
    }
    const uint32_t pixelOffset = readLE32(h + 10);
    const long long afterHeaders = fileBytesLeft(file.get());
    if (afterHeaders < 0 || pixelOffset < bmpHeaderBytes || pixelOffset - bmpHeaderBytes >= uint64_t(afterHeaders) ||
        std::fseek(file.get(), long(pixelOffset), SEEK_SET) != 0) {
        std::fprintf(stderr, "IMAGE: %s has its pixels at offset %u, outside the file or inside its headers\n", path,
                     unsigned(pixelOffset));
        return false;
    }
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    const size_t rows = stride * (height - 1) + size_t(width) * 3;
    const size_t size = readLE32(h + 34) ? readLE32(h + 34) : rows;
    const long long available = fileBytesLeft(file.get());
    if (size < rows || available < 0 || size > static_cast<unsigned long long>(available)) {
        std::fprintf(stderr, "IMAGE: %s is shorter than its header says\n", path);
        return false;
    }
    out.bytes = new (std::nothrow) unsigned char[size];
    if (!out.bytes || std::fread(out.bytes, 1, size, file.get()) != size) {
        std::fprintf(stderr, "IMAGE: could not read the pixels of %s\n", path);
        delete[] out.bytes;
        out.bytes = nullptr;
        return false;
    }
    out.size = size;
    out.width = width;
    out.height = height;
    out.stride = stride;
    return true;
}

// ---- Mip levels ----

struct Level {
    const unsigned char* data;
    unsigned width, height, channels;
    int at(long long x, long long y, unsigned c) const // clamped to the level
    {
        x = std::clamp<long long>(x, 0, width - 1);
        y = std::clamp<long long>(y, 0, height - 1);
        return data[(size_t(y) * width + size_t(x)) * channels + c];
    }
};

// The 3x3 blur: centre 1, the eight neighbours 0.12f, the sum divided by 1.96f, truncated. Done in
// integers, exactly: 0.12f is 16106127 / 2^27 and 1.96f is 263066752 / 2^27, so the blurred value is
// (centre * 2^27 + 16106127 * neighbours) / 263066752 with neighbours the integer sum of the eight.
// That is what the sum in extended (or double) precision gives too: every term is exact there, and
// the one rounding of the division cannot reach the next integer (it moves the quotient by less than
// 2^-44, an integer quotient lies at least 1 / 263066752 away). The nine weights add up to slightly
// less than the divisor, so a uniform value v gives v - 1 (255 -> 254, 100 -> 99).
constexpr double blurScale = double(1u << 27);
constexpr uint64_t blurNeighbourWeight = uint64_t(double(0.12f) * blurScale);
constexpr uint64_t blurDivisor = uint64_t(double(1.96f) * blurScale);
static_assert(double(blurNeighbourWeight) == double(0.12f) * blurScale, "0.12f is a multiple of 2^-27");
static_assert(double(blurDivisor) == double(1.96f) * blurScale, "1.96f is a multiple of 2^-27");

inline int blurredSample(unsigned centre, unsigned neighbours) {
    const uint64_t value = ((uint64_t(centre) << 27) + blurNeighbourWeight * neighbours) / blurDivisor;
    return int(std::min<uint64_t>(value, 255));
}

// One destination row of the smoothing mode. columns[x * channels + c] holds the sum of the three
// source rows (the row above, falling back to the centre row at the top; the centre row; the row
// below) at column x. A blurred sample with left and right neighbour offsets is then three column
// sums less its centre. The offsets of column 2o serve the three samples at 2o, 2o + 1 and 2o + 2;
// they are -1 and +1 everywhere but at the level's edges, so there each source column's blurred
// value is made once and shared by the two destination pixels that weigh it.
struct SmoothRow {
    const unsigned char* centres; // the centre row
    const uint16_t* columns;
    unsigned width, channels;

    unsigned column(long long x, unsigned c) const {
        return columns[size_t(std::clamp<long long>(x, 0, width - 1)) * channels + c];
    }
    int sample(long long x, int left, int right, unsigned c) const {
        const unsigned centre = centres[size_t(std::clamp<long long>(x, 0, width - 1)) * channels + c];
        return blurredSample(centre, column(x + left, c) + column(x, c) + column(x + right, c) - centre);
    }
};

void smoothLevel(const Level& src, unsigned char* dst) {
    const unsigned dw = src.width / 2, dh = src.height / 2, channels = src.channels;
    const size_t rowBytes = size_t(src.width) * channels;
    std::vector<uint16_t> columns(rowBytes);
    std::vector<int> blurred((size_t(src.width) + 1) * channels); // columns 0..width, offsets -1, +1
    for (unsigned k = 0; k < dh; ++k) {
        const unsigned y = 2 * k, up = k == 0 ? y : y - 1, down = std::min(y + 1, src.height - 1);
        const unsigned char *above = src.data + up * rowBytes, *centre = src.data + y * rowBytes,
                            *below = src.data + down * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
            columns[i] = uint16_t(above[i] + centre[i] + below[i]);
        const SmoothRow row{centre, columns.data(), src.width, channels};
        for (unsigned x = 0; x <= src.width; ++x)
            for (unsigned c = 0; c < channels; ++c)
                blurred[size_t(x) * channels + c] = row.sample(x, -1, 1, c);
        unsigned char* out = dst + size_t(k) * dw * channels;
        for (unsigned o = 0; o < dw; ++o) {
            const long long x = 2ll * o;
            const int left = o == 0 ? 0 : -1, right = x >= src.width - 1ll ? 0 : 1;
            for (unsigned c = 0; c < channels; ++c) {
                int a, b, d;
                if (left == -1 && right == 1) {
                    a = blurred[size_t(x) * channels + c];
                    b = blurred[size_t(x + 1) * channels + c];
                    d = blurred[size_t(x + 2) * channels + c];
                } else {
                    a = row.sample(x, left, right, c);
                    b = row.sample(x + 1, left, right, c);
                    d = row.sample(x + 2, left, right, c);
                }
                out[size_t(o) * channels + c] = static_cast<unsigned char>((a + 2 * b + d) / 4);
            }
        }
    }
}

// Catmull-Rom at the middle between the two centre samples of four: weights -1/16, 9/16, 9/16, -1/16.
void catmullRomLevel(const Level& src, unsigned char* dst) {
    constexpr float w[4] = {-0.0625f, 0.5625f, 0.5625f, -0.0625f};
    const unsigned dw = src.width / 2, dh = src.height / 2;
    for (unsigned k = 0; k < dh; ++k)
        for (unsigned o = 0; o < dw; ++o)
            for (unsigned c = 0; c < src.channels; ++c) {
                float value = 0.0f;
                for (int j = 0; j < 4; ++j) {
                    float row = 0.0f;
                    for (int i = 0; i < 4; ++i)
                        row += w[i] * src.at(2ll * o - 1 + i, 2ll * k - 1 + j, c);
                    value += w[j] * row;
                }
                dst[(size_t(k) * dw + o) * src.channels + c] =
                    static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f));
            }
}

unsigned mipLevelCount(unsigned width, unsigned height) {
    unsigned side = std::min(width, height), count = 1;
    for (; side >= 2; side /= 2)
        ++count;
    return count;
}

} // namespace

void userReadData(png_struct_def* png, unsigned char* data, size_t length) {
    FILE* file = static_cast<FILE*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, file) != length)
        png_error(png, "file ends early");
}

unsigned char* Image::loadPNG(const char* path, unsigned short* width, unsigned short* height, unsigned int& channels) {
    File file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        std::fprintf(stderr, "IMAGE: could not open %s\n", path ? path : "(null)");
        return nullptr;
    }
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fprintf(stderr, "IMAGE: %s is not a PNG file\n", path);
        return nullptr;
    }
    PngDecode d;
    if (!decodePng({userReadData, file.get(), fileBytesLeft(file.get()), path}, PngSamples::asStored, maxSide, d))
        return nullptr;
    if (width)
        *width = static_cast<unsigned short>(d.width);
    if (height)
        *height = static_cast<unsigned short>(d.height);
    channels = d.channels;
    if (d.channels == 4 && d.bitDepth >= 8)
        clearTransparentPixels(d.pixels, size_t(d.width) * d.height, d.bitDepth / 8);
    return d.pixels;
}

unsigned char* Image::decodePNGToRgba8(const unsigned char* data, size_t size, unsigned int sideLimit,
                                       unsigned short* width, unsigned short* height) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        std::fprintf(stderr, "IMAGE: %s is not a PNG file\n", memoryPngName);
        return nullptr;
    }
    MemoryStream stream{data, size, 8};
    PngDecode d;
    if (!decodePng({readMemoryStream, &stream, static_cast<long long>(size - 8), memoryPngName}, PngSamples::rgba8,
                   std::min<unsigned long long>(sideLimit, maxSide), d))
        return nullptr;
    if (d.channels != 4 || d.bitDepth != 8) { // not expected of libpng: refused rather than misread
        std::fprintf(stderr, "IMAGE: %s did not decode to 8-bit RGBA\n", memoryPngName);
        delete[] d.pixels;
        return nullptr;
    }
    if (width)
        *width = static_cast<unsigned short>(d.width);
    if (height)
        *height = static_cast<unsigned short>(d.height);
    return d.pixels;
}

unsigned char* Image::loadBMP24(const char* path, unsigned short* width, unsigned short* height) {
    BmpPixels bmp;
    if (!readBmp24(path, bmp))
        return nullptr;
    if (width)
        *width = static_cast<unsigned short>(bmp.width);
    if (height)
        *height = static_cast<unsigned short>(bmp.height);
    return bmp.bytes;
}

unsigned char* Image::loadBMP24Font(const char* path, unsigned short* width, unsigned short* height) {
    BmpPixels bmp;
    if (!readBmp24(path, bmp))
        return nullptr;
    unsigned char* pixels = new (std::nothrow) unsigned char[size_t(bmp.width) * bmp.height * 4];
    if (pixels) {
        // Row by row, so the file's row padding does not shift the following rows.
        for (uint32_t y = 0; y < bmp.height; ++y)
            for (uint32_t x = 0; x < bmp.width; ++x) {
                const unsigned char* bgr = bmp.bytes + y * bmp.stride + 3 * size_t(x);
                unsigned char* out = pixels + (size_t(y) * bmp.width + x) * 4;
                out[0] = bgr[0];
                out[1] = bgr[1];
                out[2] = bgr[2];
                out[3] = bgr[2];
            }
        if (width)
            *width = static_cast<unsigned short>(bmp.width);
        if (height)
            *height = static_cast<unsigned short>(bmp.height);
    }
    delete[] bmp.bytes;
    return pixels;
}

void Image::getPNGWidthAndHeightFromBytes(const char* bytes, unsigned int& width, unsigned int& height) {
    getPNGWidthAndHeightFromBytes(bytes, 24, width, height);
}

void Image::getPNGWidthAndHeightFromBytes(const char* bytes, size_t byteCount, unsigned int& width,
                                          unsigned int& height) {
    width = height = 0;
    if (!bytes || byteCount < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    width = readBE32(b + 16);
    height = readBE32(b + 20);
}

void Image::copyBitmap(unsigned char* source, IntegerSize2D sourceSize, IntegerSize2D sourcePosition,
                       unsigned char* destination, IntegerSize2D destinationSize, IntegerSize2D destinationPosition,
                       IntegerSize2D copySize) {
    auto fits = [&](IntegerSize2D size, IntegerSize2D position) {
        return position.x >= 0 && position.y >= 0 && 1ll * position.x + copySize.x <= size.x &&
               (size.y <= 0 || 1ll * position.y + copySize.y <= size.y);
    };
    if (!source || !destination || copySize.x <= 0 || copySize.y <= 0 || !fits(sourceSize, sourcePosition) ||
        !fits(destinationSize, destinationPosition))
        return;
    for (int32_t j = 0; j < copySize.y; ++j) {
        const unsigned char* from = source + sourcePosition.x + (1ll * sourcePosition.y + j) * sourceSize.x;
        unsigned char* to = destination + destinationPosition.x + (1ll * destinationPosition.y + j) * destinationSize.x;
        std::memmove(to, from, copySize.x);
    }
}

void Image::GenerateMipsSoftware8bitsPerChannel(unsigned char* data, unsigned int width, unsigned int height,
                                                unsigned int& levelCount, unsigned int channels, bool smooth) {
    levelCount = mipLevelCount(width, height);
    if (!data || channels == 0)
        return;
    const size_t levelZero = size_t(width) * height * channels;
    size_t offset = 0, next = levelZero, step = levelZero / 4;
    for (unsigned level = 1; level < levelCount; ++level) {
        const Level src{data + offset, width >> (level - 1), height >> (level - 1), channels};
        if (smooth)
            smoothLevel(src, data + next);
        else
            catmullRomLevel(src, data + next);
        offset = next;
        next += step;
        step >>= 2;
    }
}

// Halfway between two 8-bit values as a bilinear filter with 8-bit weights rounds it, first along the
// row, then between the rows: the levels are those Mesa's own mip generator makes, so pictures drawn
// with them stay what they were when the driver made the chain.
static int halfway(int from, int to) { return from + (((to - from) * 128 + 128) >> 8); }

void Image::boxFilterLevel(const unsigned char* source, unsigned int width, unsigned int height,
                           unsigned int pixelBytes, size_t sourceStride, unsigned char* destination) {
    const unsigned dw = std::max(1u, width / 2), dh = std::max(1u, height / 2);
    const size_t xStep = width > 1 ? pixelBytes : 0, yStep = height > 1 ? sourceStride : 0;
    for (unsigned k = 0; k < dh; ++k) {
        const unsigned char* top = source + size_t(height > 1 ? 2 * k : 0) * sourceStride;
        const unsigned char* bottom = top + yStep;
        unsigned char* out = destination + size_t(k) * dw * pixelBytes;
        for (unsigned o = 0; o < dw; ++o) {
            const size_t at = size_t(width > 1 ? 2 * o : 0) * pixelBytes;
            for (unsigned c = 0; c < pixelBytes; ++c)
                out[size_t(o) * pixelBytes + c] = static_cast<unsigned char>(halfway(
                    halfway(top[at + c], top[at + xStep + c]), halfway(bottom[at + c], bottom[at + xStep + c])));
        }
    }
}

std::vector<std::vector<unsigned char>> Image::boxMipChain(const unsigned char* pixels, unsigned int width,
                                                           unsigned int height, unsigned int pixelBytes,
                                                           size_t stride) {
    std::vector<std::vector<unsigned char>> levels;
    if (!pixels || width == 0 || height == 0 || pixelBytes == 0)
        return levels;
    while (width > 1 || height > 1) {
        const unsigned w = std::max(1u, width / 2), h = std::max(1u, height / 2);
        std::vector<unsigned char> level(size_t(w) * h * pixelBytes);
        boxFilterLevel(pixels, width, height, pixelBytes, stride, level.data());
        levels.push_back(std::move(level));
        pixels = levels.back().data();
        width = w, height = h, stride = size_t(w) * pixelBytes;
    }
    return levels;
}

size_t Image::mipChainBytes(unsigned int width, unsigned int height, unsigned int channels) {
    const unsigned levels = mipLevelCount(width, height);
    const size_t levelZero = size_t(width) * height * channels;
    size_t offset = levelZero, step = levelZero / 4, end = levelZero;
    for (unsigned level = 1; level < levels; ++level) {
        end = offset + size_t(width >> level) * (height >> level) * channels;
        offset += step;
        step >>= 2;
    }
    return end;
}

std::vector<size_t> Image::mipLevelOffsets(size_t levelZero, unsigned int levels) {
    std::vector<size_t> offsets(levels, 0);
    size_t next = levelZero, step = levelZero / 4;
    for (unsigned int level = 1; level < levels; ++level) {
        offsets[level] = next;
        next += step;
        step >>= 2;
    }
    return offsets;
}

void bitmapToFile(const char* path, const unsigned char* data, int width, int height) {
    File file(path ? std::fopen(path, "wb") : nullptr);
    if (!file) {
        std::printf("File could not be opened\n");
        return;
    }
    if (!data || width < 0 || height < 0)
        return;
    unsigned char header[bmpHeaderBytes] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, uint32_t(54 + 4ull * width * height)); // file size
    put32(10, 54);                                  // pixel data offset
    put32(14, 40);                                  // information header size
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    header[26] = 1;  // planes
    header[28] = 32; // bits per pixel
    put32(38, 1024); // horizontal resolution
    put32(42, 1024); // vertical resolution
    std::fwrite(header, 1, sizeof header, file.get());
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const unsigned char* p = data + 4 * i;
        const unsigned char bgra[4] = {p[2], p[1], p[0], p[3]};
        std::fwrite(bgra, 1, 4, file.get());
    }
}

int Image::getPNGBitDepth(const char* path) {
    unsigned char header[25]; // signature, IHDR length, type, width, height, then the bit depth
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    size_t read = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    return read == sizeof header && std::memcmp(header + 12, "IHDR", 4) == 0 ? header[24] : 0;
}
