#include "tools/assetgen/MeshWriter.h"

#include "tools/assetgen/FileWriter.h"

MeshData unitQuad() {
    MeshData mesh;
    // Corners in the order (0,0), (0,1), (1,0), (1,1); uv equal to the position so that the image's
    // bottom-left corner lands on the quad's bottom-left corner. Normals stay zero: no shader lights it.
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const auto& c : corners) {
        float vertex[11] = {c[0], c[1], 0, c[0], c[1], 1, 1, 1, 0, 0, 0};
        mesh.vertices.insert(mesh.vertices.end(), vertex, vertex + 11);
    }
    mesh.indices = {0, 2, 1, 1, 2, 3};
    return mesh;
}

bool writeMesh(const std::string& path, const MeshData& mesh) {
    ByteWriter out;
    out.u16(mesh.layout);
    out.u32(uint32_t(mesh.vertices.size() / mesh.slotsPerVertex));
    out.u32(uint32_t(mesh.indices.size()));
    for (float v : mesh.vertices)
        out.f32(v);
    for (uint32_t i : mesh.indices)
        out.u32(i);
    return writeFile(path, out.data);
}
