#pragma once
// The screen as xwd writes it (X Window Dump, version 7), read without another program: a 24-bit
// TrueColor picture with 32 bits per pixel, as Xvfb's screens are. Anything else, or a file cut
// short, is refused with the reason.
#include "tests/play/PlayHarness.h"

#include <string>

// Fills `screen` (rows from the bottom) and returns ""; else returns what is wrong and leaves it empty.
std::string decodeXwd(const std::string& bytes, Screen& screen);
