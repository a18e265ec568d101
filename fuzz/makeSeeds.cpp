// Writes the seed corpus of every fuzzed reader: small valid files, one folder per reader named as in
// CorpusReader.cpp, each file covering one variant the reader handles (bit depths, colour types,
// layouts, row padding, sample formats). Small on purpose: libFuzzer mutates short inputs faster.
// Usage: cendrak_fuzz_seeds <folder>
#include "engine/assets/MeshBuilder.h"

#include <png.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Prints the reason and returns false whatever happens, so that callers can end with "return
// fail(...)" or chain it as "ok || fail(...)".
bool fail(const std::string& what) {
    std::fprintf(stderr, "cendrak_fuzz_seeds: %s\n", what.c_str());
    return false;
}

// A file that cannot be opened gives an empty vector, not an error.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return out.good() || fail("cannot write " + path.string());
}

// Little-endian, as BMP, CUR and GLB store their numbers. Bits above the low 16 are dropped:
// 0x1234 becomes the bytes 34 12.
void put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Low half first, which together with put16 gives full little-endian order.
void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A byte pattern that changes along rows and columns and hits 0 now and then (transparent pixels).
uint8_t patternByte(size_t x, size_t y) { return uint8_t((x * 37 + y * 101) % 251); }

// ---- PNG ----

void appendToBytes(png_structp png, png_bytep data, size_t length) {
    // The io pointer is the Bytes that pngBytes gave to png_set_write_fn. libpng delivers the file
    // in order, so appending each block is enough.
    Bytes& out = *static_cast<Bytes*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

// Any row bytes are valid for every colour type: palettes get all 2^bitDepth entries.
Bytes pngBytes(uint32_t width, uint32_t height, int colorType, int bitDepth, bool interlaced) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // A full palette means no pixel value can be out of range: at 4 bits there are 16 entries,
        // and each half of a pattern byte is 0 to 15.
        std::vector<png_color> palette(size_t(1) << bitDepth);
        std::vector<png_byte> alpha(palette.size());
        for (size_t i = 0; i < palette.size(); ++i) {
            palette[i] = {patternByte(i, 0), patternByte(i, 1), patternByte(i, 2)};
            // Entry 0 is opaque and later entries fade: at 8 bits entry 255 is fully transparent,
            // at 4 bits the last entry still has alpha 240.
            alpha[i] = uint8_t(255 - i);
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    }
    // Writes the header chunks that come before the pixels, so the palette and its transparency
    // must be set by now.
    png_write_info(png, info);
    // Asked of libpng because pixels may be smaller than a byte: 9 pixels of 1 bit take 2 bytes, 3
    // pixels of 16-bit grey take 6.
    const size_t rowBytes = png_get_rowbytes(png, info);
    Bytes pixels(rowBytes * height);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < rowBytes; ++x)
            pixels[y * rowBytes + x] = patternByte(x, y);
    std::vector<png_bytep> rows(height);
    for (size_t y = 0; y < height; ++y)
        rows[y] = pixels.data() + y * rowBytes;
    // Takes whole rows for interlaced pictures too; png_write_image makes the Adam7 passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool pngSeeds(const fs::path& folder) {
    struct Case {
        const char* name;
        uint32_t width, height;
        int colorType, bitDepth;
        bool interlaced;
    };
    // Widths are picked to leave part of a byte unused where pixels are packed: 9 pixels of 1 bit
    // fill 9 of 16 bits, 7 pixels of 4 bits leave half a byte over. The 9 x 9 interlaced picture
    // is large enough for all seven Adam7 passes to hold pixels.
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
Bytes bmpBytes(int32_t width, int32_t height, uint32_t imageSize, bool lastRowPadded) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels are 15 bytes, stored as 16.
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    // Without the last row's padding a 5 x 3 picture has 16 + 16 + 15 = 47 bytes of pixels instead
    // of 48.
    Bytes pixels;
    for (int32_t y = 0; y < height; ++y)
        for (size_t x = 0; x < stride; ++x)
            if (x < size_t(width) * 3 || y + 1 < height || lastRowPadded)
                pixels.push_back(patternByte(x, y));
    // A size field larger than the rows is backed by real bytes: 3 x 3 needs 36, so a field of 64
    // adds 28 zeros. A smaller field, 0 included, leaves the rows whole.
    if (imageSize > pixels.size())
        pixels.resize(imageSize, 0);
    Bytes out = {'B', 'M'};
    // The size of the whole file: a 14-byte file header, the 40-byte information header and the
    // pixels actually stored, whatever imageSize says.
    put32(out, uint32_t(54 + pixels.size()));
    put32(out, 0);
    put32(out, 54); // offset of the pixels
    put32(out, 40);
    put32(out, uint32_t(width));
    // A positive height is what marks the rows as bottom-up.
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

