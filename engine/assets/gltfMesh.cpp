// glTF 2.0 mesh import into MeshBuilder: the ".gltf" text form with one external ".bin" buffer, and
// the binary ".glb" form, whose skin and animation gltfSkeleton.cpp imports.
//
// Only the first primitive of the first node with a mesh is imported, as triangles whatever its mode.
// Nothing is written into the builder (nor into any output) until the whole file has been read and
// checked: an import either succeeds completely or leaves everything as it was. The one part that
// may be left out of a successful import is an animation that cannot be used (gltfSkeleton.h).
#include "engine/assets/MeshBuilder.h"
#include "engine/assets/Skeleton.h"
#include "engine/assets/SkeletalAnimation.h"
#include "engine/assets/gltf.h"
#include "engine/assets/gltfBinary.h"
#include "engine/assets/gltfNodes.h"
#include "engine/assets/gltfSkeleton.h"

#include <cstdio>
#include <cstring>

namespace {

bool fail(const char* what) {
    std::fprintf(stderr, "GLTF: %s\n", what);
    return false;
}

// One attribute being copied: its accessor (null when the primitive lacks it) and where its data is.
struct Source {
    const gltf_accessor* accessor;
    const char* binary;
    size_t binarySize;

    // Checks that `count` elements of `width` bytes can be read.
    bool fits(size_t count, size_t width) const { return gltf_accessorFits(*accessor, count, width, binarySize); }
    const char* element(size_t i) const { return gltf_element(*accessor, i, binary); }
    gltf_type type() const { return accessor->componentType; }

    // Given, and of a type whose values read as numbers 0..1: float, or a normalised unsigned byte
    // or short (255 or 65535 is 1).
    bool holdsFractions() const {
        return accessor && (type() == gltf_float || type() == gltf_unsignedByte || type() == gltf_unsignedShort);
    }
    // Checks `count` elements of `components` values of the accessor's type.
    bool fitsComponents(size_t count, int components) const {
        return fits(count, size_t(components) * gltf_componentSize(type()));
    }
    // Component c of element i of a holdsFractions accessor.
    float fraction(size_t i, int c) const {
        const char* p = element(i);
        if (type() == gltf_unsignedByte)
            return gltf_component<uint8_t>(p, c) / 255.0f;
        if (type() == gltf_unsignedShort)
            return gltf_component<uint16_t>(p, c) / 65535.0f;
        return gltf_component<float>(p, c);
    }
};

// Only the unsigned types glTF allows for indices; any other would give no valid index at all.
bool readIndices(const Source& s, std::vector<uint32_t>& out) {
    const gltf_type type = s.type();
    if (type != gltf_unsignedByte && type != gltf_unsignedShort && type != gltf_unsignedInt)
        return false;
    const size_t count = s.accessor->count;
    if (!s.fits(count, gltf_componentSize(type)))
        return false;
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const char* p = s.element(i);
        out[i] = type == gltf_unsignedByte    ? gltf_component<uint8_t>(p, 0)
                 : type == gltf_unsignedShort ? gltf_component<uint16_t>(p, 0)
                                              : gltf_component<uint32_t>(p, 0);
    }
    return true;
}

// The slots of `field` (first slot within a vertex, -1 when the layout lacks it) of vertex v.
float* slots(MeshBuilder& m, int field, size_t v) {
    return m.vertices.data() + v * Mesh::vertexLayoutSizes[m.layout] + field;
}

bool readPositions(const Source& s, MeshBuilder& m, const Transform& t) {
    const size_t count = s.accessor->count;
    if (!s.fits(count, 12))
        return false;
    m.resizeVertexArray(static_cast<unsigned>(count));
    const int field = Mesh::positionPositionInLayout[m.layout];
    for (size_t v = 0; v < count; ++v) {
        const char* p = s.element(v);
        const vec3f scaled{gltf_component<float>(p, 0) * t.scale.x, gltf_component<float>(p, 1) * t.scale.y,
                           gltf_component<float>(p, 2) * t.scale.z};
        const vec3f r = t.rotation.applyRotation(scaled);
        float* out = slots(m, field, v);
        out[0] = r.x + t.position.x;
        out[1] = r.y + t.position.y;
        out[2] = r.z + t.position.z;
    }
    return true;
}

bool readNormals(const Source& s, MeshBuilder& m, size_t count) {
    const int field = Mesh::normalPositionInLayout[m.layout];
    if (field < 0)
        return true;
    if (!s.accessor) {
        m.computeNormalsFromFaces();
        return true;
    }
    if (!s.fits(count, 12))
        return false;
    for (size_t v = 0; v < count; ++v)
        for (int c = 0; c < 3; ++c)
            slots(m, field, v)[c] = gltf_component<float>(s.element(v), c);
    return true;
}

