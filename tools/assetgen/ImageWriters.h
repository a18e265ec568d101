#pragma once
// Image files the game reads: RGBA PNG through libpng's simplified writer (no time stamp or other
// varying chunk, so the bytes depend on the pixels only), and uncompressed 24-bit BMP written by hand.
#include <string>
#include <vector>

class Canvas;

// Straight RGBA, rows top-down.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);
bool writePng(const std::string& path, const Canvas& canvas);
// 24-bit BMP with a 40-byte information header; alpha is dropped.
bool writeBmp24(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);
