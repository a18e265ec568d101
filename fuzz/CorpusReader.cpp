#include "fuzz/CorpusReader.h"

#include "engine/assets/Image.h"
#include "engine/assets/MeshBuilder.h"
#include "engine/platform/CursorFile.h"
#include "engine/sound/SoundSource.h"
#include "fuzz/MemoryFile.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Reads n bytes one by one into a sink the optimiser cannot drop: a buffer shorter than its
// reported size then faults under AddressSanitizer right here.
volatile unsigned touchSink = 0;
void touch(const unsigned char* bytes, size_t n)
{
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i];
    touchSink = touchSink + sum;
}

struct ArrayDeleter {
    void operator()(unsigned char* p) const { delete[] p; }
};
using Pixels = std::unique_ptr<unsigned char, ArrayDeleter>;

uint32_t readBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// PNG files open with the 8-byte signature, then the IHDR chunk: length, "IHDR", width, height (both
// big-endian), bit depth, colour type. libpng accepts no file whose first chunk is not IHDR.
ReadOutcome readPng(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);
    unsigned short width = 0, height = 0;
    unsigned channels = 0;
    Pixels pixels(Image::loadPNG(file.path.c_str(), &width, &height, channels));
    if (!pixels) return {};
    if (size < 26) return {true, "accepted a file too short for its IHDR chunk"};
    if (readBE32(data + 16) != width || readBE32(data + 20) != height)
        return {true, "reported size differs from the IHDR chunk's"};
    if (width == 0 || height == 0 || channels < 1 || channels > 4) return {true, "impossible size or channel count"};
    const size_t rowBytes = (size_t(width) * channels * data[24] + 7) / 8;
    touch(pixels.get(), rowBytes * height);
    return {true, ""};
}

// Rows of 3 bytes per pixel padded to 4 bytes; the last row's padding may be absent.
ReadOutcome readBmp24(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);
    unsigned short width = 0, height = 0;
    Pixels pixels(Image::loadBMP24(file.path.c_str(), &width, &height));
    if (!pixels) return {};
    if (width == 0 || height == 0) return {true, "accepted an empty picture"};
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    touch(pixels.get(), stride * (height - 1) + size_t(width) * 3);
    return {true, ""};
}

ReadOutcome readBmp24Font(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);
    unsigned short width = 0, height = 0;
    Pixels pixels(Image::loadBMP24Font(file.path.c_str(), &width, &height));
    if (!pixels) return {};
    if (width == 0 || height == 0) return {true, "accepted an empty picture"};
    touch(pixels.get(), size_t(width) * height * 4);
    return {true, ""};
}

// The builder starts non-empty, so that a refused file must empty it. An accepted mesh goes through
// what the engine does with a loaded one on the CPU: normals from its faces and a ray test.
ReadOutcome readMesh(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);
    MeshBuilder mesh;
    mesh.quad();
    if (!mesh.loadMESH(file.path.c_str()))
        return {false, mesh.vertices.empty() && mesh.indices.empty() ? "" : "refused file left data behind"};
    if (!Mesh::isValidLayout(mesh.layout)) return {true, "unknown layout"};
    if (mesh.vertices.size() % Mesh::vertexLayoutSizes[mesh.layout] != 0) return {true, "partial vertex"};
    const unsigned vertexCount = mesh.getVertexCount();
    if (!std::all_of(mesh.indices.begin(), mesh.indices.end(), [&](uint32_t i) { return i < vertexCount; }))
        return {true, "index beyond the vertices"};
    float distance = 0;
    mesh.rayThroughMesh({0.25f, 0.25f, -10.0f}, {0.0f, 0.0f, 1.0f}, distance);
    mesh.computeNormalsFromFaces();
    mesh.computeNormalsFromFacesNonSharedVertices();
    return {true, ""};
}

// Largest side the cursor reader takes (the format's limit).
constexpr int maxCursorSide = 256;

ReadOutcome readCursor(const uint8_t* data, size_t size)
{
    CursorImage image;
    image.width = image.height = 1;
    image.pixels.assign(1, 0xFFFFFFFFu);
    if (!decodeCursorFile(data, size, image))
        return {false, image.pixels.empty() && image.width == 0 ? "" : "refused file left an image behind"};
    if (image.width < 1 || image.height < 1 || image.width > maxCursorSide || image.height > maxCursorSide)
        return {true, "impossible size"};
    if (image.pixels.size() != size_t(image.width) * image.height) return {true, "pixel count differs from the size"};
    if (image.hotX < 0 || image.hotY < 0 || image.hotX >= image.width || image.hotY >= image.height)
        return {true, "hot spot outside the image"};
    return {true, ""};
}

ReadOutcome readSound(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);
    SoundSource source;
    source.samples.assign(4, 1000);
    source.channels = 1;
    source.sampleRate = 8000;
    if (!source.load(file.path.c_str()))
        return {false, source.empty() && source.channels == 0 ? "" : "refused file left samples behind"};
    if (source.channels < 1 || source.channels > 2) return {true, "channel count other than 1 or 2"};
    if (source.samples.empty() || source.samples.size() % source.channels != 0) return {true, "partial frame"};
    if (source.sampleRate < 1 || !(source.lengthSeconds() > 0)) return {true, "no sample rate or length"};
    return {true, ""};
}

constexpr std::array readers{
    CorpusReader{"png", readPng},
    CorpusReader{"bmp24", readBmp24},
    CorpusReader{"bmp24font", readBmp24Font},
    CorpusReader{"mesh", readMesh},
    CorpusReader{"cur", readCursor},
    CorpusReader{"sound", readSound},
};

} // namespace

std::span<const CorpusReader> corpusReaders() { return readers; }

const CorpusReader* findCorpusReader(std::string_view name)
{
    for (const CorpusReader& reader : readers)
        if (name == reader.name) return &reader;
    return nullptr;
}