// glTF counts v from the top of the image, the engine from the bottom: v becomes 1 - v.
bool readTexCoords(const Source& s, MeshBuilder& m, size_t count) {
    const int field = Mesh::uvPositionInLayout[m.layout];
    if (field < 0)
        return true;
    const bool readable = s.holdsFractions();
    if (readable && !s.fitsComponents(count, 2))
        return false;
    for (size_t v = 0; v < count; ++v) {
        float* out = slots(m, field, v);
        if (readable) {
            out[0] = s.fraction(v, 0);
            out[1] = 1.0f - s.fraction(v, 1);
        } else {
            // Missing: (0, 0); of a type glTF does not allow for texture coordinates: (0, 1).
            out[0] = 0.0f;
            out[1] = s.accessor ? 1.0f : 0.0f;
        }
    }
    return true;
}

bool readColors(const Source& s, MeshBuilder& m, size_t count) {
    const int field = Mesh::colorPositionInLayout[m.layout];
    if (field < 0)
        return true;
    const bool readable = s.holdsFractions();
    if (readable && !s.fitsComponents(count, 3))
        return false;
    for (size_t v = 0; v < count; ++v)
        for (int c = 0; c < 3; ++c) // missing, or of a type glTF does not allow for colours: white
            slots(m, field, v)[c] = readable ? s.fraction(v, c) : 1.0f;
    return true;
}

bool readJoints(const Source& s, MeshBuilder& m, size_t count) {
    const int field = Mesh::jointPositionInLayout[m.layout];
    if (field < 0)
        return true;
    const bool readable = s.accessor && (s.type() == gltf_unsignedByte || s.type() == gltf_unsignedShort);
    if (readable && !s.fitsComponents(count, 4))
        return false;
    for (size_t v = 0; v < count; ++v) {
        int32_t joints[4] = {-1, -1, -1, -1}; // missing or not an index type: no joint
        for (int c = 0; readable && c < 4; ++c)
            joints[c] = s.type() == gltf_unsignedByte ? gltf_component<uint8_t>(s.element(v), c)
                                                      : gltf_component<uint16_t>(s.element(v), c);
        std::memcpy(slots(m, field, v), joints, sizeof joints);
    }
    return true;
}

bool readWeights(const Source& s, MeshBuilder& m, size_t count) {
    const int field = Mesh::weightPositionInLayout[m.layout];
    if (field < 0)
        return true;
    const bool readable = s.holdsFractions();
    if (readable && !s.fitsComponents(count, 4))
        return false;
    for (size_t v = 0; v < count; ++v) {
        float w[4] = {0, 0, 0, 0}; // missing, or of a type glTF does not allow for weights
        for (int c = 0; readable && c < 4; ++c)
            w[c] = s.fraction(v, c);
        // Normalised to a sum of 1; all-zero weights have nothing to normalise and stay 0.
        const float sum = w[0] + w[1] + w[2] + w[3];
        for (int c = 0; c < 4; ++c)
            slots(m, field, v)[c] = sum != 0.0f ? w[c] / sum : w[c];
    }
    return true;
}

// The GLB container: a 12-byte header, then chunks of (length, type, data). The JSON chunk comes
// first; the BIN chunk, when there is one, second.
struct GlbChunks {
    std::string json;
    const char* binary = nullptr;
    size_t binarySize = 0;
};

constexpr uint32_t glbMagic = 0x46546C67;     // "glTF"
constexpr uint32_t glbJsonChunk = 0x4E4F534A; // "JSON"
constexpr uint32_t glbBinChunk = 0x004E4942;  // "BIN\0"

uint32_t u32At(const std::string& file, size_t offset) { return gltf_component<uint32_t>(file.data() + offset, 0); }

bool splitGlb(const std::string& file, GlbChunks& out) {
    if (file.size() < 20 || u32At(file, 0) != glbMagic || u32At(file, 4) != 2)
        return false;
    // Lengths are checked against the bytes actually present, in 64 bits so that no sum wraps.
    const unsigned long long total = u32At(file, 8);
    const unsigned long long jsonLength = u32At(file, 12);
    if (total > file.size() || 20 + jsonLength > total || u32At(file, 16) != glbJsonChunk)
        return false;
    out.json.assign(file.data() + 20, jsonLength);
    const unsigned long long binAt = 20 + jsonLength;
    if (binAt + 8 > total)
        return true; // no BIN chunk
    const unsigned long long binLength = u32At(file, binAt);
    if (binAt + 8 + binLength > total)
        return false;
    if (u32At(file, binAt + 4) == glbBinChunk) {
        out.binary = file.data() + binAt + 8;
        out.binarySize = binLength;
    }
    return true;
}

