#pragma once
// Fixture image files that the texture tests write themselves: PNG through libpng's simplified
// writer, uncompressed 24-bit BMP by hand.
#include <png.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// rows top-down, channels 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA), 8 bits each.
inline bool writePNG(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& rows) {
    const png_uint_32 formats[5] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = formats[channels];
    return png_image_write_to_file(&image, path.c_str(), 0, rows.data(), 0, nullptr) != 0;
}

// pixels as (b, g, r) triples, rows bottom-up as BMP stores them; rows padded to 4 bytes here.
inline void writeBMP24(const std::string& path, int width, int height, const std::vector<uint8_t>& bgr) {
    int rowBytes = (width * 3 + 3) / 4 * 4;
    uint32_t imageSize = (uint32_t)(rowBytes * height);
    std::vector<uint8_t> file(54 + imageSize, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            file[at + i] = (uint8_t)(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, (uint32_t)file.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)width);
    put32(22, (uint32_t)height);
    file[26] = 1;  // planes
    file[28] = 24; // bits per pixel
    put32(34, imageSize);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width * 3; x++)
            file[54 + y * rowBytes + x] = bgr[(y * width) * 3 + x];
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), (std::streamsize)file.size());
}
