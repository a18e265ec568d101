/*
 * Builds and edits a triangle mesh held as one flat run of vertex slots plus a list of vertex
 * numbers. Loaders and shape builders fill the two arrays, the setters and normal passes rewrite
 * slots in place, and the save and ray code reads them back. Slot arithmetic goes through the
 * layout tables, so the current layout decides how the same floats are cut into vertices: set it
 * before adding or resizing anything. Growing the vertex array can move it, which ends the life of
 * pointers handed out earlier.
 */
#include "engine/assets/MeshBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

// The file formats are little-endian and written from memory as they stand.
static_assert(std::endian::native == std::endian::little);

// One instance shared by all its users, so its contents last only until the next one fills it. Its
// layout carries over too, because emptying the arrays does not reset it.
MeshBuilder MeshBuilder::globalMeshBuilder;

namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
// Each early return below closes the file through this.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

vec3f sub(vec3f a, vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3f cross(vec3f a, vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(vec3f a, vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector comes back unchanged, because dividing by its length would turn the components
// into NaN.
vec3f normalisedOrSame(vec3f v) {
    float length = std::sqrt(dot(v, v));
    if (length == 0.0f)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

// Bytes left between the current position and the end, or -1 when the stream cannot seek (a pipe).
long long bytesLeft(FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(file);
    // The position is put back where it was, since the caller goes on reading from there.
    if (end < 0 || std::fseek(file, here, SEEK_SET) != 0)
        return -1;
    return end - here;
}

// Values are read one at a time rather than as a struct, so no padding bytes enter the file
// format.
template <typename T> bool readValue(FILE* file, T& value) { return std::fread(&value, sizeof value, 1, file) == 1; }
template <typename T> void writeValue(FILE* file, const T& value) { std::fwrite(&value, sizeof value, 1, file); }

} // namespace

// The result of load is dropped here. The mesh starts out empty, so a failed load shows only as
// empty arrays; call load directly where the reason for emptiness matters.
MeshBuilder::MeshBuilder(const char* path) { load(path); }

bool MeshBuilder::load(const char* path) {
    if (path == nullptr)
        return false;
    // The first name that appears anywhere in the path wins, in this order, so "a.mesh.json" is JSON.
    if (std::strstr(path, ".json"))
        return loadJSON(path);
    if (std::strstr(path, ".mesh"))
        return loadMESH(path);
    if (std::strstr(path, ".gltf"))
        return loadGLTF(path);
    if (std::strstr(path, ".glb"))
        return loadGLB(path);
    return false;
}

bool MeshBuilder::loadOffseted(const char* path, vec3f offset) {
    bool loaded = load(path);
    // The stride is looked up after load, because a ".mesh" file brings its own layout and may
    // replace the one that was set before.
    const int size = Mesh::vertexLayoutSizes[layout];
    // Testing slot + 2 keeps all three writes inside the array, even if its length is not a whole
    // number of vertices. With PositionUv the loop visits slots 0, 5, 10 and so on, leaving the uv
    // slots alone.
    for (size_t slot = Mesh::positionPositionInLayout[layout]; slot + 2 < vertices.size(); slot += size) {
        vertices[slot] += offset.x;
        vertices[slot + 1] += offset.y;
        vertices[slot + 2] += offset.z;
    }
    return loaded;
}

bool MeshBuilder::loadMESH(const char* path) {
    File file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        // Reported like the image, sound and font readers' missing files.
        std::fprintf(stderr, "MESH: cannot open %s\n", path ? path : "(null)");
        return false;
    }

    // Every count is checked against the bytes actually present before anything is allocated, so a
    // lying header can neither make us allocate gigabytes nor read past the end.
    uint16_t fileLayout = 0;
    uint32_t vertexCount = 0, indexCount = 0;
    // The && chain stops at the first short read, so the layout is tested only once the whole
    // 10-byte header (2 + 4 + 4) is in. It must pass before it indexes vertexLayoutSizes below.
    bool ok = readValue(file.get(), fileLayout) && readValue(file.get(), vertexCount) &&
              readValue(file.get(), indexCount) && Mesh::isValidLayout(fileLayout);
    const long long available = ok ? bytesLeft(file.get()) : -1;
    // The leading 1ull makes the product 64-bit; in 32 bits a large vertexCount would wrap and
    // pass the size check with too small a number.
    const unsigned long long slotCount = ok ? 1ull * vertexCount * Mesh::vertexLayoutSizes[fileLayout] : 0;
    const unsigned long long needed = (slotCount + indexCount) * 4ull; // < 2^39, no overflow
    // Three PositionOnly vertices and three indices need (9 + 3) * 4 = 48 bytes. Extra bytes after
    // the data are accepted, but a stream that cannot seek is refused because its length is
    // unknown.
    ok = ok && available >= 0 && needed <= static_cast<unsigned long long>(available);

    // Data goes into local arrays first, so the mesh never holds unchecked indices or a new layout
    // with old vertices.
    std::vector<float> fileVertices;
    std::vector<uint32_t> fileIndices;
    if (ok) {
        fileVertices.resize(slotCount);
        fileIndices.resize(indexCount);
        ok = std::fread(fileVertices.data(), 4, slotCount, file.get()) == slotCount &&
             std::fread(fileIndices.data(), 4, indexCount, file.get()) == indexCount;
    }
    // Code that uses the indices to reach vertices relies on this bound. Without vertices, only an
    // empty index list passes.
    ok = ok && std::all_of(fileIndices.begin(), fileIndices.end(), [&](uint32_t i) { return i < vertexCount; });
    if (!ok) {
        std::fprintf(stderr, "MESH: %s is not a valid mesh file\n", path);
        reset();
        return false;
    }
    // Layout and arrays change together, after the last check that can fail.
    layout = static_cast<Mesh::VertexInputDesc>(fileLayout);
    vertices = std::move(fileVertices);
    indices = std::move(fileIndices);
    return true;
}

// The vertex count and the slots written both come from getVertexCount, so a partial vertex at the
// end of the array is left out and the header still matches the data. Indices are written without
// a range check, while loadMESH rejects a file that has one out of range.
bool MeshBuilder::saveToMESH(const char* path) const {
    File file(path ? std::fopen(path, "wb") : nullptr);
    if (!file)
        return false;
    writeValue(file.get(), static_cast<uint16_t>(layout));
    writeValue(file.get(), static_cast<uint32_t>(getVertexCount()));
    writeValue(file.get(), static_cast<uint32_t>(indices.size()));
    // An empty vector's data() may be null, which fwrite must not be given even for no items.
    if (!vertices.empty())
        std::fwrite(vertices.data(), 4, getVertexCount() * Mesh::vertexLayoutSizes[layout], file.get());
    if (!indices.empty())
        std::fwrite(indices.data(), 4, indices.size(), file.get());
    return !std::ferror(file.get());
}

// The division drops an incomplete last vertex. The count follows the current layout: 40 slots are
// 8 vertices of PositionUv but 5 of PositionUvNormal, so changing layout on a filled mesh
// reinterprets its data.
unsigned MeshBuilder::getVertexCount() const {
    return static_cast<unsigned>(vertices.size() / Mesh::vertexLayoutSizes[layout]);
}

void MeshBuilder::resizeVertexArray(unsigned vertexCount) {
    vertices.resize(size_t(vertexCount) * Mesh::vertexLayoutSizes[layout], 0.0f);
}

void MeshBuilder::resizeIndexArray(unsigned count) { indices.resize(count, 0u); }

void MeshBuilder::reset() {
    vertices.clear();
    indices.clear();
}

// Shared bounds check for the setters and getters. The 64-bit vertex parameter holds both a
// negative int and a large unsigned without wrapping. For vertex 2 of PositionUvNormal, the normal
// is at slot 2 * 8 + 5 = 21. The pointer is good only until the vertex array is resized.
float* MeshBuilder::field(int fieldFirstSlot, long long vertex) {
    if (fieldFirstSlot < 0 || vertex < 0 || vertex >= getVertexCount())
        return nullptr;
    return vertices.data() + vertex * Mesh::vertexLayoutSizes[layout] + fieldFirstSlot;
}

void MeshBuilder::setPoint(int vertex, float x, float y, float z) {
    if (float* p = field(Mesh::positionPositionInLayout[layout], vertex)) {
        p[0] = x;
        p[1] = y;
        p[2] = z;
    }
}

void MeshBuilder::setNormal(int vertex, float x, float y, float z) {
    if (float* p = field(Mesh::normalPositionInLayout[layout], vertex)) {
        p[0] = x;
        p[1] = y;
        p[2] = z;
    }
}

void MeshBuilder::setColor(int vertex, float r, float g, float b) {
    if (float* p = field(Mesh::colorPositionInLayout[layout], vertex)) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
}

void MeshBuilder::setColor(int vertex, vec3f color) { setColor(vertex, color.x, color.y, color.z); }

void MeshBuilder::setTexCoords(int vertex, float u, float v) {
    if (float* p = field(Mesh::uvPositionInLayout[layout], vertex)) {
        p[0] = u;
        p[1] = v;
    }
}

// The bytes are copied because assigning an int to a float slot would convert it: joint 3 would be
// stored as the bits of 3.0f, which read back as a different integer.
void MeshBuilder::setJoint(int vertex, vec4i joints) {
    if (float* p = field(Mesh::jointPositionInLayout[layout], vertex))
        std::memcpy(p, &joints, sizeof joints);
}

void MeshBuilder::setWeight(int vertex, vec4f weights) {
    if (float* p = field(Mesh::weightPositionInLayout[layout], vertex))
        std::memcpy(p, &weights, sizeof weights);
}

// Overwrites a triangle that already exists; make room with resizeIndexArray first, or use
// addIndice to grow the list. The three vertex numbers are stored unchecked.
void MeshBuilder::setIndice(int triangle, int a, int b, int c) {
    if (triangle < 0 || 3ull * triangle + 2 >= indices.size())
        return;
    indices[3 * triangle] = a;
    indices[3 * triangle + 1] = b;
    indices[3 * triangle + 2] = c;
}

float* MeshBuilder::getVertex(unsigned vertex) { return field(Mesh::positionPositionInLayout[layout], vertex); }
float* MeshBuilder::getColor(unsigned vertex) { return field(Mesh::colorPositionInLayout[layout], vertex); }
float* MeshBuilder::getNormal(unsigned vertex) { return field(Mesh::normalPositionInLayout[layout], vertex); }
float* MeshBuilder::getTexCoord(unsigned vertex) { return field(Mesh::uvPositionInLayout[layout], vertex); }

// The return value is a slot, not a vertex number: the third vertex of an 11-slot layout gives 22.
// To index the new vertex, take getVertexCount before the call, as cube and cylinder do.
int MeshBuilder::addPoint(float x, float y, float z) {
    const unsigned vertex = getVertexCount();
    resizeVertexArray(vertex + 1);
    setPoint(vertex, x, y, z);
    return vertex * Mesh::vertexLayoutSizes[layout] + Mesh::positionPositionInLayout[layout];
}

void MeshBuilder::addIndice(int a, int b, int c) {
    indices.insert(indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c)});
}