// The binary file of a ".gltf": its "uri" resolved against the document's folder. Embedded data
// ("data:" URIs) and other schemes are not read.
bool binaryPath(const char* documentPath, const std::string& uri, std::string& out) {
    if (uri.empty() || uri.find(':') != std::string::npos)
        return false;
    const char* slash = std::strrchr(documentPath, '/');
    out.assign(documentPath, slash ? slash + 1 - documentPath : 0);
    out += uri;
    return true;
}

} // namespace

bool MeshBuilder::fillMesh(const gltf_asset* asset, const gltf_mesh* mesh, const char* binary, size_t binaryLength,
                           const Transform* transform) {
    if (!asset || !mesh || mesh->primitives.empty())
        return fail("no mesh to import");
    if (!Mesh::isValidLayout(layout))
        return fail("the builder's layout is not valid");
    const gltf_primitive& p = mesh->primitives[0];
    if (p.indices < 0 || p.position < 0)
        return fail("the primitive has no indices or no positions");
    auto source = [&](int32_t accessor) {
        return Source{accessor >= 0 ? &asset->accessors[accessor] : nullptr, binary, binaryLength};
    };
    const Transform identity{{0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}};

    // Filled aside and moved in at the end, so a failure leaves this builder as it was.
    MeshBuilder out;
    out.layout = layout;
    if (!readIndices(source(p.indices), out.indices))
        return fail("the indices lie outside the binary data or are not of an index type");
    if (!readPositions(source(p.position), out, transform ? *transform : identity))
        return fail("the positions lie outside the binary data");
    const size_t count = out.getVertexCount();
    for (uint32_t index : out.indices)
        if (index >= count)
            return fail("an index is beyond the vertices");
    const bool read = readNormals(source(p.normal), out, count) && readTexCoords(source(p.texcoord0), out, count) &&
                      readColors(source(p.color0), out, count) && readJoints(source(p.joints0), out, count) &&
                      readWeights(source(p.weights0), out, count);
    if (!read)
        return fail("an attribute lies outside the binary data or has fewer elements than positions");
    vertices = std::move(out.vertices);
    indices = std::move(out.indices);
    return true;
}

bool MeshBuilder::loadGLTF(const char* path) {
    std::string text, uri, binPath, binary;
    gltf_asset asset;
    if (!gltf_readFile(path, text))
        return fail("cannot read the document");
    if (!parsegltfJSON(text.c_str(), &uri, nullptr, &asset))
        return false;
    if (!binaryPath(path, uri, binPath))
        return fail("the document names no external binary buffer");
    if (!gltf_readFile(binPath.c_str(), binary))
        return fail("cannot read the binary buffer");
    Transform placement{{0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    const gltf_mesh* mesh = findFirstNodeWithMesh(&asset, &placement, nullptr);
    if (!mesh)
        return fail("no node has a mesh");
    return fillMesh(&asset, mesh, binary.data(), binary.size(), &placement);
}

bool MeshBuilder::loadGLB(const char* path, Skeleton* skeleton, SkeletalAnimation* animation,
                          std::vector<std::vector<Transform>>* keys, float* frameRate) {
    std::string file;
    GlbChunks chunks;
    gltf_asset asset;
    if (!gltf_readFile(path, file))
        return fail("cannot read the file");
    if (!splitGlb(file, chunks))
        return fail("not a GLB file, or its chunk lengths exceed the file");
    if (!parsegltfJSON(chunks.json.c_str(), nullptr, nullptr, &asset))
        return false;
    Transform placement{{0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    const gltf_node* meshNode = nullptr;
    const gltf_mesh* mesh = findFirstNodeWithMesh(&asset, &placement, &meshNode);
    if (!mesh)
        return fail("no node has a mesh");

    MeshBuilder filled;
    filled.layout = layout;
    if (!filled.fillMesh(&asset, mesh, chunks.binary, chunks.binarySize, &placement))
        return false;

    if (skeleton && !asset.skins.empty()) {
        // Imported into copies (the key arrays and rest pose keep what the caller had where the file
        // writes nothing) and handed over only when the whole skeleton has been read.
        gltf_skeletonImport import;
        if (animation)
            import.animation = *animation;
        if (keys)
            import.keys = *keys;
        if (frameRate)
            import.frameRate = *frameRate;
        if (!gltf_importSkeleton(asset, meshNode, chunks.binary, chunks.binarySize, import))
            return false;
        *skeleton = std::move(import.skeleton);
        if (animation)
            *animation = std::move(import.animation);
        if (keys)
            *keys = std::move(import.keys);
        if (frameRate)
            *frameRate = import.frameRate;
    }
    vertices = std::move(filled.vertices);
    indices = std::move(filled.indices);
    return true;
}
