/*
 * Turns files and base64 text into raw bytes and checks accessors against the buffers that hold
 * them. Both byte producers build their result in a local string and move it out only on success,
 * so a failure leaves the caller's string alone. gltf_accessorFits has to accept an accessor
 * before gltf_floatsFinite walks it.
 */
#include "engine/assets/gltfBinary.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

bool gltf_readFile(const char* path, std::string& out) {
    if (!path)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file)
        return false;
    // Read in blocks until the end rather than trusting a size: works for pipes, fails for folders.
    std::string data;
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0)
        data.append(block, got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(file.get()))
        return false;
    out = std::move(data);
    return true;
}

bool gltf_decodeBase64(const char* text, size_t length, std::string& out) {
    std::string digits;
    digits.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r')
            digits += c;
    }
    // "QQ==" loses its padding here, while "QQ=" keeps its '=' and is refused in the loop below.
    if (digits.size() % 4 == 0)
        for (int pad = 0; pad < 2 && !digits.empty() && digits.back() == '='; ++pad)
            digits.pop_back();
    if (digits.size() % 4 == 1)
        return false;
    std::string bytes;
    bytes.reserve(digits.size() / 4 * 3 + 2);
    uint32_t bits = 0;
    int held = 0; // bits waiting in `bits`
    for (char c : digits) {
        const int value = c >= 'A' && c <= 'Z'   ? c - 'A'
                          : c >= 'a' && c <= 'z' ? c - 'a' + 26
                          : c >= '0' && c <= '9' ? c - '0' + 52
                          : c == '+'             ? 62
                          : c == '/'             ? 63
                                                 : -1;
        if (value < 0)
            return false;
        bits = (bits << 6 | uint32_t(value)) & 0xFFFFFF;
        held += 6;
        // For "QQ", bits is 16 << 6 | 16 = 1040 with 12 held; shifting by 4 gives 65, 'A'.
        if (held >= 8) {
            held -= 8;
            bytes += char(bits >> held & 0xFF);
        }
    }
    // A final group of 2 or 3 digits leaves 4 or 2 bits over, dropped as browsers drop them.
    out = std::move(bytes);
    return true;
}

bool gltf_accessorFits(const gltf_accessor& a, size_t count, size_t width, const gltf_buffers& buffers) {
    if (a.noData || a.bufferViewBuffer < 0 || size_t(a.bufferViewBuffer) >= buffers.size() || count > size_t(a.count))
        return false;
    // Leaves before count - 1 below could wrap.
    if (count == 0)
        return true;
    // Every field is a non-negative 32-bit value, so these sums stay far below 2^64.
    const unsigned long long stride = a.byteStride;
    if (count > 1 && stride < width)
        return false;
    // The last element needs only width bytes, not a full stride: offset 4, count 3, stride 16 and
    // width 12 end at 48.
    const unsigned long long end = a.byteOffset + (count - 1) * stride + width;
    const unsigned long long viewEnd = 1ull * a.bufferViewByteOffset + a.bufferViewByteLength;
    return end <= size_t(a.bufferViewByteLength) && viewEnd <= buffers[a.bufferViewBuffer].size;
}

// Reads floats whatever the componentType, so the earlier fit check needs a width of at least 4 *
// components.
bool gltf_floatsFinite(const gltf_accessor& a, size_t count, int components, const gltf_buffers& buffers) {
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < components; ++c)
            if (!std::isfinite(gltf_component<float>(gltf_element(a, i, buffers), c)))
                return false;
    return true;
}
