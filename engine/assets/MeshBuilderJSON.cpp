// The engine's own JSON mesh form, read and written with RapidJSON:
//
//   {"model": {"vertices": [{"x", "y", "z"}...], "uvs": [{"u", "v"}...], "colors": [{"r", "g", "b"}...],
//              "indices": [{"a", "b", "c"}...], "normals": [{"x", "y", "z"}...]}}
//
// one entry per vertex (per triangle for "indices"); "uvs" and "colors" may be shorter than
// "vertices", "normals" may be left out (they are then computed from the faces). The writer emits
// exactly this, so a saved mesh reads back bit for bit: floats go out as the shortest decimal that
// parses back to the same double (RapidJSON's Grisu2), and a float widened to double survives that.
#include "engine/assets/MeshBuilder.h"
#include "engine/assets/gltfBinary.h"

#include <rapidjson/document.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

using rapidjson::Value;

bool fail(const char* path, const char* what) {
    std::fprintf(stderr, "JSON mesh: %s: %s\n", path, what);
    return false;
}

// Doubles beyond float's range become infinities explicitly (a plain conversion is undefined there).
float toFloat(double value) {
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// model[key] when it is an array of objects each holding every one of the numeric keys; null otherwise.
template <size_t N> const Value* entries(const Value& model, const char* key, const char* const (&fields)[N]) {
    auto it = model.FindMember(key);
    if (it == model.MemberEnd() || !it->value.IsArray())
        return nullptr;
    for (const Value& entry : it->value.GetArray()) {
        if (!entry.IsObject())
            return nullptr;
        for (const char* field : fields) {
            auto f = entry.FindMember(field);
            if (f == entry.MemberEnd() || !f->value.IsNumber())
                return nullptr;
        }
    }
    return &it->value;
}

float number(const Value& entry, const char* key) { return toFloat(entry[key].GetDouble()); }

const char* const xyz[] = {"x", "y", "z"};
const char* const uv[] = {"u", "v"};
const char* const rgb[] = {"r", "g", "b"};
const char* const abc[] = {"a", "b", "c"};

// Every corner of every triangle an unsigned integer naming one of the vertices.
bool triangles(const Value& list, size_t vertexCount) {
    for (const Value& t : list.GetArray())
        for (const char* corner : abc)
            if (!t[corner].IsUint() || t[corner].GetUint() >= vertexCount)
                return false;
    return true;
}

} // namespace

bool MeshBuilder::loadJSON(const char* path) {
    if (!path)
        return false;
    std::string text;
    if (!gltf_readFile(path, text))
        return fail(path, "cannot read the file");
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag>(text.c_str());
    if (doc.HasParseError() || !doc.IsObject())
        return fail(path, "not a JSON object");
    auto modelIt = doc.FindMember("model");
    if (modelIt == doc.MemberEnd() || !modelIt->value.IsObject())
        return fail(path, "no \"model\" object");
    const Value& model = modelIt->value;
    const Value* points = entries(model, "vertices", xyz);
    const Value* uvs = entries(model, "uvs", uv);
    const Value* colors = entries(model, "colors", rgb);
    const Value* corners = entries(model, "indices", abc);
    const Value* normals = model.HasMember("normals") ? entries(model, "normals", xyz) : nullptr;
    if (!points || !uvs || !colors || !corners || (model.HasMember("normals") && !normals))
        return fail(path, "a list is missing or holds an entry without its numbers");
    const size_t n = points->Size();
    if (uvs->Size() > n || colors->Size() > n || (normals && normals->Size() > n) || !triangles(*corners, n))
        return fail(path, "more uvs, colours or normals than vertices, or an index beyond the vertices");
    if (!Mesh::isValidLayout(layout))
        return fail(path, "the builder's layout is not valid");

    // Slots of vertices that exist already keep what they hold where the file gives nothing.
    MeshBuilder out = *this;
    out.resizeVertexArray(static_cast<unsigned>(n));
    for (size_t i = 0; i < n; ++i) {
        const Value& p = (*points)[i];
        out.setPoint(int(i), number(p, "x"), number(p, "y"), number(p, "z"));
    }
    for (size_t i = 0; i < uvs->Size(); ++i)
        out.setTexCoords(int(i), number((*uvs)[i], "u"), number((*uvs)[i], "v"));
    for (size_t i = 0; i < colors->Size(); ++i) {
        const Value& c = (*colors)[i];
        out.setColor(int(i), number(c, "r"), number(c, "g"), number(c, "b"));
    }
    out.resizeIndexArray(static_cast<unsigned>(3 * corners->Size()));
    for (size_t t = 0; t < corners->Size(); ++t) {
        const Value& c = (*corners)[t];
        out.setIndice(int(t), c["a"].GetUint(), c["b"].GetUint(), c["c"].GetUint());
    }
    if (normals) {
        for (size_t i = 0; i < normals->Size(); ++i) {
            const Value& v = (*normals)[i];
            out.setNormal(int(i), number(v, "x"), number(v, "y"), number(v, "z"));
        }
    } else {
        out.computeNormalsFromFaces();
    }
    vertices = std::move(out.vertices);
    indices = std::move(out.indices);
    return true;
}

