#pragma once
// Reads Windows cursor files (.cur) into SDL colour cursors.
// A .cur file is an icon directory of type 2 whose entries carry the hot spot; each image is either
// a DIB (BITMAPINFOHEADER, colour rows then a 1-bit AND mask, both bottom-up, height doubled) or a
// whole PNG file, decoded with libpng. Only uncompressed DIBs of 1, 4, 8, 24 and 32 bits per pixel
// are read; the "invert the screen" pixels of monochrome cursors become transparent, as SDL cannot
// show them. Every size and offset is checked against the file: a malformed file gives null.
#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Cursor;

// A decoded cursor image: straight (not premultiplied) alpha, rows top-down.
struct CursorImage {
    int width = 0;                // in pixels
    int height = 0;               // in pixels
    int hotX = 0;                 // in pixels from the left edge
    int hotY = 0;                 // in pixels from the top edge
    std::vector<uint32_t> pixels; // 0xAARRGGBB, width × height
};

// Decodes the entry nearest to 32 × 32 pixels (the usual cursor size). False for a malformed file.
bool decodeCursorFile(const unsigned char* data, size_t size, CursorImage& image);

// Reads and decodes the file and creates the cursor; null when the file is missing or malformed or
// when SDL cannot create the cursor. The caller frees it with SDL_FreeCursor.
SDL_Cursor* loadCursorFile(const char* path);
