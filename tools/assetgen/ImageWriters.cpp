/*
 * Encodes RGBA pixels completely in memory, as PNG through libpng or as BMP through ByteWriter,
 * and hands the bytes to writeFile. Nothing touches the disk if PNG encoding fails. The pixel
 * vector must hold width * height * 4 bytes, since its size is not checked here.
 */
#include "tools/assetgen/ImageWriters.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/FileWriter.h"

#include <png.h>

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call does the writing.
    // The row stride of 0 means tightly packed rows.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return false;
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        return false;
    bytes.resize(size);
    return writeFile(path, bytes);
}

bool writePng(const std::string& path, const Canvas& canvas) {
    return writePng(path, canvas.width, canvas.height, canvas.toRgba8());
}

bool writeBmp24(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
    // A width of 5 needs 15 bytes, and (15 + 3) / 4 * 4 = 16, so each row gets one padding byte.
    size_t stride = (size_t(width) * 3 + 3) / 4 * 4; // rows padded to 4 bytes
    size_t imageSize = stride * height;
    ByteWriter out;
    out.bytes("BM", 2);
    // The file header takes 14 bytes and the information header 40, hence 54 before the pixels.
    out.u32(uint32_t(54 + imageSize));
    out.u16(0);
    out.u16(0);
    out.u32(54); // pixel data offset: both headers
    out.u32(40);
    out.u32(uint32_t(width));
    out.u32(uint32_t(height));
    out.u16(1);  // planes
    out.u16(24); // bits per pixel
    out.u32(0);  // uncompressed
    out.u32(uint32_t(imageSize));
    out.u32(2835); // 72 dpi, in pixels per metre
    out.u32(2835);
    out.u32(0);
    out.u32(0);
    for (int row = height - 1; row >= 0; --row) { // bottom-up
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgba[(size_t(row) * width + x) * 4];
            // BMP stores blue, green, red, the reverse of the source order.
            out.u8(p[2]);
            out.u8(p[1]);
            out.u8(p[0]);
        }
        for (size_t pad = size_t(width) * 3; pad < stride; ++pad)
            out.u8(0);
    }
    return writeFile(path, out.data);
}
