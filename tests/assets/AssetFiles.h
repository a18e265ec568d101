#pragma once
// Fixture files for the asset tests: written by the tests themselves into a per-process folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetfiles {

using Bytes = std::vector<uint8_t>;

// Full path of name inside this test run's scratch folder (created on first use).
std::string path(const std::string& name);
void write(const std::string& filePath, const Bytes& bytes);
Bytes read(const std::string& filePath);

// Little-endian appenders for building binary files by hand.
void put16(Bytes& out, uint16_t v);
void put32(Bytes& out, uint32_t v);
void putFloat(Bytes& out, float v);

// PNG written with libpng: rows given top row first, as a picture is read; colorType is a
// PNG_COLOR_TYPE_* value. Returns the file's bytes.
Bytes pngBytes(uint32_t width, uint32_t height, int colorType, int bitDepth, const Bytes& topDownRows,
               bool interlaced = false);

// 24-bit BMP: 54-byte header then the given pixel bytes; imageSizeField as stored in the header.
Bytes bmpBytes(int32_t width, int32_t height, const Bytes& pixelBytes, uint32_t imageSizeField);

} // namespace assetfiles
