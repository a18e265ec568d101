// Exports of a mesh to other programs' formats: a single-frame MD2 model and binary glTF. Apart from
// the editing and the engine's own file forms in MeshBuilder.cpp, since only tools and tests use them.
#include "engine/assets/MeshBuilder.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// Both formats are little-endian and written from memory as they stand.
static_assert(std::endian::native == std::endian::little);

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

template <typename T> void writeValue(FILE* file, const T& value) { std::fwrite(&value, sizeof value, 1, file); }

// Bounding box of the positions; the mesh is not empty.
void bounds(const MeshBuilder& mesh, vec3f& low, vec3f& high) {
    const int size = Mesh::vertexLayoutSizes[mesh.layout];
    const float* p = mesh.vertices.data() + Mesh::positionPositionInLayout[mesh.layout];
    low = high = {p[0], p[1], p[2]};
    for (unsigned v = 1; v < mesh.getVertexCount(); ++v) {
        const float* q = p + size_t(v) * size;
        low = {std::min(low.x, q[0]), std::min(low.y, q[1]), std::min(low.z, q[2])};
        high = {std::max(high.x, q[0]), std::max(high.y, q[1]), std::max(high.z, q[2])};
    }
}

} // namespace

bool MeshBuilder::saveToMD2(const char* path) const {
    // Limits of the format's readers: 2048 vertices and 4096 triangles per model.
    constexpr unsigned maxVertices = 2048, maxTriangles = 4096;
    // Texture coordinates are stored in pixels of a nominal skin of this size.
    constexpr int skinSize = 256;
    const unsigned vertexCount = getVertexCount();
    const unsigned triangleCount = static_cast<unsigned>(indices.size() / 3);
    if (vertexCount == 0 || triangleCount == 0 || vertexCount > maxVertices || triangleCount > maxTriangles ||
        !indicesWithinVertices())
        return false;
    File file(path ? std::fopen(path, "wb") : nullptr);
    if (!file)
        return false;

    const int frameSize = 40 + 4 * vertexCount; // scale, translate, name, then 4 bytes per vertex
    const int headerSize = 17 * 4;
    const int stOffset = headerSize, triangleOffset = stOffset + 4 * vertexCount;
    const int frameOffset = triangleOffset + 12 * triangleCount;
    const int glCommandOffset = frameOffset + frameSize;
    const int endOffset = glCommandOffset + 4; // one 0: an empty command list
    const int32_t header[17] = {0x32504449 /* "IDP2" */,
                                8,
                                skinSize,
                                skinSize,
                                frameSize,
                                0,
                                int32_t(vertexCount),
                                int32_t(vertexCount),
                                int32_t(triangleCount),
                                1,
                                1,
                                headerSize,
                                stOffset,
                                triangleOffset,
                                frameOffset,
                                glCommandOffset,
                                endOffset};
    std::fwrite(header, 4, 17, file.get());

    // One texture coordinate per vertex, v flipped: the format counts rows from the top of the skin.
    const int uvAt = Mesh::uvPositionInLayout[layout];
    const int size = Mesh::vertexLayoutSizes[layout];
    for (unsigned v = 0; v < vertexCount; ++v) {
        const float* uv = uvAt >= 0 ? vertices.data() + size_t(v) * size + uvAt : nullptr;
        const int16_t st[2] = {int16_t(uv ? std::lround(uv[0] * skinSize) : 0),
                               int16_t(uv ? std::lround((1.0f - uv[1]) * skinSize) : 0)};
        writeValue(file.get(), st);
    }
    for (unsigned t = 0; t < triangleCount; ++t) {
        const uint16_t corners[3] = {uint16_t(indices[3 * t]), uint16_t(indices[3 * t + 1]),
                                     uint16_t(indices[3 * t + 2])};
        writeValue(file.get(), corners); // vertex indices
        writeValue(file.get(), corners); // texture coordinate indices: one per vertex
    }

    // The frame packs each coordinate into a byte within the bounding box: value = byte * scale + translate.
    vec3f low, high;
    bounds(*this, low, high);
    const float scale[3] = {(high.x - low.x) / 255.0f, (high.y - low.y) / 255.0f, (high.z - low.z) / 255.0f};
    const float translate[3] = {low.x, low.y, low.z};
    char name[16] = "frame0";
    writeValue(file.get(), scale);
    writeValue(file.get(), translate);
    writeValue(file.get(), name);
    const int at = Mesh::positionPositionInLayout[layout];
    for (unsigned v = 0; v < vertexCount; ++v) {
        const float* p = vertices.data() + size_t(v) * size + at;
        uint8_t packed[4] = {0, 0, 0, 0}; // the fourth byte, an index into the format's normal table, stays 0
        for (int axis = 0; axis < 3; ++axis)
            if (scale[axis] > 0.0f)
                packed[axis] = uint8_t(std::clamp(std::lround((p[axis] - translate[axis]) / scale[axis]), 0l, 255l));
        writeValue(file.get(), packed);
    }
    writeValue(file.get(), int32_t(0));
    return !std::ferror(file.get());
}

