/*
 * Builds glTF test documents in memory and writes them to a scratch folder that belongs to the
 * process. addView appends raw bytes to the one shared buffer and records a view of them;
 * addAccessor then describes how such a view is read. Both return positions in their lists, which
 * is how glTF objects refer to one another, so entries must not be reordered or removed
 * afterwards. json joins those lists with the caller's own text, and glbBytes or writeGltf
 * packages the result with the buffer. The output is a snapshot: data added later needs another
 * write.
 */
#include "GltfFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace gltffixture {

namespace {

// The scratch folder lives as long as the test program and is removed with it.
struct ScratchFolder {
    // The process id keeps test programs running at the same time out of each other's folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("cendrak_gltf_" + std::to_string(getpid()));
    ScratchFolder() { std::filesystem::create_directories(dir); }
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the program.
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

} // namespace

std::string path(const std::string& name) {
    // A function-local static is built on the first call and destroyed at normal program exit, so
    // files stay readable across tests.
    static const ScratchFolder folder;
    return (folder.dir / name).string();
}

void write(const std::string& filePath, const std::string& bytes) {
    // A new file rather than a truncated one: ext4 flushes a file rewritten through truncation to
    // disk on close, which makes the thousands of rewrites below take minutes instead of a second.
    std::error_code ignored;
    std::filesystem::remove(filePath, ignored);
    std::ofstream out(filePath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write fixture " + filePath);
}

// A file that cannot be opened gives an empty string, not an error.
std::string read(const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Document::componentCount(const char* type) {
    const std::string t = type;
    if (t == "SCALAR")
        return 1;
    if (t == "VEC2")
        return 2;
    if (t == "VEC3")
        return 3;
    if (t == "VEC4" || t == "MAT2")
        return 4;
    if (t == "MAT3")
        return 9;
    if (t == "MAT4")
        return 16;
    // Unknown names count as one component, so add() never divides by zero.
    return 1;
}

int Document::addView(const std::string& elements, size_t elementSize, int stride) {
    // The padding goes in before the offset is taken and belongs to no view: after 9 bytes, three
    // zeros follow and the new view starts at 12.
    while (bin.size() % 4)
        bin += '\0';
    const size_t offset = bin.size();
    if (stride == 0) {
        bin += elements;
    } else {
        // Each element fills the start of a zeroed slot of stride bytes, the last one included, so
        // three elements at stride 4 take 12 bytes. The stride must be at least elementSize, or
        // the slot grows past it.
        for (size_t at = 0; at < elements.size(); at += elementSize) {
            std::string slot(stride, '\0');
            slot.replace(0, elementSize, elements, at, elementSize);
            bin += slot;
        }
    }
    std::string view = "{\"buffer\": 0, \"byteOffset\": " + std::to_string(offset) +
                       ", \"byteLength\": " + std::to_string(bin.size() - offset);
    if (stride)
        view += ", \"byteStride\": " + std::to_string(stride);
    views.push_back(view + "}");
    viewBytes.push_back({offset, bin.size() - offset, stride});
    return int(views.size()) - 1;
}

int Document::addAccessor(int view, int componentType, int count, const char* type, const std::string& extra) {
    accessors.push_back("{\"bufferView\": " + std::to_string(view) +
                        ", \"componentType\": " + std::to_string(componentType) +
                        ", \"count\": " + std::to_string(count) + ", \"type\": \"" + type + "\"" + extra + "}");
    return int(accessors.size()) - 1;
}

namespace {

std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out + "]";
}

// Least significant byte first, whatever the host's byte order: 2 becomes 02 00 00 00.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char(v >> (8 * i));
}

} // namespace

std::string Document::json(const std::string& rest, const char* uri) const {
    std::string buffer = "{\"byteLength\": " + std::to_string(bin.size());
    if (uri)
        buffer += std::string(", \"uri\": \"") + uri + "\"";
    buffer += "}";
    std::string out = "{\"asset\": {\"version\": \"2.0\"}, \"buffers\": [" + buffer + "]";
    // Empty lists are left out because glTF does not allow empty arrays here.
    if (!views.empty())
        out += ", \"bufferViews\": " + list(views);
    if (!accessors.empty())
        out += ", \"accessors\": " + list(accessors);
    if (!rest.empty())
        out += ", " + rest;
    return out + "}";
}

std::string glbBytes(const std::string& json, const std::string& bin) {
    // Chunks padded to 4 bytes: JSON with spaces, BIN with zeros.
    std::string text = json, data = bin;
    while (text.size() % 4)
        text += ' ';
    while (data.size() % 4)
        data += '\0';
    std::string out;
    put32(out, 0x46546C67);
    put32(out, 2);
    // A 12-byte file header, then an 8-byte header before each padded chunk: 5 bytes of JSON and 3
    // of binary give 12 + 8 + 8 + 8 + 4 = 40.
    put32(out, uint32_t(12 + 8 + text.size() + 8 + data.size()));
    put32(out, uint32_t(text.size()));
    put32(out, 0x4E4F534A);
    out += text;
    put32(out, uint32_t(data.size()));
    put32(out, 0x004E4942);
    return out + data;
}

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t n = bytes.size();
    std::string out;
    for (size_t i = 0; i < n; i += 3) {
        // The uint8_t cast stops bytes from 0x80 up from sign-extending over the rest of the
        // group. Missing bytes count as zero and their digits become '=': the single byte 0x4D
        // gives "TQ==".
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < n)
            group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < n)
            group |= uint8_t(bytes[i + 2]);
        out += digits[group >> 18 & 63];
        out += digits[group >> 12 & 63];
        out += i + 1 < n ? digits[group >> 6 & 63] : '=';
        out += i + 2 < n ? digits[group & 63] : '=';
    }
    return out;
}

std::string Document::glb(const std::string& rest) const { return glbBytes(json(rest), bin); }

std::string Document::writeGltf(const std::string& name, const std::string& rest) const {
    write(path(name + ".bin"), bin);
    const std::string file = path(name + ".gltf");
    // The uri is the bare file name, resolved relative to the .gltf, so the two files must stay in
    // the same folder.
    write(file, json(rest, (name + ".bin").c_str()));
    return file;
}

std::string Document::writeGlb(const std::string& name, const std::string& rest) const {
    const std::string file = path(name + ".glb");
    write(file, glb(rest));
    return file;
}

// Tests search this text for the exact node and index members in order to replace or erase them,
// so its spacing matters: a failed find makes their std::string::replace throw.
std::string singleMesh(const std::string& attributes, int indices) {
    return "\"nodes\": [{\"mesh\": 0}], \"meshes\": [{\"primitives\": [{\"attributes\": {" + attributes +
           "}, \"indices\": " + std::to_string(indices) + "}]}]";
}

} // namespace gltffixture
