#pragma once
// Small value types and free functions on 4x4 and 3x3 float matrices.
// Matrices are plain float arrays in column-major order: row r, column c at index 4*c + r
// (3*c + r for 3x3); translation at 12, 13, 14. A x B applies B first.
#include <cstdint>

struct vec2i { int32_t x, y; };
struct vec2f { float x, y; };
struct vec3f { float x, y, z; };
struct vec3d { double x, y, z; };
struct vec4i { int32_t x, y, z, w; };
struct vec4f { float x, y, z, w; };
