#pragma once
// glTF documents built in memory by the tests: the binary buffer is assembled value by value, the
// buffer views and accessors are written for it, and the test adds the rest of the document (nodes,
// meshes, skins, animations) as JSON text. Written out as ".gltf" + ".bin" or as one ".glb".
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace gltffixture {

// Full path of name inside this test run's scratch folder (created on first use).
std::string path(const std::string& name);
void write(const std::string& filePath, const std::string& bytes);
std::string read(const std::string& filePath);

// glTF component types.
constexpr int BYTE = 5120, UBYTE = 5121, SHORT = 5122, USHORT = 5123, UINT = 5125, FLOAT = 5126;

struct Document {
    // Where a buffer view lies in bin.
    struct ViewBytes {
        size_t offset, length;
        int stride; // 0 when tightly packed
    };

    std::string bin;                    // buffer 0
    std::vector<std::string> views;     // JSON objects of "bufferViews"
    std::vector<ViewBytes> viewBytes;   // one per view
    std::vector<std::string> accessors; // JSON objects of "accessors"

    // Appends the elements (each `elementSize` bytes, laid `stride` bytes apart when stride is not 0)
    // as a new buffer view starting on a 4-byte boundary; returns its index.
    int addView(const std::string& elements, size_t elementSize, int stride = 0);
    // Adds an accessor; `extra` is appended inside its JSON object (e.g. ", \"min\": [0]").
    int addAccessor(int view, int componentType, int count, const char* type, const std::string& extra = "");

    // Values of type T grouped by the components of `type`, as a view and an accessor of their own;
    // count, when not -1, is the accessor's count instead of the number of groups (padding values).
    template <typename T>
    int add(std::initializer_list<T> values, int componentType, const char* type, int stride = 0, int count = -1) {
        return add(std::vector<T>(values), componentType, type, stride, count);
    }
    template <typename T>
    int add(const std::vector<T>& values, int componentType, const char* type, int stride = 0, int count = -1) {
        const int components = componentCount(type);
        std::string bytes(values.size() * sizeof(T), '\0');
        std::memcpy(bytes.data(), values.data(), bytes.size());
        const int view = addView(bytes, components * sizeof(T), stride);
        return addAccessor(view, componentType, count >= 0 ? count : int(values.size()) / components, type);
    }

    // The whole document: asset, one buffer (with uri when not null), views, accessors, then rest
    // (top-level members without the braces, e.g. "\"nodes\": [...], \"meshes\": [...]").
    std::string json(const std::string& rest, const char* uri = nullptr) const;
    // A GLB file of json(rest) and the buffer.
    std::string glb(const std::string& rest) const;
    // Writes name.gltf and name.bin into the scratch folder; returns the path of the .gltf.
    std::string writeGltf(const std::string& name, const std::string& rest) const;
    // Writes name.glb; returns its path.
    std::string writeGlb(const std::string& name, const std::string& rest) const;

    static int componentCount(const char* type);
};

// bytes in base64 with '=' padding, as exporters embed buffers in data: URIs.
std::string base64(const std::string& bytes);

// GLB bytes of an arbitrary JSON text and binary chunk, lengths as they truly are.
std::string glbBytes(const std::string& json, const std::string& bin);

// One node with mesh 0 and a mesh whose primitive has the given attributes (JSON members, e.g.
// "\"POSITION\": 0") and index accessor.
std::string singleMesh(const std::string& attributes, int indices);

} // namespace gltffixture
