#pragma once
// Checked access to the elements of a glTF accessor in the buffers that a document comes with, and
// whole-file reads and embedded-data decoding for the readers.
#include "engine/assets/gltf.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// The bytes of one buffer of a document (the BIN chunk of a ".glb", a file beside the document, or
// data embedded in its uri), held by the importer.
struct gltf_bufferBytes {
    const char* data = nullptr;
    size_t size = 0;
};
using gltf_buffers = std::vector<gltf_bufferBytes>; // one per buffer of the document, in its order

// The whole file into out; false when it cannot be opened or read.
bool gltf_readFile(const char* path, std::string& out);

// Base64 text into out the way browsers decode data: URIs: ASCII white space is ignored, and so are
// one or two '=' ending a text whose length is a multiple of 4. False, with out untouched, for any
// other character outside A-Z a-z 0-9 + / or a length that leaves a lone final character.
bool gltf_decodeBase64(const char* text, size_t length, std::string& out);

// True when the first `count` elements of accessor a, each read as `width` bytes from its start,
// lie inside a's buffer view, and the view inside the bytes of its buffer. False for an accessor
// without data, on a buffer outside `buffers`, with fewer than count elements, or with a stride
// shorter than width (such elements overlap: not something glTF allows).
bool gltf_accessorFits(const gltf_accessor& a, size_t count, size_t width, const gltf_buffers& buffers);

// Element i of a, once gltf_accessorFits has accepted at least i + 1 elements.
inline const char* gltf_element(const gltf_accessor& a, size_t i, const gltf_buffers& buffers) {
    return buffers[a.bufferViewBuffer].data + a.bufferViewByteOffset + a.byteOffset + i * size_t(a.byteStride);
}

// Component c of type T at p (unaligned reads are fine).
template <typename T> T gltf_component(const char* p, size_t c) {
    T value;
    std::memcpy(&value, p + c * sizeof(T), sizeof(T));
    return value;
}

// True when the first `components` values of each of the first `count` elements of a, read as floats
// (gltf_accessorFits has accepted them), are finite: an infinity or NaN would spread through every
// placement and computation made with it.
bool gltf_floatsFinite(const gltf_accessor& a, size_t count, int components, const gltf_buffers& buffers);
