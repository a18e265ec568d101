#pragma once
// Little-endian byte assembly and whole-file writes, shared by the file writers of the generator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ByteWriter {
    std::vector<unsigned char> data;

    void u8(uint8_t v) { data.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void f32(float v);
    void bytes(const void* p, size_t n);
};

// Writes the bytes to path, replacing the file; false (with a message on standard error) on failure.
bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
bool writeTextFile(const std::string& path, const std::string& text);
