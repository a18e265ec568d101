/*
 * Appends each mesh to shared vertex and index lists, shifting its indices by the vertices already
 * there so that one draw covers them all.
 */
#include "engine/batching/SpriteBatch.h"

#include <algorithm>
#include <cstddef>

void SpriteBatch::add(const float* meshVertices, unsigned vertexCount, const uint32_t* meshIndices, unsigned indexCount,
                      const float* modelView, const Style& style) {
    // Taken before the vertices are appended: with 8 present, a triangle 0, 1, 2 is stored as 8,
    // 9, 10.
    const uint32_t base = (uint32_t)vertices.size();
    for (unsigned i = 0; i < vertexCount; i++) {
        const float* in = meshVertices + (std::size_t)i * meshFloatsPerVertex;
        Vertex& out = vertices.emplace_back();
        std::copy(in, in + 3, out.position);
        std::copy(modelView, modelView + 16, out.modelView);
        out.texCoord[0] = in[3] * style.uScale;
        out.texCoord[1] = in[4];
        out.texCoord[2] = style.layer;
        for (int c = 0; c < 3; c++)
            out.colour[c] = style.meshColour ? in[5 + c] : style.colour[c];
        out.colour[3] = style.colour[3];
    }
    // One or two indices left over after the last whole triangle are ignored.
    for (unsigned t = 0; t + 3 <= indexCount; t += 3) {
        const uint32_t* triangle = meshIndices + t;
        if (triangle[0] >= vertexCount || triangle[1] >= vertexCount || triangle[2] >= vertexCount)
            continue;
        for (int k = 0; k < 3; k++)
            indices.push_back(base + triangle[k]);
    }
}

// Leaves the key as it is; the vectors keep their capacity for the next run.
void SpriteBatch::clear() {
    vertices.clear();
    indices.clear();
}