// Slots are copied raw, which is why the layouts must match. Appending a quad to a quad turns its
// triangle (0, 2, 1) into (4, 6, 5).
bool MeshBuilder::append(const MeshBuilder& other) {
    if (other.layout != layout)
        return false;
    // Taken before the vertices are inserted; afterwards it would count the new ones as well and
    // shift the indices too far.
    const uint32_t base = getVertexCount();
    // Copies first: other may be this mesh.
    std::vector<uint32_t> moved = other.indices;
    const std::vector<float> slots = other.vertices;
    for (uint32_t& index : moved)
        index += base;
    indices.insert(indices.end(), moved.begin(), moved.end());
    vertices.insert(vertices.end(), slots.begin(), slots.end());
    return true;
}

// Scales about the origin and touches positions only. Stored normals keep their values, so
// recompute them after scaling by unequal factors.
void MeshBuilder::scaleModel(float x, float y, float z) {
    const int size = Mesh::vertexLayoutSizes[layout];
    for (size_t slot = Mesh::positionPositionInLayout[layout]; slot + 2 < vertices.size(); slot += size) {
        vertices[slot] *= x;
        vertices[slot + 1] *= y;
        vertices[slot + 2] *= z;
    }
}

// Replaces whatever the mesh held, as cube does, whereas cylinder adds to it.
void MeshBuilder::quad() {
    reset();
    addPoint(0, 0, 0);
    addPoint(0, 1, 0);
    addPoint(1, 0, 0);
    addPoint(1, 1, 0);
    addIndice(0, 2, 1);
    addIndice(1, 2, 3);
    for (int v = 0; v < 4; ++v) {
        // Fetched once all four points exist, since addPoint may move the array. The setters below
        // do not resize, so p stays valid through the iteration.
        float* p = getVertex(v);
        setTexCoords(v, p[0], p[1]);
        setColor(v, 1, 1, 1);
    }
}

