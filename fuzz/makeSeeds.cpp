// Writes the seed corpus of every fuzzed reader: small valid files, one folder per reader named as in
// CorpusReader.cpp, each file covering one variant the reader handles (bit depths, colour types,
// layouts, row padding, sample formats). Small on purpose: libFuzzer mutates short inputs faster.
// Usage: cendrak_fuzz_seeds <folder>
#include "engine/assets/MeshBuilder.h"

#include <png.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

bool fail(const std::string& what)
{
    std::fprintf(stderr, "cendrak_fuzz_seeds: %s\n", what.c_str());
    return false;
}

bool writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return out.good() || fail("cannot write " + path.string());
}

void put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(Bytes& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A byte pattern that changes along rows and columns and hits 0 now and then (transparent pixels).
uint8_t patternByte(size_t x, size_t y) { return uint8_t((x * 37 + y * 101) % 251); }

// ---- PNG ----

void appendToBytes(png_structp png, png_bytep data, size_t length)
{
    Bytes& out = *static_cast<Bytes*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

// Any row bytes are valid for every colour type: palettes get all 2^bitDepth entries.
Bytes pngBytes(uint32_t width, uint32_t height, int colorType, int bitDepth, bool interlaced)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(size_t(1) << bitDepth);
        std::vector<png_byte> alpha(palette.size());
        for (size_t i = 0; i < palette.size(); ++i) {
            palette[i] = {patternByte(i, 0), patternByte(i, 1), patternByte(i, 2)};
            alpha[i] = uint8_t(255 - i);
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    }
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    Bytes pixels(rowBytes * height);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < rowBytes; ++x) pixels[y * rowBytes + x] = patternByte(x, y);
    std::vector<png_bytep> rows(height);
    for (size_t y = 0; y < height; ++y) rows[y] = pixels.data() + y * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool pngSeeds(const fs::path& folder)
{
    struct Case {
        const char* name;
        uint32_t width, height;
        int colorType, bitDepth;
        bool interlaced;
    };
    static const Case cases[] = {
        {"grey1.png", 9, 3, PNG_COLOR_TYPE_GRAY, 1, false},
        {"grey8.png", 4, 4, PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey16.png", 3, 2, PNG_COLOR_TYPE_GRAY, 16, false},
        {"greyalpha8.png", 3, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"rgb8.png", 5, 3, PNG_COLOR_TYPE_RGB, 8, false},
        {"rgb8-interlaced.png", 9, 9, PNG_COLOR_TYPE_RGB, 8, true},
        {"rgba8.png", 4, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
        {"rgba16.png", 2, 3, PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
        {"palette4.png", 7, 2, PNG_COLOR_TYPE_PALETTE, 4, false},
        {"palette8.png", 3, 4, PNG_COLOR_TYPE_PALETTE, 8, false},
    };
    for (const Case& c : cases)
        if (!writeFile(folder / c.name, pngBytes(c.width, c.height, c.colorType, c.bitDepth, c.interlaced)))
            return false;
    return true;
}

// ---- BMP ----

// Uncompressed 24-bit, bottom-up, 40-byte information header. imageSize is the header's field (0 is
// allowed: the rows' size then); the last row's padding can be left out, as some writers do.
Bytes bmpBytes(int32_t width, int32_t height, uint32_t imageSize, bool lastRowPadded)
{
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    Bytes pixels;
    for (int32_t y = 0; y < height; ++y)
        for (size_t x = 0; x < stride; ++x)
            if (x < size_t(width) * 3 || y + 1 < height || lastRowPadded) pixels.push_back(patternByte(x, y));
    if (imageSize > pixels.size()) pixels.resize(imageSize, 0);
    Bytes out = {'B', 'M'};
    put32(out, uint32_t(54 + pixels.size()));
    put32(out, 0);
    put32(out, 54); // offset of the pixels
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);  // planes
    put16(out, 24); // bits per pixel
    put32(out, 0);  // no compression
    put32(out, imageSize);
    put32(out, 2835); // 72 dots per inch, in dots per metre
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

bool bmpSeeds(const fs::path& folder)
{
    struct Case {
        const char* name;
        int32_t width, height;
        uint32_t imageSize;
        bool lastRowPadded;
    };
    static const Case cases[] = {
        {"1x1.bmp", 1, 1, 4, true},
        {"2x3.bmp", 2, 3, 24, true},
        {"3x2-size-zero.bmp", 3, 2, 0, true},
        {"4x4.bmp", 4, 4, 48, true},
        {"5x3-last-row-unpadded.bmp", 5, 3, 0, false},
        {"3x3-size-beyond-rows.bmp", 3, 3, 64, true},
    };
    for (const Case& c : cases)
        if (!writeFile(folder / c.name, bmpBytes(c.width, c.height, c.imageSize, c.lastRowPadded))) return false;
    return true;
}

// ---- .mesh ----

bool meshSeeds(const fs::path& folder)
{
    struct Case {
        const char* name;
        Mesh::VertexInputDesc layout;
        void (*build)(MeshBuilder&);
    };
    static const Case cases[] = {
        {"cube.mesh", Mesh::PositionUvColorNormal, [](MeshBuilder& m) { m.cube(); }},
        {"quad-uv-normal.mesh", Mesh::PositionUvNormal, [](MeshBuilder& m) { m.quad(); }},
        {"cylinder-uv.mesh", Mesh::PositionUv, [](MeshBuilder& m) { m.cylinder(1.0f, 5, 2.0f); }},
        {"quad-position.mesh", Mesh::PositionOnly, [](MeshBuilder& m) { m.quad(); }},
        {"skinned-colour.mesh", Mesh::PositionUvColorNormalSkin,
         [](MeshBuilder& m) {
             m.quad();
             for (int v = 0; v < 4; ++v) {
                 m.setJoint(v, {v, 0, 1, 2});
                 m.setWeight(v, {0.5f, 0.25f, 0.25f, 0.0f});
             }
         }},
        {"skinned.mesh", Mesh::PositionUvNormalSkin,
         [](MeshBuilder& m) {
             m.quad();
             m.setJoint(3, {1, 1, 1, 1});
             m.setWeight(3, {1.0f, 0.0f, 0.0f, 0.0f});
         }},
        {"empty.mesh", Mesh::PositionUvColorNormal, [](MeshBuilder&) {}},
    };
    for (const Case& c : cases) {
        MeshBuilder mesh;
        mesh.layout = c.layout;
        c.build(mesh);
        if (!mesh.saveToMESH((folder / c.name).c_str())) return fail("cannot write " + (folder / c.name).string());
    }
    return true;
}

// ---- .cur ----

// A DIB cursor image: BITMAPINFOHEADER, palette, colour rows and AND mask rows, both bottom-up and
// padded to 32 bits. colorsUsed 0 means a full palette of 2^bitCount entries. A 32-bit image with
// alpha may leave its mask out.
Bytes dibBytes(int width, int height, int bitCount, uint32_t colorsUsed, bool withMask)
{
    const size_t paletteSize = bitCount <= 8 ? (colorsUsed ? colorsUsed : size_t(1) << bitCount) : 0;
    const size_t colorStride = (size_t(width) * bitCount + 31) / 32 * 4;
    const size_t maskStride = (size_t(width) + 31) / 32 * 4;
    Bytes out;
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(2 * height));
    put16(out, 1);
    put16(out, uint32_t(bitCount));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, colorsUsed);
    put32(out, 0);
    for (size_t i = 0; i < paletteSize; ++i) put32(out, 0xFF000000u | patternByte(i, 7) << 16 | patternByte(i, 3));
    for (int y = 0; y < height; ++y)
        for (size_t x = 0; x < colorStride; ++x) {
            // Palette indices stay below paletteSize; 32-bit pixels get an alpha byte of their own.
            uint8_t b = patternByte(x, y);
            if (bitCount <= 8) b = paletteSize >= 256 ? b : uint8_t((x + y) % paletteSize * (bitCount == 4 ? 17 : 1));
            if (bitCount == 1) b = uint8_t((x + y) % 2 ? 0xAA : 0x55);
            out.push_back(b);
        }
    if (withMask)
        for (int y = 0; y < height; ++y)
            for (size_t x = 0; x < maskStride; ++x) out.push_back(uint8_t(y % 2 ? 0x0F : 0xF0));
    return out;
}

struct CursorEntry {
    int width, height, hotX, hotY;
    Bytes image;
};

Bytes curBytes(const std::vector<CursorEntry>& entries)
{
    Bytes out;
    put16(out, 0);
    put16(out, 2); // cursor
    put16(out, uint32_t(entries.size()));
    size_t offset = 6 + 16 * entries.size();
    for (const CursorEntry& e : entries) {
        out.push_back(uint8_t(e.width & 0xFF)); // 256 is stored as 0
        out.push_back(uint8_t(e.height & 0xFF));
        out.push_back(0);
        out.push_back(0);
        put16(out, uint32_t(e.hotX));
        put16(out, uint32_t(e.hotY));
        put32(out, uint32_t(e.image.size()));
        put32(out, uint32_t(offset));
        offset += e.image.size();
    }
    for (const CursorEntry& e : entries) out.insert(out.end(), e.image.begin(), e.image.end());
    return out;
}

bool cursorSeeds(const fs::path& folder)
{
    struct Case {
        const char* name;
        std::vector<CursorEntry> entries;
    };
    const Case cases[] = {
        {"mono.cur", {{8, 8, 0, 0, dibBytes(8, 8, 1, 0, true)}}},
        {"4bit.cur", {{8, 4, 3, 1, dibBytes(8, 4, 4, 0, true)}}},
        {"8bit-3-colours.cur", {{5, 3, 4, 2, dibBytes(5, 3, 8, 3, true)}}},
        {"24bit.cur", {{5, 3, 1, 1, dibBytes(5, 3, 24, 0, true)}}},
        {"32bit-alpha.cur", {{4, 4, 2, 2, dibBytes(4, 4, 32, 0, false)}}},
        {"png.cur", {{6, 5, 5, 4, pngBytes(6, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, false)}}},
        {"two-sizes.cur", {{4, 4, 0, 0, dibBytes(4, 4, 24, 0, true)}, {8, 8, 7, 7, dibBytes(8, 8, 32, 0, true)}}},
    };
    for (const Case& c : cases)
        if (!writeFile(folder / c.name, curBytes(c.entries))) return false;
    return true;
}

// ---- Sounds ----

// A short 440 Hz tone, through libsndfile like the game's own files.
bool writeSound(const fs::path& path, int format, int channels, int sampleRate, int frames)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return fail("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    std::vector<float> samples(size_t(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin(6.2831853f * 440.0f * float(i / channels) / float(sampleRate) + float(i % channels));
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return written || fail("cannot write " + path.string());
}

bool soundSeeds(const fs::path& folder)
{
    struct Case {
        const char* name;
        int format, channels, sampleRate, frames;
    };
    static const Case cases[] = {
        {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 64},
        {"stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 11025, 48},
        {"three-channels-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, 22050, 16},
        {"mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 8000, 400},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 22050, 300},
    };
    for (const Case& c : cases)
        if (!writeSound(folder / c.name, c.format, c.channels, c.sampleRate, c.frames)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cendrak_fuzz_seeds <folder>\n");
        return 2;
    }
    const fs::path root = argv[1];
    struct Reader {
        const char* name;
        bool (*write)(const fs::path&);
    };
    static const Reader readers[] = {
        {"png", pngSeeds}, {"bmp24", bmpSeeds}, {"bmp24font", bmpSeeds},
        {"mesh", meshSeeds}, {"cur", cursorSeeds}, {"sound", soundSeeds},
    };
    for (const Reader& reader : readers) {
        const fs::path folder = root / reader.name;
        std::error_code error;
        fs::remove_all(folder, error);
        fs::create_directories(folder, error);
        if (error) return fail("cannot create " + folder.string()), 1;
        if (!reader.write(folder)) return 1;
    }
    return 0;
}
