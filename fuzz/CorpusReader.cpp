#include "fuzz/CorpusReader.h"

#include "engine/assets/FontInfo.h"
#include "engine/assets/Image.h"
#include "engine/assets/MeshBuilder.h"
#include "engine/assets/SkeletalAnimation.h"
#include "engine/assets/Skeleton.h"
#include "engine/gl/Renderer.h"
#include "engine/platform/CursorFile.h"
#include "engine/shell/glwindow.h"
#include "engine/sound/SoundSource.h"
#include "fuzz/MemoryFile.h"
#include "fuzz/ScratchFolder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>

namespace {

// Reads n bytes one by one into a sink the optimiser cannot drop: a buffer shorter than its
// reported size then faults under AddressSanitizer right here.
volatile unsigned touchSink = 0;
void touch(const unsigned char* bytes, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += bytes[i];
    touchSink = touchSink + sum;
}

struct ArrayDeleter {
    void operator()(unsigned char* p) const { delete[] p; }
};
using Pixels = std::unique_ptr<unsigned char, ArrayDeleter>;

uint32_t readBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// PNG files open with the 8-byte signature, then the IHDR chunk: length, "IHDR", width, height (both
// big-endian), bit depth, colour type. libpng accepts no file whose first chunk is not IHDR.
ReadOutcome readPng(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    unsigned short width = 0, height = 0;
    unsigned channels = 0;
    Pixels pixels(Image::loadPNG(file.path.c_str(), &width, &height, channels));
    if (!pixels)
        return {};
    if (size < 26)
        return {true, "accepted a file too short for its IHDR chunk"};
    if (readBE32(data + 16) != width || readBE32(data + 20) != height)
        return {true, "reported size differs from the IHDR chunk's"};
    if (width == 0 || height == 0 || channels < 1 || channels > 4)
        return {true, "impossible size or channel count"};
    const size_t rowBytes = (size_t(width) * channels * data[24] + 7) / 8;
    touch(pixels.get(), rowBytes * height);
    return {true, ""};
}

// Rows of 3 bytes per pixel padded to 4 bytes; the last row's padding may be absent.
ReadOutcome readBmp24(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    unsigned short width = 0, height = 0;
    Pixels pixels(Image::loadBMP24(file.path.c_str(), &width, &height));
    if (!pixels)
        return {};
    if (width == 0 || height == 0)
        return {true, "accepted an empty picture"};
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    touch(pixels.get(), stride * (height - 1) + size_t(width) * 3);
    return {true, ""};
}

ReadOutcome readBmp24Font(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    unsigned short width = 0, height = 0;
    Pixels pixels(Image::loadBMP24Font(file.path.c_str(), &width, &height));
    if (!pixels)
        return {};
    if (width == 0 || height == 0)
        return {true, "accepted an empty picture"};
    touch(pixels.get(), size_t(width) * height * 4);
    return {true, ""};
}

// The builder starts non-empty, so that a refused file must empty it. An accepted mesh goes through
// what the engine does with a loaded one on the CPU: normals from its faces and a ray test.
ReadOutcome readMesh(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    MeshBuilder mesh;
    mesh.quad();
    if (!mesh.loadMESH(file.path.c_str()))
        return {false, mesh.vertices.empty() && mesh.indices.empty() ? "" : "refused file left data behind"};
    if (!Mesh::isValidLayout(mesh.layout))
        return {true, "unknown layout"};
    if (mesh.vertices.size() % Mesh::vertexLayoutSizes[mesh.layout] != 0)
        return {true, "partial vertex"};
    const unsigned vertexCount = mesh.getVertexCount();
    if (!std::all_of(mesh.indices.begin(), mesh.indices.end(), [&](uint32_t i) { return i < vertexCount; }))
        return {true, "index beyond the vertices"};
    float distance = 0;
    mesh.rayThroughMesh({0.25f, 0.25f, -10.0f}, {0.0f, 0.0f, 1.0f}, distance);
    mesh.computeNormalsFromFaces();
    mesh.computeNormalsFromFacesNonSharedVertices();
    return {true, ""};
}

// What a mesh reader must leave: on refusal the builder exactly as it was (before), on success whole
// vertices of the builder's layout and indices within them.
std::string meshFault(bool accepted, const MeshBuilder& mesh, const MeshBuilder& before) {
    if (!accepted)
        return mesh.vertices == before.vertices && mesh.indices == before.indices ? ""
                                                                                  : "refused file changed the mesh";
    if (mesh.layout != before.layout)
        return "the layout changed";
    if (mesh.vertices.size() % Mesh::vertexLayoutSizes[mesh.layout] != 0)
        return "partial vertex";
    const unsigned vertexCount = mesh.getVertexCount();
    if (!std::all_of(mesh.indices.begin(), mesh.indices.end(), [&](uint32_t i) { return i < vertexCount; }))
        return "index beyond the vertices";
    return "";
}

// A builder holding a quad, in the layout with every field the JSON form has.
ReadOutcome readJsonMesh(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    MeshBuilder mesh;
    mesh.quad();
    const MeshBuilder before = mesh;
    const bool accepted = mesh.loadJSON(file.path.c_str());
    return {accepted, meshFault(accepted, mesh, before)};
}

// The input is the ".gltf" document up to its first NUL byte; what follows is the binary buffer,
// written beside it as "buffer.bin" (the name the seeds' documents give as the buffer's uri).
ReadOutcome readGltf(const uint8_t* data, size_t size) {
    static const ScratchFolder folder;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t documentSize = end ? size_t(end - data) : size;
    const size_t binaryAt = end ? documentSize + 1 : size;
    const std::string document = folder.write("document.gltf", data, documentSize);
    if (document.empty() || folder.write("buffer.bin", data + binaryAt, size - binaryAt).empty())
        return {false, "cannot write the scratch files"};
    MeshBuilder mesh;
    mesh.layout = Mesh::PositionUvColorNormalSkin;
    mesh.quad();
    const MeshBuilder before = mesh;
    const bool accepted = mesh.loadGLTF(document.c_str());
    return {accepted, meshFault(accepted, mesh, before)};
}

// Every output of the binary reader, skeleton and animation included. The outputs start with
// recognisable contents, which a refused file must leave as they are.
ReadOutcome readGlb(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    MeshBuilder mesh;
    mesh.layout = Mesh::PositionUvColorNormalSkin;
    mesh.quad();
    const MeshBuilder before = mesh;
    Skeleton skeleton;
    skeleton.parents = {-1};
    skeleton.inverseBindMatrices.assign(16, 1.0f);
    skeleton.jointCount = 1;
    SkeletalAnimation animation;
    animation.speed = 2.0f;
    std::vector<std::vector<Transform>> keys(1, std::vector<Transform>(1));
    float frameRate = 7.0f;
    const bool accepted = mesh.loadGLB(file.path.c_str(), &skeleton, &animation, &keys, &frameRate);
    ReadOutcome outcome{accepted, meshFault(accepted, mesh, before)};
    if (!outcome.fault.empty())
        return outcome;
    if (!accepted) {
        const bool untouched = skeleton.jointCount == 1 && skeleton.parents.size() == 1 && animation.speed == 2.0f &&
                               keys.size() == 1 && frameRate == 7.0f;
        return {false, untouched ? "" : "refused file changed the skeleton or the animation"};
    }
    const size_t joints = size_t(std::max(skeleton.jointCount, 0));
    if (skeleton.parents.size() != joints || skeleton.inverseBindMatrices.size() != 16 * joints)
        return {true, "skeleton arrays differ from its joint count"};
    for (int32_t parent : skeleton.parents)
        if (parent < -1 || parent >= skeleton.jointCount)
            return {true, "a parent outside the joints"};
    return outcome;
}

// The atlas pages are textures: the font reader needs an OpenGL context, made once per process.
bool openGLReady() {
    static GLWindow* window = nullptr;
    static bool ready = false;
    if (!window) {
        window = new GLWindow(); // kept for the whole process, like the game's
        ready = window->create(64, 64, 32, GLWindow::Windowed);
        Renderer::renderer.window = window;
        ready = ready && Renderer::renderer.init();
    }
    return ready;
}

// Letters the seed faces hold, letters they lack and two beyond the Basic Multilingual Plane.
constexpr char32_t requestedText[] = U"ABCDabcd \u00e9\u00c0?~09\U0001F525\U0010FFFF";

// The face through cacheFont, then an atlas of the requested glyphs at two sizes; the glyph table
// must stay consistent with the pages whatever the face's metrics claim.
ReadOutcome readFont(const uint8_t* data, size_t size) {
    if (!openGLReady())
        return {false, "no OpenGL context (run under xvfb-run)"};
    MemoryFile file(data, size);
    FontInfo font;
    font.cacheFont(file.path.c_str());
    if (font.fontUnavailable)
        return {false, !font.face && font.fontData.empty() ? "" : "unavailable font kept a face or data"};
    if (!font.face || font.fontDataSize != font.fontData.size())
        return {true, "face or data missing"};
    for (int pixelSize : {50, 7}) {
        font.pixelSize = pixelSize;
        for (const char32_t* c = requestedText; *c; ++c)
            font.recordMissing(unsigned(*c));
        font.prepareForRender();
        if (!font.missingGlyphs.empty())
            return {true, "glyphs still missing after the atlas was built"};
        const size_t count = font.glyphCount;
        if (font.glyphCodes.size() != count || font.glyphPositions.size() != count || font.glyphSizes.size() != count ||
            font.glyphOffsets.size() != count)
            return {true, "glyph table arrays differ from the glyph count"};
        if (font.pages.size() != font.pageCount || font.glyphsPerPage.size() != font.pageCount ||
            std::accumulate(font.glyphsPerPage.begin(), font.glyphsPerPage.end(), size_t(0)) != count)
            return {true, "pages do not hold every glyph once"};
        for (size_t i = 0; i < count; ++i)
            if (font.glyphPositions[i].x < 0 || font.glyphSizes[i].x < 0 || font.glyphSizes[i].y < 0)
                return {true, "a glyph cell with a negative corner or size"};
    }
    return {true, ""};
}

// Largest side the cursor reader takes (the format's limit).
constexpr int maxCursorSide = 256;

ReadOutcome readCursor(const uint8_t* data, size_t size) {
    CursorImage image;
    image.width = image.height = 1;
    image.pixels.assign(1, 0xFFFFFFFFu);
    if (!decodeCursorFile(data, size, image))
        return {false, image.pixels.empty() && image.width == 0 ? "" : "refused file left an image behind"};
    if (image.width < 1 || image.height < 1 || image.width > maxCursorSide || image.height > maxCursorSide)
        return {true, "impossible size"};
    if (image.pixels.size() != size_t(image.width) * image.height)
        return {true, "pixel count differs from the size"};
    if (image.hotX < 0 || image.hotY < 0 || image.hotX >= image.width || image.hotY >= image.height)
        return {true, "hot spot outside the image"};
    return {true, ""};
}

ReadOutcome readSound(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    SoundSource source;
    source.samples.assign(4, 1000);
    source.channels = 1;
    source.sampleRate = 8000;
    if (!source.load(file.path.c_str()))
        return {false, source.empty() && source.channels == 0 ? "" : "refused file left samples behind"};
    if (source.channels < 1 || source.channels > 2)
        return {true, "channel count other than 1 or 2"};
    if (source.samples.empty() || source.samples.size() % source.channels != 0)
        return {true, "partial frame"};
    if (source.sampleRate < 1 || !(source.lengthSeconds() > 0))
        return {true, "no sample rate or length"};
    return {true, ""};
}

constexpr std::array readers{
    CorpusReader{"png", readPng},           CorpusReader{"bmp24", readBmp24}, CorpusReader{"bmp24font", readBmp24Font},
    CorpusReader{"mesh", readMesh},         CorpusReader{"cur", readCursor},  CorpusReader{"sound", readSound},
    CorpusReader{"jsonmesh", readJsonMesh}, CorpusReader{"gltf", readGltf},   CorpusReader{"glb", readGlb},
    CorpusReader{"font", readFont},
};

} // namespace

std::span<const CorpusReader> corpusReaders() { return readers; }

const CorpusReader* findCorpusReader(std::string_view name) {
    for (const CorpusReader& reader : readers)
        if (name == reader.name)
            return &reader;
    return nullptr;
}