bool bmpSeeds(const fs::path& folder) {
    struct Case {
        const char* name;
        int32_t width, height;
        uint32_t imageSize;
        bool lastRowPadded;
    };
    // The non-zero sizes equal the padded rows (2 x 3 is 3 rows of 8 bytes, 24), except in the
    // last case, whose 64 goes beyond its 36. The widths 1 to 5 cover each possible amount of
    // padding, 0 to 3 bytes.
    static const Case cases[] = {
        {"1x1.bmp", 1, 1, 4, true},
        {"2x3.bmp", 2, 3, 24, true},
        {"3x2-size-zero.bmp", 3, 2, 0, true},
        {"4x4.bmp", 4, 4, 48, true},
        {"5x3-last-row-unpadded.bmp", 5, 3, 0, false},
        {"3x3-size-beyond-rows.bmp", 3, 3, 64, true},
    };
    for (const Case& c : cases)
        if (!writeFile(folder / c.name, bmpBytes(c.width, c.height, c.imageSize, c.lastRowPadded)))
            return false;
    return true;
}

// ---- .mesh ----

struct MeshCase {
    // Also the stem of the seed's name in each mesh format; writeMeshes adds the extension.
    const char* name; // without extension
    Mesh::VertexInputDesc layout;
    // Runs on a fresh builder whose layout is already set. A plain function pointer, so the
    // lambdas in the table cannot capture anything.
    void (*build)(MeshBuilder&);
};

// One case per vertex layout, plus one that adds no geometry. The same table feeds the .mesh,
// .json and .glb folders, and through the last one the .gltf folder, so a new case shows up in all
// of them.
const MeshCase meshCases[] = {
    {"cube", Mesh::PositionUvColorNormal, [](MeshBuilder& m) { m.cube(); }},
    {"quad-uv-normal", Mesh::PositionUvNormal, [](MeshBuilder& m) { m.quad(); }},
    {"cylinder-uv", Mesh::PositionUv, [](MeshBuilder& m) { m.cylinder(1.0f, 5, 2.0f); }},
    {"quad-position", Mesh::PositionOnly, [](MeshBuilder& m) { m.quad(); }},
    {"skinned-colour", Mesh::PositionUvColorNormalSkin,
     [](MeshBuilder& m) {
         // The quad comes first because joints and weights are set on vertices that must already
         // exist.
         m.quad();
         for (int v = 0; v < 4; ++v) {
             m.setJoint(v, {v, 0, 1, 2});
             // The four weights add up to 1, and the last influence has weight 0 although it names
             // a joint.
             m.setWeight(v, {0.5f, 0.25f, 0.25f, 0.0f});
         }
     }},
    {"skinned", Mesh::PositionUvNormalSkin,
     [](MeshBuilder& m) {
         // Only vertex 3 is bound here, with its whole weight on joint 1 and the same joint
         // repeated in the unused slots.
         m.quad();
         m.setJoint(3, {1, 1, 1, 1});
         m.setWeight(3, {1.0f, 0.0f, 0.0f, 0.0f});
     }},
    {"empty", Mesh::PositionUvColorNormal, [](MeshBuilder&) {}},
};

// Each mesh case through one of MeshBuilder's writers; skip leaves out the cases that writer refuses.
bool writeMeshes(const fs::path& folder, const char* extension, bool (MeshBuilder::*save)(const char*) const,
                 bool skipEmpty) {
    for (const MeshCase& c : meshCases) {
        MeshBuilder mesh;
        // Must precede the build: the layout decides how many numbers each vertex takes, so
        // changing it afterwards would misread the vertices already stored.
        mesh.layout = c.layout;
        c.build(mesh);
        // Judged by the indices, so a case with vertices but no indices would be skipped as well.
        if (skipEmpty && mesh.indices.empty())
            continue;
        const fs::path path = folder / (std::string(c.name) + extension);
        // The parentheses are required: a call binds tighter than the .* that picks the member
        // function.
        if (!(mesh.*save)(path.c_str()))
            return fail("cannot write " + path.string());
    }
    return true;
}

// The case without geometry is kept here and for JSON; only the GLB seeds leave it out.
bool meshSeeds(const fs::path& folder) { return writeMeshes(folder, ".mesh", &MeshBuilder::saveToMESH, false); }

bool jsonMeshSeeds(const fs::path& folder) { return writeMeshes(folder, ".json", &MeshBuilder::saveToJSON, false); }

// ---- glTF ----

constexpr uint32_t glbMagic = 0x46546C67;     // "glTF"
// Chunk types are four characters read as a little-endian number, so put32 writes them back in
// reading order: 0x4E4F534A comes out as 4A 53 4F 4E.
constexpr uint32_t glbJsonChunk = 0x4E4F534A; // "JSON"
constexpr uint32_t glbBinChunk = 0x004E4942;  // "BIN\0"