namespace {

using JsonWriter = rapidjson::PrettyWriter<rapidjson::FileWriteStream>;

// One {"k0": v0, "k1": v1, ...} per vertex of a field the layout has; an empty list otherwise.
template <size_t N>
void fieldList(JsonWriter& json, const MeshBuilder& mesh, const char* key, int field, const char* const (&names)[N]) {
    json.Key(key);
    json.StartArray();
    const int size = Mesh::vertexLayoutSizes[mesh.layout];
    for (unsigned v = 0; field >= 0 && v < mesh.getVertexCount(); ++v) {
        json.StartObject();
        for (size_t c = 0; c < N; ++c) {
            json.Key(names[c]);
            json.Double(mesh.vertices[size_t(v) * size + field + c]);
        }
        json.EndObject();
    }
    json.EndArray();
}

} // namespace

bool MeshBuilder::saveToJSON(const char* path) const {
    if (!path || !Mesh::isValidLayout(layout))
        return false;
    const int size = Mesh::vertexLayoutSizes[layout];
    const int fields[] = {Mesh::positionPositionInLayout[layout], Mesh::uvPositionInLayout[layout],
                          Mesh::colorPositionInLayout[layout], Mesh::normalPositionInLayout[layout]};
    const int widths[] = {3, 2, 3, 3};
    // JSON has no NaN or infinity: a mesh holding one in a written field cannot be saved. (Joint and
    // weight slots are not part of the form.)
    for (size_t v = 0; v < getVertexCount(); ++v)
        for (int f = 0; f < 4; ++f)
            for (int c = 0; fields[f] >= 0 && c < widths[f]; ++c)
                if (!std::isfinite(vertices[v * size + fields[f] + c]))
                    return fail(path, "a value is not finite");

    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "w"), std::fclose);
    if (!file)
        return fail(path, "cannot open for writing");
    char buffer[65536];
    rapidjson::FileWriteStream stream(file.get(), buffer, sizeof buffer);
    JsonWriter json(stream);
    json.SetIndent('\t', 1);
    json.StartObject();
    json.Key("model");
    json.StartObject();
    fieldList(json, *this, "vertices", fields[0], xyz);
    fieldList(json, *this, "uvs", fields[1], uv);
    fieldList(json, *this, "colors", fields[2], rgb);
    json.Key("indices");
    json.StartArray();
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        json.StartObject();
        for (int c = 0; c < 3; ++c) {
            json.Key(abc[c]);
            json.Uint(indices[t + c]);
        }
        json.EndObject();
    }
    json.EndArray();
    fieldList(json, *this, "normals", fields[3], xyz);
    json.EndObject();
    json.EndObject();
    stream.Flush();
    return std::fflush(file.get()) == 0 && !std::ferror(file.get());
}
