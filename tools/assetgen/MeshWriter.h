#pragma once
// The engine's binary .mesh file: layout (16 bits), vertex count and index count (32 bits each), the
// vertex slots as floats, then the 32-bit indices; little-endian, no header magic.
#include <cstdint>
#include <string>
#include <vector>

struct MeshData {
    uint16_t layout = 0;          // vertex layout number; 0 is position, uv, colour, normal
    unsigned slotsPerVertex = 11; // floats per vertex of that layout
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
};

// The sprite quad: the unit square 0..1 in x and y at z = 0, uv over the whole texture, white,
// two counter-clockwise triangles, in layout 0.
MeshData unitQuad();
bool writeMesh(const std::string& path, const MeshData& mesh);