// Packs a JSON document and its buffer into the binary glTF container: a 12-byte header, then two
// chunks, each with an 8-byte header of length and type.
Bytes glbBytes(std::string json, const Bytes& binary) {
    // Chunks must end on a 4-byte boundary. JSON is padded with spaces, which a parser skips; zero
    // bytes would not be valid JSON. 10 characters become 12.
    json.resize((json.size() + 3) / 4 * 4, ' ');
    const size_t binarySize = (binary.size() + 3) / 4 * 4;
    Bytes out;
    put32(out, glbMagic);
    // Version of the container format.
    put32(out, 2);
    // Total file length: the header, two chunk headers and both padded chunks. It has to agree
    // with what is appended below.
    put32(out, uint32_t(12 + 8 + json.size() + 8 + binarySize));
    put32(out, uint32_t(json.size()));
    put32(out, glbJsonChunk);
    out.insert(out.end(), json.begin(), json.end());
    // The chunk's length counts its padding, while the buffer's byteLength in the JSON may be up
    // to 3 bytes shorter.
    put32(out, uint32_t(binarySize));
    put32(out, glbBinChunk);
    out.insert(out.end(), binary.begin(), binary.end());
    // Adds just the missing bytes, none when the buffer's size is already a multiple of 4; a
    // 6-byte buffer gets 2 zeros.
    out.resize(out.size() + binarySize - binary.size(), 0);
    return out;
}

void putFloats(Bytes& out, std::initializer_list<float> values) {
    for (float v : values) {
        uint32_t bits;
        // Copying the bits avoids reading a float through an integer pointer, and put32 then fixes
        // the byte order.
        std::memcpy(&bits, &v, 4);
        put32(out, bits);
    }
}

// A skinned triangle on a chain of two joints, with one animation keying translation, rotation
// (step) and scale: what the mesh writer cannot produce, for the skeleton and animation import.
Bytes skinnedGlb() {
    // The numbers in the remarks below are byte offsets into this buffer. The bufferViews in the
    // JSON repeat them by hand, so inserting or resizing a block means moving every later offset
    // there and the buffer's total length.
    Bytes bin;
    putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0}); // 0: positions, 36 bytes
    for (uint32_t i : {0u, 1u, 2u})
        put16(bin, i); // 36: indices, u16
    // The three indices end at 36 + 6 = 42, and vertex attributes have to start on a multiple of
    // 4.
    put16(bin, 0);     // padding to 44
    // Each group of four belongs to one vertex and indexes the skin's joint list, not the nodes: 0
    // is node 1 and 1 is node 2.
    for (uint8_t j : {0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0})
        bin.push_back(j);                                               // 44: joints, u8 x 4
    putFloats(bin, {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.25f, 0.75f, 0, 0}); // 56: weights
    // Matrices are stored by columns, so the translation sits in the last four numbers. The first
    // joint gets the identity, the second a move of -1 along y.
    putFloats(bin, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});   // 104: inverse binds
    putFloats(bin, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1});
    // All three samplers share these two keys, so each of the outputs below holds exactly two
    // values.
    putFloats(bin, {0, 1});                                     // 232: key times, seconds
    putFloats(bin, {0, 1, 0, 0, 2, 0});                         // 240: translations
    // Quaternions in x, y, z, w order: no rotation, then 90 degrees about z.
    putFloats(bin, {0, 0, 0, 1, 0, 0, 0.7071068f, 0.7071068f}); // 264: rotations
    // Normalised integers: 65535 reads as 1.0, so the corners are (0, 0), (1, 0) and (0, 1).
    for (uint16_t t : {0, 0, 65535, 0, 0, 65535})
        put16(bin, t);                  // 296: uvs, normalised u16
    putFloats(bin, {1, 1, 1, 1, 2, 1}); // 308: scales, to 332
    // Accessor n uses buffer view n, in the order of the blocks above. Node 0 carries the mesh and
    // skin and is the parent of the joint chain, node 1 then node 2. Component types are 5126 for
    // float, 5123 for 16-bit and 5121 for 8-bit unsigned. Samplers without an interpolation are
    // linear.
    const std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"mesh":0,"skin":0,"children":[1]},{"name":"root","translation":[0,1,0],"children":[2]},
 {"name":"tip","rotation":[0,0,0.7071068,0.7071068],"scale":[1,2,1]}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":2,"WEIGHTS_0":3,"TEXCOORD_0":8},"indices":1}]}],
