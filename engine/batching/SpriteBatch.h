#pragma once
// Runs of small sprite meshes gathered into one draw, for both renderers. Each mesh's vertices are
// appended with the sprite's model-view matrix, its texture layer and a colour per vertex (what the
// sprite shaders took from uniforms), so that a renderer draws the whole run in one call with one
// program, in the order the sprites were added. The batch shader computes projection x model-view x
// vertex as the sprite shaders do: the same rounding, so the same pixels at every sprite edge (a
// transform on the CPU moves rotated edges by a rounding step and flips pixels).
// Does not talk to any graphics API: the renderer decides what joins a run (key), when it ends and
// how it is drawn. Meshes have the PositionUvColorNormal layout (11 floats a vertex).
#include <cstdint>
#include <vector>

class SpriteBatch {
public:
    // What one run shares; a sprite with another key ends the run.
    struct Key {
        int32_t program = -1;      // renderer's choice: which batch program draws the run
        int32_t texture = -1;      // renderer's choice: texture (or texture array) the run samples
        float projection[16] = {}; // column-major, a uniform of the run
        int32_t levelZero = 0;     // renderer's choice: 1 when every sprite of the run magnifies its image
        bool operator==(const Key&) const = default;
    };
    struct Vertex {
        float position[3];   // the mesh's
        float modelView[16]; // the sprite's, column-major
        float texCoord[3];   // u, v, texture layer
        float colour[4];     // multiplies the texel (or is the colour where nothing is sampled)
    };
    // How a mesh's vertices become batch vertices.
    struct Style {
        float layer = 0;                // texture layer
        float uScale = 1;               // u multiplied by this (a narrow image in a wider layer)
        bool meshColour = true;         // colour rgb from the mesh's vertex colour, else colour's rgb
        float colour[4] = {1, 1, 1, 1}; // alpha always from here
    };
    static constexpr unsigned meshFloatsPerVertex = 11; // position 3, uv 2, colour 3, normal 3

    Key key;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices; // into vertices, triangles

    bool empty() const { return indices.empty(); }
    // Appends a mesh placed by modelView (column-major). Indices at or beyond vertexCount are
    // dropped with their triangle, as a bad index must not reach another sprite.
    void add(const float* meshVertices, unsigned vertexCount, const uint32_t* meshIndices, unsigned indexCount,
             const float* modelView, const Style& style);
    void clear();
};
