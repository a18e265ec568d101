// glTF 2.0 mesh import into MeshBuilder: the ".gltf" text form, its buffers in files beside it or
// embedded as base64 data: URIs, and the binary ".glb" form, whose skin and animation gltfSkeleton.cpp
// imports.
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

bool fail(const char* what) {
    std::fprintf(stderr, "GLTF: %s\n", what);
    return false;
}

constexpr const char* fewerOrOutside = "fewer elements than POSITION, or data outside its buffer";
constexpr const char* notFinite = "a value is infinite or NaN";

// One attribute being copied: its accessor (null when the primitive lacks it), where its data is, and
// its name for messages.
struct Source {
    const gltf_accessor* accessor;
    const gltf_buffers* buffers;
    const char* name;

    // Checks that `count` elements of `width` bytes can be read.
    bool fits(size_t count, size_t width) const { return gltf_accessorFits(*accessor, count, width, *buffers); }
    // Checks that the first `components` floats of `count` elements that fit are finite.
    bool finite(size_t count, int components) const {
        return gltf_floatsFinite(*accessor, count, components, *buffers);
    }
    const char* element(size_t i) const { return gltf_element(*accessor, i, *buffers); }
    gltf_type type() const { return accessor->componentType; }
    bool refuse(const char* why) const {
        std::fprintf(stderr, "GLTF: %s: %s\n", name, why);
        return false;
    }

    // Given, and of a type whose values read as numbers 0..1: float, or a normalised unsigned byte
    // or short (255 or 65535 is 1).
    bool holdsFractions() const {
        return accessor && (type() == gltf_float || type() == gltf_unsignedByte || type() == gltf_unsignedShort);
    }
    // Checks that `count` elements of `components` values of a holdsFractions accessor can be read,
    // and that floats among them are finite.
    bool fractionsReadable(size_t count, int components) const {
        if (!fits(count, size_t(components) * gltf_componentSize(type())))
            return refuse(fewerOrOutside);
        return type() != gltf_float || finite(count, components) || refuse(notFinite);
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
        return s.refuse("not of an index type");
    const size_t count = s.accessor->count;
    if (!s.fits(count, gltf_componentSize(type)))
        return s.refuse("data outside its buffer");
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
        return s.refuse("data outside its buffer");
    if (!s.finite(count, 3))
        return s.refuse(notFinite);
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
        if (!std::isfinite(out[0]) || !std::isfinite(out[1]) || !std::isfinite(out[2]))
            return s.refuse("the node's transform takes a position beyond the float range");
    }
    return true;
}

// v scaled to unit length; false, with v as it was, when it has no direction (zero or not finite).
bool normalise(vec3f& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        return false;
    // Divided by its largest component first, so that no square overflows or vanishes.
    const float largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (largest == 0.0f)
        return false;
    const vec3f u{v.x / largest, v.y / largest, v.z / largest};
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    v = {u.x / length, u.y / length, u.z / length};
    return true;
}

// True when the normal matrix of t is a positive multiple of the identity: no rotation, the same
// positive scale on every axis. Directions are then unchanged and the file's normals are kept bit for
// bit, as they always were.
bool keepsDirections(const Transform& t) {
    const bool turns = t.rotation.x != 0.0f || t.rotation.y != 0.0f || t.rotation.z != 0.0f;
    return !turns && t.scale.x > 0.0f && t.scale.x == t.scale.y && t.scale.y == t.scale.z;
}

// n through the normal matrix of the placement p -> R(S p) + t, the inverse transpose of R S, which
// is R S^-1, at unit length. A scale of zero on some axis (a node hidden by scaling it to nothing)
// has no inverse: as a viewer would still draw something, the normal then keeps the direction the
// rotation alone gives it. A zero normal stays zero.
vec3f placedNormal(const Transform& t, vec3f n) {
    const vec3f s = t.scale;
    if (s.x != 0.0f && s.y != 0.0f && s.z != 0.0f) {
        vec3f placed = t.rotation.applyRotation({n.x / s.x, n.y / s.y, n.z / s.z});
        if (normalise(placed))
            return placed;
    }
    vec3f turned = t.rotation.applyRotation(n);
    normalise(turned);
    return turned;
}

bool readNormals(const Source& s, MeshBuilder& m, size_t count, const Transform& t) {
    const int field = Mesh::normalPositionInLayout[m.layout];
    if (field < 0)
        return true;
    if (!s.accessor) {
        m.computeNormalsFromFaces();
        return true;
    }
    if (!s.fits(count, 12))
        return s.refuse(fewerOrOutside);
    if (!s.finite(count, 3))
        return s.refuse(notFinite);
    const bool keep = keepsDirections(t);
    for (size_t v = 0; v < count; ++v) {
        const char* p = s.element(v);
        vec3f n{gltf_component<float>(p, 0), gltf_component<float>(p, 1), gltf_component<float>(p, 2)};
        if (!keep)
            n = placedNormal(t, n);
        float* out = slots(m, field, v);
        out[0] = n.x;
        out[1] = n.y;
        out[2] = n.z;
    }
    return true;
}

