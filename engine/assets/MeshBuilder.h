#pragma once
// The CPU-side mesh: interleaved vertex slots in one of the layouts of Mesh.h, 32-bit triangle indices
// (three per triangle, counter-clockwise front faces) and the layout. Everything that reaches the GPU is
// assembled here first.
//
// Files: the binary ".mesh" form is read and written here, and a mesh can be exported as a single-frame
// MD2 model or as binary glTF (MeshBuilderExport.cpp). Readers trust nothing in a file: a short, truncated or inconsistent file
// gives false and an empty mesh, never a read past the data.
//
// Field accessors index by the layout's tables; a field the layout lacks, or a vertex beyond the array,
// is ignored by the setters and gives null from the getters.
#include "engine/assets/Mesh.h"
#include "engine/math/matrixMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct gltf_asset;
struct gltf_bufferBytes;
struct gltf_mesh;
struct Skeleton;
struct SkeletalAnimation;

class MeshBuilder {
public:
    std::vector<float> vertices;   // vertexCount x vertexLayoutSizes[layout] slots
    std::vector<uint32_t> indices; // three per triangle
    Mesh::VertexInputDesc layout = Mesh::PositionUvColorNormal;

    // Engine-wide scratch mesh for loaders that only pass the data on.
    static MeshBuilder globalMeshBuilder;

    MeshBuilder() = default;
    explicit MeshBuilder(const char* path);

    // Chooses the reader by the first of ".json", ".mesh", ".gltf", ".glb" found anywhere in path,
    // in that order; false without touching the mesh when none is found or the reader fails to open it.
    bool load(const char* path);
    // load, then moves every vertex position by offset.
    bool loadOffseted(const char* path, vec3f offset);
    // Binary ".mesh": u16 layout, u32 vertexCount, u32 indexCount, the vertex slots, the indices
    // (little-endian, no padding). A missing file leaves the mesh as it was; a file that is short,
    // has an unknown layout or an index beyond its vertices gives false and empty arrays.
    bool loadMESH(const char* path);
    bool saveToMESH(const char* path) const;
    // Single-frame MD2 model (Quake II format, vertices packed to bytes within the bounding box).
    // False for an empty mesh, one beyond the format's 2048 vertices or 4096 triangles, bad indices,
    // or a file that cannot be written.
    bool saveToMD2(const char* path) const;
    // Binary glTF 2.0 with one node, one mesh, one triangle primitive: positions, and normals,
    // TEXCOORD_0 (v flipped to glTF's top-left origin) and COLOR_0 where the layout has them. Joints
    // and weights are not written: there is no skeleton to pair them with. Same failures as saveToMD2.
    bool saveToGLB(const char* path) const;

    // JSON and glTF readers (MeshBuilderJSON.cpp, gltfMesh.cpp). They fill the current layout and
    // skip fields it lacks. False, with the builder (and every output) left as it was, for a file
    // that cannot be read, is not valid, or whose data lies outside its buffers.
    // JSON mesh form: {"model": {"vertices", "uvs", "colors", "indices"[, "normals"]}}.
    bool loadJSON(const char* path);
    // Writes that form, tab-indented, floats in the shortest form that reads back exactly.
    bool saveToJSON(const char* path) const;
    // glTF 2.0 text with its buffers in files beside it or embedded as base64 data: URIs; imports the
    // first primitive of the first node with a mesh, placed by its ancestors.
    bool loadGLTF(const char* path);
    // Binary glTF 2.0; the same import, then, with a skeleton and a skinned file, its first skin and
    // first animation (keys: one transform array per joint; frameRate: keys per second).
    bool loadGLB(const char* path, Skeleton* skeleton = nullptr, SkeletalAnimation* animation = nullptr,
                 std::vector<std::vector<Transform>>* keys = nullptr, float* frameRate = nullptr);
    // The first primitive of mesh, positions moved by transform and normals turned with them, from
    // the document's buffers (one per buffer of asset), or from binary (binaryLength bytes) as its only
    // buffer.
    bool fillMesh(const gltf_asset* asset, const gltf_mesh* mesh, const std::vector<gltf_bufferBytes>& buffers,
                  const Transform* transform);
    bool fillMesh(const gltf_asset* asset, const gltf_mesh* mesh, const char* binary, size_t binaryLength,
                  const Transform* transform);

    unsigned getVertexCount() const;
    // New slots and entries are 0; surplus is dropped.
    void resizeVertexArray(unsigned vertexCount);
    void resizeIndexArray(unsigned count);
    // Empties both arrays; the layout stays.
    void reset();
    // Kept for callers that free memory after building; the arrays are left as they are.
    void shrink() {}

    void setPoint(int vertex, float x, float y, float z);
    void setNormal(int vertex, float x, float y, float z);
    void setColor(int vertex, float r, float g, float b);
    void setColor(int vertex, vec3f color);
    void setTexCoords(int vertex, float u, float v);
    void setJoint(int vertex, vec4i joints); // stored bit for bit as 32-bit integers
    void setWeight(int vertex, vec4f weights);
    void setIndice(int triangle, int a, int b, int c);

    float* getVertex(unsigned vertex);
    float* getColor(unsigned vertex);
    float* getNormal(unsigned vertex);
    float* getTexCoord(unsigned vertex);
    unsigned* getIndices() { return indices.data(); }

    // Appends a vertex with every slot 0 but its position; returns the slot number of that position.
    int addPoint(float x, float y, float z);
    void addIndice(int a, int b, int c);
    // Appends other's triangles (indices moved past this mesh's vertices) and vertex slots.
    // False, and nothing changes, when the layouts differ.
    bool append(const MeshBuilder& other);
    void scaleModel(float x, float y, float z);

    // Unit quad (0,0,0)..(1,1,0) facing +z: points (0,0,0), (0,1,0), (1,0,0), (1,1,0), triangles
    // (0,2,1) and (1,2,3), uv equal to x and y, white.
    void quad();
    // Unit cube (0,0,0)..(1,1,1): four vertices and two triangles per face, outward normals, white.
    void cube();
    // Appends a capped cylinder around the z axis from z = 0 to z = height; nothing for sides < 3.
    void cylinder(float radius, unsigned sides, float height);

    // Smooth normals: each vertex gets the normalised sum of the unit normals of the triangles using
    // it, or (0, 0, 1) when none does.
    void computeNormalsFromFaces();
    // Flat normals: each triangle writes its unit normal to its three corners, later triangles winning.
    void computeNormalsFromFacesNonSharedVertices();

    // Nearest intersection of the ray origin + t * direction, t >= 0, with any triangle (either side).
    // On a hit, distance = t (in units of direction's length) and true.
    bool rayThroughMesh(vec3f origin, vec3f direction, float& distance) const;

private:
    float* field(int fieldFirstSlot, long long vertex);
    bool indicesWithinVertices() const;
};