"skins":[{"joints":[1,2],"inverseBindMatrices":4,"skeleton":1}],
"animations":[{"channels":[{"sampler":0,"target":{"node":1,"path":"translation"}},
 {"sampler":1,"target":{"node":2,"path":"rotation"}},{"sampler":2,"target":{"node":2,"path":"scale"}}],
 "samplers":[{"input":5,"output":6},{"input":5,"output":7,"interpolation":"STEP"},{"input":5,"output":9}]}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
 {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},
 {"bufferView":2,"componentType":5121,"count":3,"type":"VEC4"},
 {"bufferView":3,"componentType":5126,"count":3,"type":"VEC4"},
 {"bufferView":4,"componentType":5126,"count":2,"type":"MAT4"},
 {"bufferView":5,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[1]},
 {"bufferView":6,"componentType":5126,"count":2,"type":"VEC3"},
 {"bufferView":7,"componentType":5126,"count":2,"type":"VEC4"},
 {"bufferView":8,"componentType":5123,"normalized":true,"count":3,"type":"VEC2"},
 {"bufferView":9,"componentType":5126,"count":2,"type":"VEC3"}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6},
 {"buffer":0,"byteOffset":44,"byteLength":12},{"buffer":0,"byteOffset":56,"byteLength":48},
 {"buffer":0,"byteOffset":104,"byteLength":128},{"buffer":0,"byteOffset":232,"byteLength":8},
 {"buffer":0,"byteOffset":240,"byteLength":24},{"buffer":0,"byteOffset":264,"byteLength":32},
 {"buffer":0,"byteOffset":296,"byteLength":12},{"buffer":0,"byteOffset":308,"byteLength":24}],
"buffers":[{"byteLength":332}]})";
    return glbBytes(json, bin);
}

bool glbSeeds(const fs::path& folder) {
    // The case without indices is skipped for this writer; the hand-made file then adds the
    // skeleton and animation.
    return writeMeshes(folder, ".glb", &MeshBuilder::saveToGLB, true) &&
           writeFile(folder / "skinned-animated.glb", skinnedGlb());
}

// Each GLB seed as the text form: the JSON chunk, its buffer given the uri "buffer.bin", then a NUL
// byte and the BIN chunk (the layout the glTF fuzzer splits its input by).
bool gltfSeeds(const fs::path& folder) {
    // Reads the sibling "glb" folder, so the GLB seeds must be written before these.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path() / "glb")) {
        const Bytes glb = readFile(entry.path());
        // Bytes 12 to 15 follow the file header and hold the JSON chunk's length, lowest byte
        // first. The top byte is widened to unsigned before its shift so that it cannot run into a
        // sign bit.
        const uint32_t jsonSize = uint32_t(glb[12] | glb[13] << 8 | glb[14] << 16 | uint32_t(glb[15]) << 24);
        // The JSON starts at 20, after the 12-byte header and its own 8-byte chunk header; the
        // other 8 skip the BIN chunk's header. With 1000 bytes of JSON the buffer starts at 1028.
        const size_t binAt = 20 + jsonSize + 8;
        rapidjson::Document doc;
        doc.Parse(reinterpret_cast<const char*>(glb.data() + 20), jsonSize);
        if (doc.HasParseError() || !doc.HasMember("buffers"))
            return fail("unreadable GLB seed " + entry.path().string());
        // A GLB's first buffer has no uri because it means the BIN chunk; the text form needs one
        // to find the file beside it. The document's own allocator must supply the memory, as the
        // document owns the new member.
        doc["buffers"][0].AddMember("uri", "buffer.bin", doc.GetAllocator());
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        doc.Accept(writer);
        Bytes out(text.GetString(), text.GetString() + text.GetSize());
        // The first zero byte in the output: the writer escapes control characters inside strings,
        // so the split in the reader always falls here.
        out.push_back(0);
        // The offset is capped at the end of the file, so a GLB without a BIN chunk yields an
        // empty buffer instead of an iterator past the end. Padding of the chunk is copied along.
        out.insert(out.end(), glb.begin() + std::ptrdiff_t(std::min(binAt, glb.size())), glb.end());
        if (!writeFile(folder / entry.path().filename().replace_extension(".gltf"), out))
            return false;
    }
    return true;
}

// ---- .cur ----

