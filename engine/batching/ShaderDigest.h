#pragma once
// A digest of shader source text that changes only when the program may: comments count as white
// space, and a run of white space counts as one space, or as one line end when it holds one (the
// preprocessor reads lines). A sprite-run table records the digest of each sprite program it was
// made for; an edit to a comment or to the indentation keeps the digest, any other edit changes it.
// 64-bit FNV-1a over the normalised text: a check against accidents, not against forgery.
#include <cstdint>
#include <string>
#include <string_view>

// The source with comments and white space normalised as above, and none at either end.
std::string shaderTokens(std::string_view source);
uint64_t shaderDigest(std::string_view source);
// An OpenGL program's: both stages, so that a line moved from one to the other counts.
uint64_t programDigest(std::string_view vertex, std::string_view fragment);
// 16 lower-case hex digits; false from parseDigest for anything else.
std::string digestText(uint64_t digest);
bool parseDigest(std::string_view text, uint64_t& digest);
