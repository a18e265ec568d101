#pragma once
// Checked access to the elements of a glTF accessor in the binary data that a document comes with,
// and whole-file reads for the readers. The binary data is the only buffer the importers handle
// (buffer 0: the ".bin" file of a ".gltf", the BIN chunk of a ".glb").
#include "engine/assets/gltf.h"

#include <cstddef>
#include <cstring>
#include <string>

// The whole file into out; false when it cannot be opened or read.
bool gltf_readFile(const char* path, std::string& out);

// True when the first `count` elements of accessor a, each read as `width` bytes from its start,
// lie inside a's buffer view, and the view inside the `binarySize` bytes of binary data. False for
// an accessor without data, on another buffer, with fewer than count elements, or with a stride
// shorter than width (such elements overlap: not something glTF allows).
bool gltf_accessorFits(const gltf_accessor& a, size_t count, size_t width, size_t binarySize);

// Element i of a, once gltf_accessorFits has accepted at least i + 1 elements.
inline const char* gltf_element(const gltf_accessor& a, size_t i, const char* binary) {
    return binary + a.bufferViewByteOffset + a.byteOffset + i * size_t(a.byteStride);
}

// Component c of type T at p (unaligned reads are fine).
template <typename T> T gltf_component(const char* p, size_t c) {
    T value;
    std::memcpy(&value, p + c * sizeof(T), sizeof(T));
    return value;
}