// A DIB cursor image: BITMAPINFOHEADER, palette, colour rows and AND mask rows, both bottom-up and
// padded to 32 bits. colorsUsed 0 means a full palette of 2^bitCount entries. A 32-bit image with
// alpha may leave its mask out.
Bytes dibBytes(int width, int height, int bitCount, uint32_t colorsUsed, bool withMask) {
    // Only depths up to 8 bits have a palette: 8 bits with colorsUsed 3 stores 3 entries, 4 bits
    // with 0 stores 16.
    const size_t paletteSize = bitCount <= 8 ? (colorsUsed ? colorsUsed : size_t(1) << bitCount) : 0;
    // Rounded up in bits, then turned into bytes: 5 pixels of 24 bits are 120 bits, so 4 words or
    // 16 bytes.
    const size_t colorStride = (size_t(width) * bitCount + 31) / 32 * 4;
    // The mask has 1 bit per pixel whatever the colour depth, so up to 32 pixels fit in 4 bytes.
    const size_t maskStride = (size_t(width) + 31) / 32 * 4;
    Bytes out;
    put32(out, 40);
    put32(out, uint32_t(width));
    // Cursor images state twice their height, for the colour rows and the mask rows together. It
    // stays doubled when the mask is left out.
    put32(out, uint32_t(2 * height));
    put16(out, 1);
    put16(out, uint32_t(bitCount));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, colorsUsed);
    put32(out, 0);
    // Each entry is stored as blue, green, red and a fourth byte, here 0xFF; green is always 0.
    for (size_t i = 0; i < paletteSize; ++i)
        put32(out, 0xFF000000u | patternByte(i, 7) << 16 | patternByte(i, 3));
    for (int y = 0; y < height; ++y)
        for (size_t x = 0; x < colorStride; ++x) {
            // Palette indices stay below paletteSize; 32-bit pixels get an alpha byte of their own.
            uint8_t b = patternByte(x, y);
            // Multiplying by 17 puts one index into both halves of a 4-bit byte: 5 becomes 0x55.
            // With 3 colours at 8 bits the indices run 0, 1, 2, 0 and so on. A 256-entry palette
            // accepts any byte, so the pattern stays as it is.
            if (bitCount <= 8)
                b = paletteSize >= 256 ? b : uint8_t((x + y) % paletteSize * (bitCount == 4 ? 17 : 1));
            // Replaces the value from the step above with alternating bits, shifted by one on
            // every other row, which gives a checkerboard of the two colours.
            if (bitCount == 1)
                b = uint8_t((x + y) % 2 ? 0xAA : 0x55);
            out.push_back(b);
        }
    // A set mask bit leaves the screen showing through. Rows alternate between masking the left
    // and the right four of every 8 pixels.
    if (withMask)
        for (int y = 0; y < height; ++y)
            for (size_t x = 0; x < maskStride; ++x)
                out.push_back(uint8_t(y % 2 ? 0x0F : 0xF0));
    return out;
}

// One picture of a cursor file, with its hot spot in pixels from the top left.
struct CursorEntry {
    int width, height, hotX, hotY;
    // A complete DIB or a complete PNG file; curBytes stores either one unchanged.
    Bytes image;
};

Bytes curBytes(const std::vector<CursorEntry>& entries) {
    Bytes out;
    put16(out, 0);
    put16(out, 2); // cursor
    put16(out, uint32_t(entries.size()));
    // Offsets count from the start of the file. The directory takes 6 bytes and 16 more per
    // picture, so with two pictures the first begins at 38.
    size_t offset = 6 + 16 * entries.size();
    for (const CursorEntry& e : entries) {
        out.push_back(uint8_t(e.width & 0xFF)); // 256 is stored as 0
        out.push_back(uint8_t(e.height & 0xFF));
        out.push_back(0);
        out.push_back(0);
        // In a cursor's directory these two fields hold the hot spot; an icon has its planes and
        // bit depth there.
        put16(out, uint32_t(e.hotX));
        put16(out, uint32_t(e.hotY));
        put32(out, uint32_t(e.image.size()));
        put32(out, uint32_t(offset));
        offset += e.image.size();
    }
    // Same order as the directory, or the offsets written above would point at the wrong pictures.
    for (const CursorEntry& e : entries)
        out.insert(out.end(), e.image.begin(), e.image.end());
    return out;
}

bool cursorSeeds(const fs::path& folder) {
    struct Case {
        const char* name;
        std::vector<CursorEntry> entries;
    };
    // Several hot spots lie on the very last pixel, such as (4, 2) in 5 x 3 and (7, 7) in 8 x 8:
    // the largest values still inside the image. Widths of 5 leave padding in both the colour and
    // the mask rows.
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
        if (!writeFile(folder / c.name, curBytes(c.entries)))
            return false;
    return true;
}

// ---- Sounds ----

