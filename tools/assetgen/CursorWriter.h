#pragma once
// Windows cursor files (.cur) with one 32-bit DIB image: an icon directory of type 2 with the hot spot
// in the entry, a BITMAPINFOHEADER of doubled height, BGRA rows bottom-up with straight alpha, then
// the 1-bit AND mask (set where fully transparent) that older readers use.
#include <string>

class Canvas;

bool writeCursor(const std::string& path, const Canvas& image, int hotX, int hotY);