void MeshBuilder::cube() {
    // Each face: corner, then the directions of u and of v, with u x v pointing outwards, so the
    // quad's triangles (0,2,1), (1,2,3) are counter-clockwise seen from outside.
    struct Face {
        vec3f corner, u, v;
    };
    static constexpr Face faces[6] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}}, // +z, -z
        {{1, 0, 1}, {0, 0, -1}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},  // +x, -x
        {{0, 1, 1}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},  // +y, -y
    };
    reset();
    for (const Face& f : faces) {
        const int first = static_cast<int>(getVertexCount());
        // u and v are perpendicular unit axes, so the cross product already has length 1.
        const vec3f n = cross(f.u, f.v);
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 1 of corner picks u and bit 0 picks v, giving (0,0), (0,1), (1,0), (1,1). Corner
            // 2 of the +z face lands at (0,0,1) + (1,0,0) = (1,0,1).
            const float a = corner >= 2 ? 1.0f : 0.0f, b = corner % 2 ? 1.0f : 0.0f; // uv of quad()
            addPoint(f.corner.x + a * f.u.x + b * f.v.x, f.corner.y + a * f.u.y + b * f.v.y,
                     f.corner.z + a * f.u.z + b * f.v.z);
            setTexCoords(first + corner, a, b);
            setColor(first + corner, 1, 1, 1);
            setNormal(first + corner, n.x, n.y, n.z);
        }
        addIndice(first, first + 2, first + 1);
        addIndice(first + 1, first + 2, first + 3);
    }
}

