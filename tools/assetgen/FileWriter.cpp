/*
 * Collects output in memory and then writes it in one go, so a file is opened only once its whole
 * content is known.
 */
#include "tools/assetgen/FileWriter.h"

#include <cstdio>
#include <cstring>

void ByteWriter::f32(float v) {
    // Copies the bit pattern unchanged; u32 then emits it low byte first.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

void ByteWriter::bytes(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    data.insert(data.end(), b, b + n);
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes before ok so the file is closed even after a short fwrite; it can also report
    // buffered data that failed to reach the disk.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "assetgen: short write to %s\n", path.c_str());
    return ok;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    return writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}