// glTF counts v from the top of the image, the engine from the bottom: v becomes 1 - v.
bool readTexCoords(const Source& s, MeshBuilder& m, size_t count) {
    const int field = Mesh::uvPositionInLayout[m.layout];
    if (field < 0)
        return true;
    const bool readable = s.holdsFractions();
    if (readable && !s.fractionsReadable(count, 2))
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
    if (readable && !s.fractionsReadable(count, 3))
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
    if (readable && !s.fits(count, 4 * size_t(gltf_componentSize(s.type()))))
        return s.refuse(fewerOrOutside);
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
    if (readable && !s.fractionsReadable(count, 4))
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

// Buffer data embedded in a uri: base64 under either media type glTF gives buffers.
constexpr const char* embeddedPrefixes[] = {"data:application/octet-stream;base64,",
                                            "data:application/gltf-buffer;base64,"};

bool bufferProblem(size_t index, const char* what) {
    std::fprintf(stderr, "GLTF: buffer %zu %s; it is left empty\n", index, what);
    return false;
}

// The bytes buffer `index` names by its uri: embedded data, or a file resolved against the document's
// folder (other schemes are not read).
bool readBufferUri(const char* documentPath, const std::string& uri, size_t index, std::string& out) {
    for (const char* prefix : embeddedPrefixes) {
        const size_t length = std::strlen(prefix);
        if (uri.compare(0, length, prefix) == 0)
            return gltf_decodeBase64(uri.data() + length, uri.size() - length, out) ||
                   bufferProblem(index, "holds embedded data that is not valid base64");
    }
    if (uri.empty())
        return bufferProblem(index, "has no uri");
    if (uri.find(':') != std::string::npos)
        return bufferProblem(index, "has a uri that is neither base64 buffer data nor a relative file path");
    const char* slash = std::strrchr(documentPath, '/');
    std::string path(documentPath, slash ? slash + 1 - documentPath : 0);
    path += uri;
    return gltf_readFile(path.c_str(), out) || bufferProblem(index, "names a file that cannot be read");
}

// The bytes of every buffer of a document, held for the import. A buffer that cannot be read is
// left empty, as viewers leave a buffer they cannot fetch: only a document that reads from it fails.
struct BufferSet {
    std::vector<std::string> held; // read from files or decoded, one per buffer
    gltf_buffers buffers;

    // glb, when not null, is the document's container: its BIN chunk, when there is one, is buffer 0.
    BufferSet(const gltf_asset& asset, const char* documentPath, const GlbChunks* glb)
        : held(asset.buffers.size()), buffers(asset.buffers.size()) {
        for (size_t i = 0; i < buffers.size(); ++i) {
            if (i == 0 && glb && (glb->binary || asset.buffers[0].uri.empty()))
                buffers[0] = {glb->binary, glb->binarySize};
            else if (readBufferUri(documentPath, asset.buffers[i].uri, i, held[i]))
                buffers[i] = {held[i].data(), held[i].size()};
        }
    }
    BufferSet(const BufferSet&) = delete; // buffers points into held
    BufferSet& operator=(const BufferSet&) = delete;
};

} // namespace

bool MeshBuilder::fillMesh(const gltf_asset* asset, const gltf_mesh* mesh, const char* binary, size_t binaryLength,
                           const Transform* transform) {
    return fillMesh(asset, mesh, gltf_buffers{{binary, binaryLength}}, transform);
}

bool MeshBuilder::fillMesh(const gltf_asset* asset, const gltf_mesh* mesh, const gltf_buffers& buffers,
                           const Transform* transform) {
    if (!asset || !mesh || mesh->primitives.empty())
        return fail("no mesh to import");
    if (!Mesh::isValidLayout(layout))
        return fail("the builder's layout is not valid");
    const gltf_primitive& p = mesh->primitives[0];
    if (p.position < 0)
        return fail("the primitive has no positions");
    auto source = [&](int32_t accessor, const char* name) {
        return Source{accessor >= 0 ? &asset->accessors[accessor] : nullptr, &buffers, name};
    };
    const Transform identity{{0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    const Transform& placement = transform ? *transform : identity;

    // Filled aside and moved in at the end, so a failure leaves this builder as it was.
    MeshBuilder out;
    out.layout = layout;
    if (!readPositions(source(p.position, "POSITION"), out, placement))
        return false;
    const size_t count = out.getVertexCount();
    if (p.indices < 0) {
        // Without indices, the vertices in their order make the triangles.
        out.indices.resize(count);
        std::iota(out.indices.begin(), out.indices.end(), 0u);
    } else if (!readIndices(source(p.indices, "indices"), out.indices)) {
        return false;
    }
    for (uint32_t index : out.indices)
        if (index >= count)
            return fail("an index is beyond the vertices");
    const bool read = readNormals(source(p.normal, "NORMAL"), out, count, placement) &&
                      readTexCoords(source(p.texcoord0, "TEXCOORD_0"), out, count) &&
                      readColors(source(p.color0, "COLOR_0"), out, count) &&
                      readJoints(source(p.joints0, "JOINTS_0"), out, count) &&
                      readWeights(source(p.weights0, "WEIGHTS_0"), out, count);
    if (!read)
        return false;
    vertices = std::move(out.vertices);
    indices = std::move(out.indices);
    return true;
}

bool MeshBuilder::loadGLTF(const char* path) {
    std::string text;
    gltf_asset asset;
    if (!gltf_readFile(path, text))
        return fail("cannot read the document");
    if (!parsegltfJSON(text.c_str(), nullptr, nullptr, &asset))
        return false;
    Transform placement{{0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    const gltf_mesh* mesh = findFirstNodeWithMesh(&asset, &placement, nullptr);
    if (!mesh)
        return fail("no node has a mesh");
    const BufferSet data(asset, path, nullptr);
    return fillMesh(&asset, mesh, data.buffers, &placement);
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
    const BufferSet data(asset, path, &chunks);

    MeshBuilder filled;
    filled.layout = layout;
    if (!filled.fillMesh(&asset, mesh, data.buffers, &placement))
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
        if (!gltf_importSkeleton(asset, meshNode, data.buffers, import))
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