// Adds 4 * sides + 4 vertices and 4 * sides triangles. With 4 sides, the wall has 10 vertices and
// 8 triangles, and the two caps together have the same again.
void MeshBuilder::cylinder(float radius, unsigned sides, float height) {
    if (sides < 3)
        return;
    // Side: a ring of sides + 1 bottom/top pairs (the seam is doubled so u runs 0..1), smooth normals.
    const int side = static_cast<int>(getVertexCount());
    for (unsigned i = 0; i <= sides; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * i / sides;
        const float c = std::cos(angle), s = std::sin(angle), u = float(i) / sides;
        for (int top = 0; top < 2; ++top) {
            // This must equal the number of the vertex the next addPoint creates. Bottom points
            // therefore sit at even offsets from side and top points at odd ones, which the
            // triangle loop depends on.
            const int v = side + 2 * i + top;
            addPoint(radius * c, radius * s, top ? height : 0.0f);
            setNormal(v, c, s, 0);
            setTexCoords(v, u, float(top));
            setColor(v, 1, 1, 1);
        }
    }
    for (unsigned i = 0; i < sides; ++i) {
        // One wall panel between neighbouring pairs. No wrap-around is needed, because the last
        // panel ends on the doubled seam pair.
        const int b0 = side + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        addIndice(b0, b1, t1);
        addIndice(b0, t1, t0);
    }
    // Caps: a centre and a ring of their own, normals along -z and +z.
    for (int top = 0; top < 2; ++top) {
        const float z = top ? height : 0.0f, nz = top ? 1.0f : -1.0f;
        // Caps do not reuse the wall's ring, because one vertex can hold only one normal and the
        // wall's point sideways.
        const int centre = static_cast<int>(getVertexCount());
        addPoint(0, 0, z);
        setTexCoords(centre, 0.5f, 0.5f);
        for (unsigned i = 0; i < sides; ++i) {
            const float angle = 2.0f * std::numbers::pi_v<float> * i / sides;
            const int v = static_cast<int>(getVertexCount());
            addPoint(radius * std::cos(angle), radius * std::sin(angle), z);
            setTexCoords(v, 0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle));
        }
        for (int v = centre; v <= centre + int(sides); ++v) {
            setNormal(v, 0, 0, nz);
            setColor(v, 1, 1, 1);
        }
        for (unsigned i = 0; i < sides; ++i) {
            // The modulo closes the fan: with 4 sides and i = 3, a is centre + 4 and b returns to
            // centre + 1.
            const int a = centre + 1 + i, b = centre + 1 + (i + 1) % sides;
            // The ring runs counter-clockwise seen from +z, so the bottom cap swaps a and b to
            // face -z.
            if (top)
                addIndice(centre, a, b);
            else
                addIndice(centre, b, a);
        }
    }
}

// An empty index list counts as valid. Whether the number of indices is a multiple of three is not
// tested.
bool MeshBuilder::indicesWithinVertices() const {
    const uint32_t count = getVertexCount();
    return std::all_of(indices.begin(), indices.end(), [count](uint32_t i) { return i < count; });
}

namespace {

// Unit normal of triangle (a, b, c) as (b - a) x (c - b), left unnormalised when degenerate.
vec3f faceNormal(const float* a, const float* b, const float* c) {
    const vec3f pa{a[0], a[1], a[2]}, pb{b[0], b[1], b[2]}, pc{c[0], c[1], c[2]};
    // Using c - b gives the same cross product as c - a, since the two differ by b - a, which is
    // parallel to the first factor. Counter-clockwise corners give a normal pointing at the
    // viewer.
    return normalisedOrSame(cross(sub(pb, pa), sub(pc, pb)));
}

} // namespace

