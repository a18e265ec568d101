/*
 * Builds small binary files in memory and moves them to and from disk for tests. A test composes
 * bytes with pngBytes(), bmpBytes() or the little-endian appenders, asks path() for a place in the
 * scratch folder, and passes both to write(); read() brings a file back for comparison. The folder
 * belongs to a googletest environment registered during static initialisation, which deletes it
 * once the tests have run.
 */
#include "AssetFiles.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace assetfiles {

namespace {

// The scratch folder lives as long as the test program.
class ScratchFolder : public testing::Environment {
public:
    // The process id keeps test programs that run at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cendrak_assets_" + std::to_string(getpid()));
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// googletest takes ownership of the environment and returns the same pointer, so nothing here may
// delete it.
ScratchFolder* const scratch = static_cast<ScratchFolder*>(testing::AddGlobalTestEnvironment(new ScratchFolder));

} // namespace

std::string path(const std::string& name) {
    std::filesystem::create_directories(scratch->folder);
    return (scratch->folder / name).string();
}

void write(const std::string& filePath, const Bytes& bytes) {
    std::ofstream out(filePath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write fixture " + filePath);
}

Bytes read(const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and is stored as 00
// 00 80 3F.
void putFloat(Bytes& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(out, bits);
}

namespace {

void appendToBytes(png_structp png, png_bytep data, size_t length) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passed so that libpng does not fall back to its own flush, which would treat the byte vector as
// a FILE.
void noFlush(png_structp) {}

} // namespace

Bytes pngBytes(uint32_t width, uint32_t height, int colorType, int bitDepth, const Bytes& topDownRows,
               bool interlaced) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a nonzero value, and its structs are freed
    // before the exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    png_set_write_fn(png, &out, appendToBytes, noFlush);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        png_set_PLTE(png, info, palette, 4);
    }
    png_write_info(png, info);
    // Rows are rounded up to whole bytes, so three one-bit pixels take 1 byte.
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (topDownRows.size() < rowBytes * height)
        throw std::runtime_error("fixture rows too short");
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(topDownRows.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The pixel bytes and the size field are written as given, without a check against width and
// height, which lets tests build contradictory files.
Bytes bmpBytes(int32_t width, int32_t height, const Bytes& pixelBytes, uint32_t imageSizeField) {
    Bytes out = {'B', 'M'};
    put32(out, uint32_t(54 + pixelBytes.size()));
    put32(out, 0); // reserved words
    put32(out, 54);
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);  // planes
    put16(out, 24); // bits per pixel
    put32(out, 0);  // uncompressed
    put32(out, imageSizeField);
    put32(out, 2835); // 72 dpi in pixels per metre
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    out.insert(out.end(), pixelBytes.begin(), pixelBytes.end());
    return out;
}

} // namespace assetfiles
