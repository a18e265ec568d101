#pragma once
// Vertex layouts shared by CPU meshes, shaders and renderers.
// A vertex is a run of 32-bit slots: floats, except joint indices, which are 32-bit integers stored in
// float-sized slots. Position, colour and normal take 3 slots, uv 2, joints and weights 4 each.
// Code consults the tables below (indexed by layout) rather than switching on the enumerators.

namespace Mesh {

enum VertexInputDesc : int {
    PositionUvColorNormal = 0,     // position 0, uv 3, colour 5, normal 8
    PositionUvNormal = 1,          // position 0, uv 3, normal 5
    PositionUv = 2,                // position 0, uv 3
    PositionOnly = 3,              // position 0
    PositionUvColorNormalSkin = 4, // position 0, uv 3, colour 5, normal 8, joints 11, weights 15
    PositionUvNormalSkin = 5,      // position 0, uv 3, normal 5, joints 8, weights 12
};

inline constexpr int layoutCount = 6;

// First slot of each field within a vertex; -1 where the layout lacks the field.
inline constexpr int positionPositionInLayout[layoutCount] = {0, 0, 0, 0, 0, 0};
inline constexpr int uvPositionInLayout[layoutCount] = {3, 3, 3, -1, 3, 3};
inline constexpr int colorPositionInLayout[layoutCount] = {5, -1, -1, -1, 5, -1};
inline constexpr int normalPositionInLayout[layoutCount] = {8, 5, -1, -1, 8, 5};
inline constexpr int jointPositionInLayout[layoutCount] = {-1, -1, -1, -1, 11, 8};
inline constexpr int weightPositionInLayout[layoutCount] = {-1, -1, -1, -1, 15, 12};
// Slots (32-bit values) per vertex, and number of fields per vertex.
inline constexpr int vertexLayoutSizes[layoutCount] = {11, 8, 5, 3, 19, 16};
inline constexpr int vertexLayoutFieldCount[layoutCount] = {4, 3, 2, 1, 6, 5};

// True for the six values above; files and callers may hand us anything.
inline constexpr bool isValidLayout(long long value) { return value >= 0 && value < layoutCount; }

} // namespace Mesh
