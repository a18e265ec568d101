#include "engine/assets/gltfBinary.h"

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
    if (std::ferror(file.get()))
        return false;
    out = std::move(data);
    return true;
}

bool gltf_accessorFits(const gltf_accessor& a, size_t count, size_t width, size_t binarySize) {
    if (a.noData || a.bufferViewBuffer != 0 || count > size_t(a.count))
        return false;
    if (count == 0)
        return true;
    // Every field is a non-negative 32-bit value, so these sums stay far below 2^64.
    const unsigned long long stride = a.byteStride;
    if (count > 1 && stride < width)
        return false;
    const unsigned long long end = a.byteOffset + (count - 1) * stride + width;
    const unsigned long long viewEnd = 1ull * a.bufferViewByteOffset + a.bufferViewByteLength;
    return end <= size_t(a.bufferViewByteLength) && viewEnd <= binarySize;
}