namespace {

// glTF constants: component types, buffer view targets.
constexpr int glFloat = 5126, glUnsignedInt = 5125, glArrayBuffer = 34962, glElementArrayBuffer = 34963;

struct GlbAttribute {
    const char* name;
    const char* type; // "VEC2" or "VEC3"
    int firstSlot;
    int components;
    bool flipV;
};

void appendBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeVec3(JsonWriter& json, const char* key, vec3f v) {
    json.Key(key);
    json.StartArray();
    json.Double(v.x);
    json.Double(v.y);
    json.Double(v.z);
    json.EndArray();
}

// One buffer view and one accessor per attribute, then the index view and accessor; POSITION
// (always first) carries the bounds glTF requires of it.
void writeViewsAndAccessors(JsonWriter& json, const std::vector<const GlbAttribute*>& attributes,
                            const std::vector<size_t>& offsets, unsigned vertexCount, size_t indexOffset,
                            size_t indexCount, vec3f low, vec3f high) {
    const size_t views = attributes.size() + 1;
    json.Key("bufferViews");
    json.StartArray();
    for (size_t i = 0; i < views; ++i) {
        const bool isIndex = i == attributes.size();
        json.StartObject();
        json.Key("buffer");
        json.Uint(0);
        json.Key("byteOffset");
        json.Uint64(isIndex ? indexOffset : offsets[i]);
        json.Key("byteLength");
        json.Uint64(isIndex ? 4 * indexCount : size_t(4) * attributes[i]->components * vertexCount);
        json.Key("target");
        json.Uint(isIndex ? glElementArrayBuffer : glArrayBuffer);
        json.EndObject();
    }
    json.EndArray();
    json.Key("accessors");
    json.StartArray();
    for (size_t i = 0; i < views; ++i) {
        const bool isIndex = i == attributes.size();
        json.StartObject();
        json.Key("bufferView");
        json.Uint(unsigned(i));
        json.Key("componentType");
        json.Uint(isIndex ? glUnsignedInt : glFloat);
        json.Key("count");
        json.Uint64(isIndex ? indexCount : vertexCount);
        json.Key("type");
        json.String(isIndex ? "SCALAR" : attributes[i]->type);
        if (i == 0) {
            writeVec3(json, "min", low);
            writeVec3(json, "max", high);
        }
        json.EndObject();
    }
    json.EndArray();
}

// The document: one scene, one node, one mesh with one triangle primitive, one buffer (the BIN chunk).
std::string glbJson(const std::vector<const GlbAttribute*>& attributes, const std::vector<size_t>& offsets,
                    unsigned vertexCount, size_t indexOffset, size_t indexCount, size_t binSize, vec3f low,
                    vec3f high) {
    rapidjson::StringBuffer text;
    JsonWriter json(text);
    json.StartObject();
    json.Key("asset");
    json.StartObject();
    json.Key("version");
    json.String("2.0");
    json.Key("generator");
    json.String("Cendrak MeshBuilder");
    json.EndObject();
    json.Key("scene");
    json.Uint(0);
    json.Key("scenes");
    json.StartArray();
    json.StartObject();
    json.Key("nodes");
    json.StartArray();
    json.Uint(0);
    json.EndArray();
    json.EndObject();
    json.EndArray();
    json.Key("nodes");
    json.StartArray();
    json.StartObject();
    json.Key("mesh");
    json.Uint(0);
    json.EndObject();
    json.EndArray();
    json.Key("meshes");
    json.StartArray();
    json.StartObject();
    json.Key("primitives");
    json.StartArray();
    json.StartObject();
    json.Key("attributes");
    json.StartObject();
    for (size_t i = 0; i < attributes.size(); ++i) {
        json.Key(attributes[i]->name);
        json.Uint(unsigned(i));
    }
    json.EndObject();
    json.Key("indices");
    json.Uint(unsigned(attributes.size()));
    json.Key("mode");
    json.Uint(4); // triangles
    json.EndObject();
    json.EndArray();
    json.EndObject();
    json.EndArray();
    json.Key("buffers");
    json.StartArray();
    json.StartObject();
    json.Key("byteLength");
    json.Uint64(binSize);
    json.EndObject();
    json.EndArray();
    writeViewsAndAccessors(json, attributes, offsets, vertexCount, indexOffset, indexCount, low, high);
    json.EndObject();
    return std::string(text.GetString(), text.GetSize());
}

} // namespace