// Each triangle adds a unit normal, so large and small faces weigh the same. A vertex shared by
// faces pointing +x and +z sums to (1, 0, 1) and ends as about (0.707, 0, 0.707).
void MeshBuilder::computeNormalsFromFaces() {
    if (Mesh::normalPositionInLayout[layout] < 0)
        return;
    const unsigned count = getVertexCount();
    std::vector<vec3f> sums(count, vec3f{0, 0, 0});
    // Tells a vertex without triangles from one whose normals cancel out. The first gets (0, 0,
    // 1), while the second keeps its zero sum.
    std::vector<bool> used(count, false);
    // Summing per triangle in triangle order adds the same terms in the same order as scanning every
    // triangle for each vertex; a triangle that names a vertex twice counts once for it.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        // getVertex gives null for such an index and faceNormal would dereference it, so the whole
        // triangle is skipped.
        if (i0 >= count || i1 >= count || i2 >= count)
            continue;
        const vec3f n = faceNormal(getVertex(i0), getVertex(i1), getVertex(i2));
        const uint32_t corners[3] = {i0, i1, i2};
        for (int c = 0; c < 3; ++c) {
            if ((c >= 1 && corners[c] == i0) || (c == 2 && corners[c] == i1))
                continue;
            vec3f& sum = sums[corners[c]];
            sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
            used[corners[c]] = true;
        }
    }
    for (unsigned v = 0; v < count; ++v) {
        const vec3f n = used[v] ? normalisedOrSame(sums[v]) : vec3f{0, 0, 1};
        setNormal(v, n.x, n.y, n.z);
    }
}

// Suits meshes like cube, where faces do not share vertices. A vertex that no triangle uses keeps
// its old normal, unlike in computeNormalsFromFaces.
void MeshBuilder::computeNormalsFromFacesNonSharedVertices() {
    if (Mesh::normalPositionInLayout[layout] < 0)
        return;
    const unsigned count = getVertexCount();
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (i0 >= count || i1 >= count || i2 >= count)
            continue;
        const vec3f n = faceNormal(getVertex(i0), getVertex(i1), getVertex(i2));
        for (uint32_t corner : {i0, i1, i2})
            setNormal(corner, n.x, n.y, n.z);
    }
}

// For quad(), a ray from (0.25, 0.25, -4) along (0, 0, 2) meets the first triangle with det = -2,
// u = v = 0.25 and along = 2. The distance is 2 rather than 4 because it counts lengths of
// direction, which need not be a unit vector.
bool MeshBuilder::rayThroughMesh(vec3f origin, vec3f direction, float& distance) const {
    // Moller-Trumbore per triangle; the tolerance rejects triangles seen exactly edge-on.
    const unsigned count = getVertexCount();
    const int size = Mesh::vertexLayoutSizes[layout];
    const int at = Mesh::positionPositionInLayout[layout];
    auto point = [&](uint32_t v) {
        const float* p = vertices.data() + size_t(v) * size + at;
        return vec3f{p[0], p[1], p[2]};
    };
    bool hit = false;
    float nearest = 0.0f;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        if (indices[t] >= count || indices[t + 1] >= count || indices[t + 2] >= count)
            continue;
        const vec3f p0 = point(indices[t]), e1 = sub(point(indices[t + 1]), p0), e2 = sub(point(indices[t + 2]), p0);
        const vec3f h = cross(direction, e2);
        // Near zero when the ray runs parallel to the triangle's plane, or when the triangle has
        // no area. Its sign tells which side faces the ray; only the magnitude is tested, so both
        // sides count as hits.
        const float det = dot(e1, h);
        if (std::fabs(det) < 1e-12f)
            continue;
        const vec3f s = sub(origin, p0);
        const float u = dot(s, h) / det;
        if (u < 0.0f || u > 1.0f)
            continue;
        const vec3f q = cross(s, e1);
        const float v = dot(direction, q) / det;
        // u and v are the shares of e1 and e2 that lead from p0 to the hit. Each may be in range
        // while the point lies past the edge opposite p0, as with 0.6 and 0.6, hence the test on
        // the sum.
        if (v < 0.0f || u + v > 1.0f)
            continue;
        const float along = dot(e2, q) / det;
        // A negative value lies behind the origin. The hit flag lets the first intersection
        // through whatever nearest holds; on a tie the earlier triangle stays.
        if (along >= 0.0f && (!hit || along < nearest)) {
            nearest = along;
            hit = true;
        }
    }
    // On a miss the caller's distance keeps its old value, so read it only after a true result.
    if (hit)
        distance = nearest;
    return hit;
}
