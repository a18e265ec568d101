#pragma once
// Image decoding into raw pixel buffers for textures, and helpers around such buffers.
//
// Every decoded buffer is allocated with new[] and owned by the caller (delete[]); its first row is the
// bottom row of the picture, matching a texture origin in the lower-left corner. Decoders return null
// for a missing, short, damaged or unsupported file and never read past the file's data. PNG goes
// through libpng (errors are caught, never fatal), never gamma-converted; BMP is read by hand:
// uncompressed 24-bit files with a 40-byte information header only.
#include <cstddef>
#include <cstdint>
#include <vector>

struct png_struct_def;

// Sizes and positions in pixels (or bytes) for copyBitmap.
struct IntegerSize2D {
    int32_t x, y;
};

namespace Image {

// Pixels as stored in the file, without transformations: 1 (grey or palette index), 2 (grey, alpha),
// 3 (RGB) or 4 (RGBA) channels of the file's bit depth; rows of png row bytes (tight for 8 bits per
// sample and more). With 4 channels, fully transparent pixels become transparent black so filtering
// does not bleed their stray colours. Pictures beyond 65535 pixels in either direction are refused.
unsigned char* loadPNG(const char* path, unsigned short* width, unsigned short* height, unsigned int& channels);

// A whole PNG file held in memory as 8-bit RGBA: the samples loadPNG gives, with palettes, grey and
// transparency chunks expanded and 16-bit samples scaled (rounded) to 8 bits. Unlike loadPNG, fully
// transparent pixels keep their colour. Rows bottom-up, tightly packed. Null for a damaged file or
// one beyond sideLimit pixels in either direction (at most 65535).
unsigned char* decodePNGToRgba8(const unsigned char* data, size_t size, unsigned int sideLimit, unsigned short* width,
                                unsigned short* height);

// 3 bytes per pixel in file order (blue, green, red), rows bottom-up and padded to 4 bytes as in the
// file; the last row's padding may be absent. Read from the offset the file header gives, which must
// lie between the headers' end and the file's (a palette before it is skipped). Size: the header's
// image size, or the pixel rows when that field is 0.
unsigned char* loadBMP24(const char* path, unsigned short* width, unsigned short* height);

// width x height pixels of 4 bytes (blue, green, red, alpha = red): a white-on-black picture becomes
// one whose alpha is its brightness. Rows are tightly packed (the file's row padding is skipped).
unsigned char* loadBMP24Font(const char* path, unsigned short* width, unsigned short* height);

// From the first 24 bytes of a PNG file (signature, IHDR length and type, width, height): width and
// height, or 0 x 0 when bytes 12..15 are not "IHDR". The first form trusts bytes to hold 24 bytes.
void getPNGWidthAndHeightFromBytes(const char* bytes, unsigned int& width, unsigned int& height);
void getPNGWidthAndHeightFromBytes(const char* bytes, size_t byteCount, unsigned int& width, unsigned int& height);

// Bits per sample of a PNG file (from its IHDR chunk), or 0 when it cannot be read. loadPNG keeps
// that depth, so only 8 bits give one byte per channel.
int getPNGBitDepth(const char* path);

// Copies copySize.x x copySize.y bytes from source (row stride sourceSize.x) at sourcePosition to
// destination (row stride destinationSize.x) at destinationPosition. A block that leaves either
// image's rows, or its height when that size's y is above 0, is not copied at all.
void copyBitmap(unsigned char* source, IntegerSize2D sourceSize, IntegerSize2D sourcePosition,
                unsigned char* destination, IntegerSize2D destinationSize, IntegerSize2D destinationPosition,
                IntegerSize2D copySize);

// Writes mip levels 1.. behind level 0 (width x height pixels of channels bytes at the start of data)
// and sets levelCount (1 + floor(log2(min(width, height))), 1 when that minimum is below 2).
// Level 1 starts at width*height*channels, and each further level 1/4 of the previous step later;
// level L measures (width >> L) x (height >> L). data must hold mipChainBytes(...) bytes.
// smooth: 3x3 blur (centre 1, neighbours 0.12, divided by 1.96) sampled at 1:2:1 along x;
// otherwise Catmull-Rom interpolation at each 2x2 block's centre.
void GenerateMipsSoftware8bitsPerChannel(unsigned char* data, unsigned int width, unsigned int height,
                                         unsigned int& levelCount, unsigned int channels, bool smooth);
// Bytes from the start of level 0 to the end of the last mip level written by the function above.
size_t mipChainBytes(unsigned int width, unsigned int height, unsigned int channels);
// Where the function above puts each of `levels` levels behind level 0 of levelZero bytes: level 1
// right after it, each further level a quarter of the previous step later.
std::vector<size_t> mipLevelOffsets(size_t levelZero, unsigned int levels);

// The level below one of width x height pixels of pixelBytes bytes (rows sourceStride bytes apart):
// max(1, width / 2) x max(1, height / 2) pixels, tightly packed, each byte the rounded mean of the 2 x 2
// block at twice its position (a side of 1 takes its one row or column twice; an odd side's last
// column or row is left out). What a graphics driver's box filter makes of power-of-two sides.
void boxFilterLevel(const unsigned char* source, unsigned int width, unsigned int height, unsigned int pixelBytes,
                    size_t sourceStride, unsigned char* destination);
// Levels 1 to the 1 x 1 one of a picture by the box filter above, each tightly packed.
std::vector<std::vector<unsigned char>> boxMipChain(const unsigned char* pixels, unsigned int width,
                                                    unsigned int height, unsigned int pixelBytes, size_t stride);

} // namespace Image

// libpng read callback: the io pointer is the FILE* being read; a short read is a libpng error.
void userReadData(png_struct_def* png, unsigned char* data, size_t length);

// Debugging aid: writes width x height RGBA pixels as a 32-bit BMP (input row 0 at the bottom).
// Prints "File could not be opened" when the file cannot be created.
void bitmapToFile(const char* path, const unsigned char* data, int width, int height);