// A short 440 Hz tone, through libsndfile like the game's own files.
bool writeSound(const fs::path& path, int format, int channels, int sampleRate, int frames) {
    // For writing, libsndfile takes the rate, channel count and format from here, so all three
    // must be set before the file is opened.
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return fail("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    std::vector<float> samples(size_t(frames) * channels);
    // Samples are interleaved: i / channels is the frame and gives the time, i % channels is the
    // channel. Each channel is shifted by one radian, so mixed-up channels would differ. In
    // stereo, sample 5 is frame 2 of channel 1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            0.5f * std::sin(6.2831853f * 440.0f * float(i / channels) / float(sampleRate) + float(i % channels));
    // Counts frames, not samples, both in the argument and in the result.
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    // Closed before the result is looked at, so a short write does not leak the handle; closing
    // also completes the file.
    sf_close(file);
    return written || fail("cannot write " + path.string());
}

bool soundSeeds(const fs::path& folder) {
    struct Case {
        const char* name;
        int format, channels, sampleRate, frames;
    };
    // The case with three channels takes the path in SoundSource::load that folds a file to mono;
    // the others keep their channels.
    static const Case cases[] = {
        {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 64},
        {"stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 11025, 48},
        {"three-channels-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, 22050, 16},
        {"mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 8000, 400},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 22050, 300},
    };
    for (const Case& c : cases)
        if (!writeSound(folder / c.name, c.format, c.channels, c.sampleRate, c.frames))
            return false;
    return true;
}

// ---- TrueType ----

void put16BE(Bytes& out, uint32_t v) {
    // High byte first, the order of every number in a TrueType file. Callers mask negative values
    // to 16 bits: -200 is stored as 0xFF38.
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put32BE(Bytes& out, uint32_t v) {
    put16BE(out, v >> 16);
    put16BE(out, v & 0xFFFF);
}

struct Point {
    // In font units, 1000 to the em, with y pointing up.
    int x, y;
    // False for the control point of a quadratic curve.
    bool onCurve;
};

// A simple glyph: one contour per list of points, all coordinates as 16-bit deltas.
Bytes simpleGlyph(const std::vector<std::vector<Point>>& contours) {
    // Starting values lie outside the 16-bit range of glyph coordinates, so the first point
    // replaces all four.
    int xMin = 1 << 20, yMin = 1 << 20, xMax = -(1 << 20), yMax = -(1 << 20);
    std::vector<Point> points;
    Bytes out;
    put16BE(out, uint32_t(contours.size()));
    for (const auto& contour : contours)
        for (const Point& p : contour) {
            xMin = std::min(xMin, p.x), yMin = std::min(yMin, p.y), xMax = std::max(xMax, p.x),
            yMax = std::max(yMax, p.y);
            // Flattened because the format stores all flags, then all x, then all y, across the
            // contours.
            points.push_back(p);
        }
    for (int v : {xMin, yMin, xMax, yMax})
        put16BE(out, uint32_t(v) & 0xFFFF);
    // Contours are given by the index of their last point: two contours of 4 points are stored as
    // 3 and 7.
    size_t end = 0;
    for (const auto& contour : contours)
        put16BE(out, uint32_t((end += contour.size()) - 1));
    put16BE(out, 0); // no instructions
    // Only the on-curve bit is set. Leaving the bits for short or repeated coordinates clear is
    // what makes every delta below take two bytes.
    for (const Point& p : points)
        out.push_back(p.onCurve ? 1 : 0);
    // Deltas run on from one contour to the next: the ring's inner contour starts at x 200 after a
    // point at 650, so -450 is stored.
    int last = 0;
    for (const Point& p : points)
        put16BE(out, uint32_t(p.x - last) & 0xFFFF), last = p.x;
    // The y values are a run of their own and start from 0 again.
    last = 0;
    for (const Point& p : points)
        put16BE(out, uint32_t(p.y - last) & 0xFFFF), last = p.y;
    // The short location table stores half offsets, so every glyph must have an even length. Three
    // points give 29 bytes, padded to 30.
    if (out.size() % 2)
        out.push_back(0);
    return out;
}

// A composite glyph: the given glyph moved by (dx, dy), 16-bit arguments.
Bytes compositeGlyph(uint32_t glyph, int dx, int dy) {
    Bytes out;
    put16BE(out, 0xFFFF); // -1 contours: composite
    // A fixed bounding box, not derived from the glyph that is referred to.
    for (int v : {0, 0, 1000, 1000})
        put16BE(out, uint32_t(v));
    // The flag announcing more components is not set, so this is the only one.
    put16BE(out, 0x0001 | 0x0002); // ARG_1_AND_2_ARE_WORDS | ARGS_ARE_XY_VALUES
    put16BE(out, glyph);
    put16BE(out, uint32_t(dx) & 0xFFFF);
    put16BE(out, uint32_t(dy) & 0xFFFF);
    return out;
}

struct Table {
    // Exactly four characters: sfntBytes copies four bytes from it.
    const char* tag;
    Bytes data;
};

// sfnt container: tables sorted by tag, each 4-byte aligned. Checksums are left 0 (FreeType does not
// check them).
Bytes sfntBytes(std::vector<Table> tables) {
    // The directory must be in tag order, since readers may search it by halving.
    std::sort(tables.begin(), tables.end(),
              [](const Table& a, const Table& b) { return std::strcmp(a.tag, b.tag) < 0; });
    Bytes out;
    put32BE(out, 0x00010000);
    put16BE(out, uint32_t(tables.size()));
    // Finds the largest power of two within the table count, for the header's binary search
    // fields. 7 tables give power 4 and log 2, so the fields are 64, 2 and 112 - 64 = 48.
    int power = 1, log = 0;
    while (power * 2 <= int(tables.size()))
        power *= 2, ++log;
    put16BE(out, uint32_t(power * 16));
    put16BE(out, uint32_t(log));
    put16BE(out, uint32_t(tables.size() * 16 - power * 16));
    // The first table follows the 12-byte header and the 16-byte records: 124 for 7 tables.
    size_t offset = 12 + 16 * tables.size();
    for (const Table& t : tables) {
        out.insert(out.end(), t.tag, t.tag + 4);
        put32BE(out, 0);
        put32BE(out, uint32_t(offset));
        put32BE(out, uint32_t(t.data.size()));
        // The record keeps the unpadded length, while the next offset skips the padding. This
        // rounding must match the one used when the tables are appended below.
        offset += (t.data.size() + 3) / 4 * 4;
    }
    for (const Table& t : tables) {
        out.insert(out.end(), t.data.begin(), t.data.end());
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

// A TrueType face of the given glyphs (glyph 0 is .notdef) mapping 'A', 'B'... and, to the second
// glyph, U+00E9. longOffsets picks the 32-bit form of the location table.
Bytes trueTypeBytes(const std::vector<Bytes>& glyphs, bool longOffsets) {
    const uint32_t count = uint32_t(glyphs.size());
    Bytes head;
    put32BE(head, 0x00010000);
    put32BE(head, 0x00010000); // font revision
    put32BE(head, 0);          // checksum adjustment
    put32BE(head, 0x5F0F3CF5); // magic number
    put16BE(head, 0x000B);     // baseline at y 0, integer scaling, instructions may depend on size
    put16BE(head, 1000);       // units per em
    for (int i = 0; i < 4; ++i)
        put32BE(head, 0); // created, modified
    for (int v : {0, -200, 1000, 800})
        put16BE(head, uint32_t(v) & 0xFFFF);
    put16BE(head, 0);
    put16BE(head, 8); // smallest readable size in pixels
    put16BE(head, 2);
    // Tells the reader which form the location table has, so it must follow the same flag as the
    // loop that fills it.
    put16BE(head, longOffsets ? 1 : 0);
    put16BE(head, 0);

    Bytes hhea;
    put32BE(hhea, 0x00010000);
    // Starts with ascender 800, descender -200, no line gap and the widest advance, 1000. The 1
    // further on is the rise of an upright caret.
    for (int v : {800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0})
        put16BE(hhea, uint32_t(v) & 0xFFFF);
    put16BE(hhea, count); // horizontal metrics, one per glyph

    Bytes maxp;
    put32BE(maxp, 0x00010000);
    put16BE(maxp, count);
    // Upper limits that readers may size buffers by: 64 points and 8 contours, simple or
    // composite. The last two allow composites of one component, one level deep. A glyph beyond
    // these needs larger values.
    for (int v : {64, 8, 64, 8, 2, 0, 0, 0, 0, 64, 0, 1, 1})
        put16BE(maxp, uint32_t(v));

    Bytes hmtx, loca, glyf;
    for (const Bytes& g : glyphs) {
        // Every glyph advances by one em; the 0 after it is the left side bearing.
        put16BE(hmtx, 1000);
        put16BE(hmtx, 0);
        // The short form stores half the offset, which loses nothing because glyph lengths are
        // even.
        longOffsets ? put32BE(loca, uint32_t(glyf.size())) : put16BE(loca, uint32_t(glyf.size() / 2));
        glyf.insert(glyf.end(), g.begin(), g.end());
    }
    // One entry more than there are glyphs: a glyph's length is the next offset minus its own, so
    // the last one needs an end. Equal neighbours mean an empty glyph.
    longOffsets ? put32BE(loca, uint32_t(glyf.size())) : put16BE(loca, uint32_t(glyf.size() / 2));

    // cmap format 4: 'A'.. onto glyphs 1.., U+00E9 onto glyph 2, and the closing 0xFFFF segment.
    struct Segment {
        uint32_t start, end;
        int delta;
    };
    // Glyph = code + delta, modulo 65536. With 4 glyphs the first segment is 'A' to 'C': 65 - 64 =
    // 1 up to 67 - 64 = 3. The last one maps 0xFFFF to 0, the missing glyph. Segments must stay
    // sorted by end code, and the face needs at least 3 glyphs for U+00E9 to find glyph 2.
    const std::vector<Segment> segments = {
        {'A', 'A' + count - 2, 1 - 'A'}, {0xE9, 0xE9, 2 - 0xE9}, {0xFFFF, 0xFFFF, 1}};
    Bytes sub;
    const uint32_t segCount = uint32_t(segments.size());
    put16BE(sub, 4);
    // 14 bytes of fields, 2 of padding and 8 per segment: 40 for three.
    put16BE(sub, 16 + 8 * segCount);
    put16BE(sub, 0);
    // Stored doubled. The two constants after it hold for two or three segments; a fourth would
    // need 8 and 2.
    put16BE(sub, 2 * segCount);
    put16BE(sub, 4); // search range: 2 x the largest power of 2 <= 3
    put16BE(sub, 1);
    put16BE(sub, 2 * segCount - 4);
    // Segments are stored by column: all ends, a 2-byte gap, all starts, all deltas, all range
    // offsets.
    for (const Segment& s : segments)
        put16BE(sub, s.end);
    put16BE(sub, 0);
    for (const Segment& s : segments)
        put16BE(sub, s.start);
    for (const Segment& s : segments)
        put16BE(sub, uint32_t(s.delta) & 0xFFFF);
    // A range offset of 0 means the delta alone gives the glyph, so no glyph array follows.
    for (size_t i = 0; i < segments.size(); ++i)
        put16BE(sub, 0);
    Bytes cmap;
    put16BE(cmap, 0);
    put16BE(cmap, 1);
    put16BE(cmap, 3); // Windows, Unicode BMP
    put16BE(cmap, 1);
    // Where the subtable starts: after 4 bytes of header and one 8-byte record.
    put32BE(cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());

    return sfntBytes({{"head", head},
                      {"hhea", hhea},
                      {"maxp", maxp},
                      {"hmtx", hmtx},
                      {"loca", loca},
                      {"glyf", glyf},
                      {"cmap", cmap}});
}

bool fontSeeds(const fs::path& folder) {
    const Bytes box = simpleGlyph({{{100, 0, true}, {100, 700, true}, {600, 700, true}, {600, 0, true}}});
    // The inner contour runs the opposite way to the outer one, which makes it a hole.
    const Bytes ring = simpleGlyph({{{50, 0, true}, {50, 700, true}, {650, 700, true}, {650, 0, true}},
                                    {{200, 150, true}, {500, 150, true}, {500, 550, true}, {200, 550, true}}});
    // The middle point is a control point: the curve itself rises only to y 450, while the stored
    // bounding box reaches 900.
    const Bytes curve = simpleGlyph({{{0, 0, true}, {350, 900, false}, {700, 0, true}}});
    // Far taller than the largest atlas page at any size the game uses.
    const Bytes tower = simpleGlyph({{{0, -20000, true}, {0, 20000, true}, {300, 20000, true}, {300, -20000, true}}});
    struct Case {
        const char* name;
        std::vector<Bytes> glyphs;
        bool longOffsets;
    };
    // Glyph 0 is drawn for characters the face lacks, so 'A' gets the second entry of each list.
    // An empty Bytes is a glyph without an outline, like a space. In the composite face 'B' is the
    // ring, moved by (100, -100).
    const Case cases[] = {
        {"boxes.ttf", {box, box, ring, curve}, false},
        {"long-offsets.ttf", {Bytes{}, curve, box}, true},
        {"composite.ttf", {box, ring, compositeGlyph(1, 100, -100), Bytes{}}, false},
        {"tall-glyph.ttf", {box, tower, box}, false},
    };
    for (const Case& c : cases)
        if (!writeFile(folder / c.name, trueTypeBytes(c.glyphs, c.longOffsets)))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cendrak_fuzz_seeds <folder>\n");
        // 2 marks wrong usage, 1 a seed that could not be written.
        return 2;
    }
    const fs::path root = argv[1];
    struct Reader {
        const char* name;
        bool (*write)(const fs::path&);
    };
    // Run from top to bottom, and "glb" has to stay ahead of "gltf", which reads its files back.
    // Both BMP readers get the same pictures, each in its own folder.
    static const Reader readers[] = {
        {"png", pngSeeds},           {"bmp24", bmpSeeds},  {"bmp24font", bmpSeeds},
        {"mesh", meshSeeds},         {"cur", cursorSeeds}, {"sound", soundSeeds},
        {"jsonmesh", jsonMeshSeeds}, {"glb", glbSeeds},    {"gltf", gltfSeeds}, // the text form from the GLB seeds
        {"font", fontSeeds},
    };
    for (const Reader& reader : readers) {
        const fs::path folder = root / reader.name;
        std::error_code error;
        // Clears out seeds of earlier runs, so that renamed or dropped cases do not linger.
        // Anything else kept in these folders is deleted too.
        fs::remove_all(folder, error);
        fs::create_directories(folder, error);
        // The comma operator drops fail's false and makes 1 the exit status.
        if (error)
            return fail("cannot create " + folder.string()), 1;
        // The writer has already printed the reason. Stopping here leaves the folders of later
        // readers as they were.
        if (!reader.write(folder))
            return 1;
    }
    return 0;
}