bool MeshBuilder::saveToGLB(const char* path) const {
    const unsigned vertexCount = getVertexCount();
    if (vertexCount == 0 || indices.size() < 3 || !indicesWithinVertices())
        return false;
    const int size = Mesh::vertexLayoutSizes[layout];
    const GlbAttribute candidates[] = {
        {"POSITION", "VEC3", Mesh::positionPositionInLayout[layout], 3, false},
        {"NORMAL", "VEC3", Mesh::normalPositionInLayout[layout], 3, false},
        {"TEXCOORD_0", "VEC2", Mesh::uvPositionInLayout[layout], 2, true},
        {"COLOR_0", "VEC3", Mesh::colorPositionInLayout[layout], 3, false},
    };

    // Binary chunk: each attribute tightly packed in its own view, then the indices.
    std::vector<uint8_t> bin;
    std::vector<const GlbAttribute*> written;
    std::vector<size_t> offsets;
    for (const GlbAttribute& a : candidates) {
        if (a.firstSlot < 0)
            continue;
        written.push_back(&a);
        offsets.push_back(bin.size());
        for (unsigned v = 0; v < vertexCount; ++v) {
            float value[3];
            std::memcpy(value, vertices.data() + size_t(v) * size + a.firstSlot, 4 * a.components);
            if (a.flipV)
                value[1] = 1.0f - value[1]; // glTF puts the uv origin at the image's top left
            appendBytes(bin, value, 4 * a.components);
        }
    }
    const size_t indexOffset = bin.size();
    const size_t indexCount = indices.size() / 3 * 3;
    appendBytes(bin, indices.data(), 4 * indexCount);

    vec3f low, high;
    bounds(*this, low, high);
    const std::string json = glbJson(written, offsets, vertexCount, indexOffset, indexCount, bin.size(), low, high);

    // Chunks are padded to 4 bytes: JSON with spaces, binary with zeros.
    std::string jsonChunk = json;
    jsonChunk.resize((jsonChunk.size() + 3) / 4 * 4, ' ');
    bin.resize((bin.size() + 3) / 4 * 4, 0);
    const uint32_t total = 12 + 8 + uint32_t(jsonChunk.size()) + 8 + uint32_t(bin.size());
    File file(path ? std::fopen(path, "wb") : nullptr);
    if (!file)
        return false;
    const uint32_t header[5] = {0x46546C67 /* "glTF" */, 2, total, uint32_t(jsonChunk.size()), 0x4E4F534A /* "JSON" */};
    writeValue(file.get(), header);
    std::fwrite(jsonChunk.data(), 1, jsonChunk.size(), file.get());
    const uint32_t binHeader[2] = {uint32_t(bin.size()), 0x004E4942 /* "BIN" */};
    writeValue(file.get(), binHeader);
    if (!bin.empty())
        std::fwrite(bin.data(), 1, bin.size(), file.get());
    return !std::ferror(file.get());
}
