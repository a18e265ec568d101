// glTF 2.0 JSON into the plain model of gltf.h, with RapidJSON.
//
// The document is checked while it is read: every value must have the type glTF gives it, every key
// glTF requires must be there, and every index the importers follow must lie inside its array. Keys
// glTF makes optional take glTF's defaults. The first fault rejects the whole document, so the
// importers never see a half-read asset; only a fault inside an animation stays with that animation,
// which is left empty, since the mesh does not depend on it. Parsing is iterative (no recursion on
// nesting depth) and stops after the first JSON value, whatever follows it (a GLB JSON chunk is
// padded with spaces).
#include "engine/assets/gltf.h"

#include <rapidjson/document.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

using rapidjson::Value;

// Without the stop-when-done flag RapidJSON would report anything but whitespace after the root
// value as a parse error, and parsegltfJSON would refuse the document.
constexpr unsigned parseFlags = rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag;

// Doubles beyond float's range become infinities explicitly (a plain conversion is undefined there).
float toFloat(double value) {
    // FLT_MAX is about 3.4e38, so 1e39 gives infinity and -1e39 negative infinity. A number too
    // large is therefore not a fault: the reads below pass the infinity on.
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Sizes of the document's arrays, known before any of them is read, so that references to arrays
// read later can be checked on the spot.
struct Limits {
    // A missing array keeps the count 0, and an index must be below its count, so a reference into
    // an absent array is a fault without a separate test.
    int buffers = 0, bufferViews = 0, nodes = 0, meshes = 0, accessors = 0, skins = 0;
    int materials = 0, textures = 0, images = 0, samplers = 0;
};

// Typed reads of object members. The first fault clears ok; reads after that return fallbacks and
// the caller throws the result away.
struct Reader {
    // Nothing sets this back to true, so one check at the end covers all reads made through the
    // same Reader. The document has one Reader and each animation has its own.
    bool ok = true;
    // Must be filled before the first index is read; parsegltfJSON does so for the document and
    // readAnimation copies the same counts.
    Limits limits;

    // Records the fault but does not stop the caller, which carries on with a fallback. Code that
    // runs after a failed read must therefore cope with that fallback.
    bool fail() {
        ok = false;
        return false;
    }

    // RapidJSON asserts that FindMember is called on an object, so callers test IsObject first.
    // The result points into the parsed document and is valid only as long as that is. A key whose
    // value is JSON null counts as present, so the typed reads treat it as a wrong type and not as
    // missing.
    const Value* member(const Value& object, const char* key) {
        auto it = object.FindMember(key);
        return it == object.MemberEnd() ? nullptr : &it->value;
    }

    // The fallback is not held against minimum. That lets callers use -1 for "not given" while a
    // -1 written in the document is refused, as with "mode" and "target".
    int32_t integer(const Value& object, const char* key, int32_t fallback, int32_t minimum = 0,
                    bool required = false) {
        const Value* v = member(object, key);
        if (!v) {
            if (required)
                fail();
            return fallback;
        }
        // IsInt is true only for whole numbers that fit 32 bits and were written as integers: 3
        // passes, while 3.0 and 3000000000 are faults.
        if (!v->IsInt() || v->GetInt() < minimum)
            return fail(), fallback;
        return v->GetInt();
    }

    // The fallback 0 only fills the gap after a fault; a document that is accepted has the key.
    int32_t requiredInteger(const Value& object, const char* key, int32_t minimum = 0) {
        return integer(object, key, 0, minimum, true);
    }

    // An index into an array of `limit` entries; missing gives fallback (or a fault when required).
    int32_t index(const Value& object, const char* key, int limit, bool required = false, int32_t fallback = -1) {
        const Value* v = member(object, key);
        if (!v) {
            if (required)
                fail();
            return fallback;
        }
        // With a limit of 3 the values 0 to 2 pass. A negative value is a fault, so a result of -1
        // means that the key was missing or the read failed, and code may test for -1 before using
        // the result as a subscript.
        if (!v->IsInt() || v->GetInt() < 0 || v->GetInt() >= limit)
            return fail(), fallback;
        return v->GetInt();
    }

    float number(const Value& object, const char* key, float fallback) {
        const Value* v = member(object, key);
        if (!v)
            return fallback;
        // IsNumber takes integers as well as decimals, so 1 and 1.0 read the same here, unlike in
        // integer().
        if (!v->IsNumber())
            return fail(), fallback;
        return toFloat(v->GetDouble());
    }

    bool boolean(const Value& object, const char* key, bool fallback) {
        const Value* v = member(object, key);
        if (!v)
            return fallback;
        // Only true and false pass; 0 and 1 are numbers in JSON and count as faults.
        if (!v->IsBool())
            return fail(), fallback;
        return v->GetBool();
    }

    // Null when missing; a fault when present but not a string.
    const char* string(const Value& object, const char* key, bool required = false) {
        const Value* v = member(object, key);
        if (!v) {
            if (required)
                fail();
            return nullptr;
        }
        if (!v->IsString())
            return fail(), nullptr;
        // The characters belong to the parsed document, so the pointer must not be kept after
        // parsegltfJSON returns.
        return v->GetString();
    }

    // A present member of the given kind, or null (a fault when required or of another kind).
    const Value* array(const Value& object, const char* key, bool required = false) {
        const Value* v = member(object, key);
        if (!v) {
            if (required)
                fail();
            return nullptr;
        }
        return v->IsArray() ? v : (fail(), nullptr);
    }

    // Inside the body the parameter hides the method's own name. Callers can use the result with
    // the other reads straight away, since a non-null result is known to be an object.
    const Value* object(const Value& object, const char* key, bool required = false) {
        const Value* v = member(object, key);
        if (!v) {
            if (required)
                fail();
            return nullptr;
        }
        return v->IsObject() ? v : (fail(), nullptr);
    }

    // Exactly `count` numbers into out; out keeps its values when the key is missing.
    void floats(const Value& object, const char* key, float* out, unsigned count) {
        const Value* v = array(object, key);
        if (!v)
            return;
        // The size is tested before the first write, so a list of the wrong length leaves out as
        // it was. The caller must provide room for count floats in a row; several pass the address
        // of a vector's x, which relies on its components lying side by side in glTF's order.
        if (v->Size() != count)
            return (void)fail();
        for (unsigned i = 0; i < count; ++i) {
            // A bad entry in the middle leaves the earlier ones already written. That does no harm
            // because the fault makes the caller drop the whole result.
            if (!(*v)[i].IsNumber())
                return (void)fail();
            out[i] = toFloat((*v)[i].GetDouble());
        }
    }

    // A missing key and an empty list both give an empty vector; a bad entry also empties it and
    // records the fault.
    std::vector<float> floatList(const Value& object, const char* key) {
        std::vector<float> out;
        if (const Value* v = array(object, key))
            for (const Value& item : v->GetArray()) {
                if (!item.IsNumber())
                    return fail(), std::vector<float>{};
                out.push_back(toFloat(item.GetDouble()));
            }
        return out;
    }

    std::vector<uint32_t> indexList(const Value& object, const char* key, int limit, bool required = false) {
        std::vector<uint32_t> out;
        if (const Value* v = array(object, key, required))
            for (const Value& item : v->GetArray()) {
                // With a limit of 3, [0, 2] passes and [0, 3] is a fault. The test for negatives
                // is also what makes the cast to unsigned below keep the value. Duplicates are
                // kept.
                if (!item.IsInt() || item.GetInt() < 0 || item.GetInt() >= limit)
                    return fail(), std::vector<uint32_t>{};
                out.push_back(static_cast<uint32_t>(item.GetInt()));
            }
        return out;
    }

    // Calls read(entry) for every entry of the top-level array `key`; each entry must be an object.
    template <typename Record, typename Read>
    void records(const Value& root, const char* key, std::vector<Record>& out, Read read) {
        // Works for nested lists too: primitives, animation samplers and channels are read through
        // it. A missing list leaves out empty and is not a fault.
        const Value* list = array(root, key);
        if (!list)
            return;
        out.reserve(list->Size());
        for (const Value& entry : list->GetArray()) {
            // Tested before each entry, so after a fault no further entry is read, in this list or
            // in later ones read with the same Reader. Whenever read() runs, the lists read
            // earlier are therefore complete, and readAccessor depends on that.
            if (!ok)
                return;
            if (!entry.IsObject())
                return (void)fail();
            out.push_back(read(entry));
        }
    }
};

gltf_bufferView readBufferView(Reader& in, const Value& v) {
    gltf_bufferView view;
    view.buffer = in.index(v, "buffer", in.limits.buffers, true);
    view.byteLength = in.requiredInteger(v, "byteLength", 1);
    view.byteOffset = in.integer(v, "byteOffset", 0);
    // 0 stands for "not given"; readAccessor then replaces it with the size of one element.
    view.byteStride = in.integer(v, "byteStride", 0);
    // -1 marks a view without a target.
    view.target = in.integer(v, "target", -1);
    return view;
}

gltf_skin readSkin(Reader& in, const Value& v) {
    gltf_skin skin;
    skin.inverseBindMatrices = in.index(v, "inverseBindMatrices", in.limits.accessors);
    // Skins are read before nodes, so the joints are checked against the node count in Limits and
    // not against the node list, which is still empty at this point.
    skin.joints = in.indexList(v, "joints", in.limits.nodes, true);
    if (in.ok && skin.joints.empty())
        in.fail();
    // Unlike the other optional indices this one falls back to 0, so a skin without "skeleton"
    // looks the same as one that names node 0.
    skin.skeleton = in.index(v, "skeleton", in.limits.nodes, false, 0);
    return skin;
}

gltf_node readNode(Reader& in, const Value& v) {
    gltf_node node;
    node.children = in.indexList(v, "children", in.limits.nodes);
    // The three reads leave the values gltf_node starts with when their key is missing, so those
    // initial values serve as the defaults.
    in.floats(v, "translation", &node.translation.x, 3);
    in.floats(v, "rotation", &node.rotation.x, 4);
    in.floats(v, "scale", &node.scale.x, 3);
    float matrix[16];
    // Read after translation, rotation and scale, so a matrix replaces all three when a node has
    // both forms.
    if (in.member(v, "matrix")) {
        in.floats(v, "matrix", matrix, 16);
        // After a failed read the array may hold no values at all, so it must not be decomposed.
        if (in.ok) {
            Transform t;
            t.fromMatrix(matrix);
            node.translation = t.position;
            node.scale = t.scale;
            node.rotation = t.rotation;
        }
    }
    // -1 means no mesh; findFirstNodeWithMesh skips such nodes by testing for a negative value.
    node.mesh = in.index(v, "mesh", in.limits.meshes);
    node.skin = in.index(v, "skin", in.limits.skins);
    if (const char* name = in.string(v, "name"))
        node.name = name;
    node.weights = in.floatList(v, "weights");
    return node;
}

gltf_accessor readAccessor(Reader& in, const std::vector<gltf_bufferView>& views, const Value& v) {
    gltf_accessor a;
    const int32_t view = in.index(v, "bufferView", in.limits.bufferViews);
    if (view >= 0) {
        // The index was checked against the announced number of views, which equals views.size()
        // only once all views have been read without a fault. Buffer views must therefore be read
        // before accessors, and records() must stop at the first fault.
        const gltf_bufferView& b = views[view];
        a.bufferViewBuffer = b.buffer;
        a.bufferViewByteLength = b.byteLength;
        a.bufferViewByteOffset = b.byteOffset;
        a.byteStride = b.byteStride;
        a.target = b.target;
    }
    a.byteOffset = in.integer(v, "byteOffset", 0);
    // The lowest possible minimum lets any 32-bit integer through. An unknown component type is
    // not a fault: gltf_componentSize gives 0 for it, and so elementSize becomes 0.
    a.componentType =
        static_cast<gltf_type>(in.requiredInteger(v, "componentType", std::numeric_limits<int32_t>::min()));
    a.count = in.requiredInteger(v, "count");
    const char* type = in.string(v, "type", true);
    // A null type has already been recorded as a fault and must not reach strcmp. An unknown type
    // name gives 0 components without a fault.
    const int components = type ? gltf_componentCount(type) : 0;
    // A VEC3 of floats gives 4 x 3 = 12 bytes, a VEC4 of unsigned bytes 1 x 4 = 4.
    a.elementSize = gltf_componentSize(a.componentType) * components;
    // Elements without a stride lie back to back, so the step to the next one is the element's own
    // size: 12 for the VEC3 of floats.
    if (a.byteStride == 0)
        a.byteStride = a.elementSize;
    // Set when the values cannot be read straight from a buffer view: either no view is named, or
    // a sparse part replaces some of the values.
    a.noData = view < 0 || in.member(v, "sparse") != nullptr;
    // Here array() is called for its check alone: a "min" that is present but no list is a fault.
    // assignMinMax reads the member again and would pass over it silently.
    if (in.member(v, "min") && !in.array(v, "min"))
        return a;
    if (in.member(v, "max") && !in.array(v, "max"))
        return a;
    // One pair per component, so three for a VEC3 and none for an unknown type. Components without
    // both bounds keep a reset pair.
    a.minMax.resize(components);
    for (int c = 0; c < components; ++c)
        assignMinMax(a.minMax[c], a.componentType, c, v);
    return a;
}

gltf_primitive readPrimitive(Reader& in, const Value& v) {
    gltf_primitive p;
    const int accessors = in.limits.accessors;
    // The object itself is required, but each attribute in it is optional and stays -1 when
    // absent.
    if (const Value* attributes = in.object(v, "attributes", true)) {
        p.position = in.index(*attributes, "POSITION", accessors);
        p.normal = in.index(*attributes, "NORMAL", accessors);
        p.tangent = in.index(*attributes, "TANGENT", accessors);
        p.texcoord0 = in.index(*attributes, "TEXCOORD_0", accessors);
        p.texcoord1 = in.index(*attributes, "TEXCOORD_1", accessors);
        p.color0 = in.index(*attributes, "COLOR_0", accessors);
        p.joints0 = in.index(*attributes, "JOINTS_0", accessors);
        p.weights0 = in.index(*attributes, "WEIGHTS_0", accessors);
    }
    p.indices = in.index(v, "indices", accessors);
    p.material = in.index(v, "material", in.limits.materials);
    // -1 tells a primitive without a mode apart from mode 0, which is a valid value (points).
    p.mode = in.integer(v, "mode", -1);
    if (const Value* targets = in.array(v, "targets"))
        for (const Value& t : targets->GetArray()) {
            if (!t.IsObject())
                return in.fail(), p;
            // The values go in by position, so this order must match the order of the fields in
            // the target type. An attribute that the morph target lacks is -1.
            p.targets.push_back({in.index(t, "POSITION", accessors), in.index(t, "NORMAL", accessors),
                                 in.index(t, "TANGENT", accessors)});
        }
    return p;
}

gltf_mesh readMesh(Reader& in, const Value& v) {
    gltf_mesh mesh;
    // The nested call shares the document's Reader, so a fault in one primitive ends the reading
    // of meshes as well.
    in.records(v, "primitives", mesh.primitives, [&](const Value& p) { return readPrimitive(in, p); });
    mesh.weights = in.floatList(v, "weights");
    return mesh;
}

gltf_image readImage(Reader& in, const Value& v) {
    gltf_image image;
    if (const char* uri = in.string(v, "uri"))
        image.uri = uri;
    if (const char* mime = in.string(v, "mimeType"))
        image.mimeType = mime;
    // -1 when the image names no buffer view.
    image.bufferView = in.index(v, "bufferView", in.limits.bufferViews);
    return image;
}

gltf_sampler readSampler(Reader& in, const Value& v) {
    gltf_sampler s;
    // The sampler's own initial values are passed as fallbacks, so its defaults are written down
    // in one place, the type.
    s.minFilter = in.integer(v, "minFilter", s.minFilter);
    s.magFilter = in.integer(v, "magFilter", s.magFilter);
    s.wrapS = in.integer(v, "wrapS", s.wrapS);
    s.wrapT = in.integer(v, "wrapT", s.wrapT);
    return s;
}

gltf_texture readTexture(Reader& in, const Value& v) {
    // Filled by position, sampler before source; either is -1 when missing.
    return {in.index(v, "sampler", in.limits.samplers), in.index(v, "source", in.limits.images)};
}

// Leaves info and factor alone when the texture is missing, but once the texture object is there
// its "index" is required. factorKey and factor go together: a key with a null factor would be
// dereferenced. For example, "normalTexture": {"index": 0, "scale": 0.5} sets normalScale to 0.5.
void readTextureInfo(Reader& in, const Value& parent, const char* key, gltf_textureInfo& info,
                     const char* factorKey = nullptr, float* factor = nullptr) {
    const Value* v = in.object(parent, key);
    if (!v)
        return;
    info.index = in.index(*v, "index", in.limits.textures, true);
    info.texCoord = in.integer(*v, "texCoord", 0);
    if (factorKey)
        *factor = in.number(*v, factorKey, *factor);
}

// The names are compared with case, so "mask" is a fault. A missing key means opaque.
gltf_alphaMode alphaMode(Reader& in, const Value& v) {
    const char* mode = in.string(v, "alphaMode");
    if (!mode || std::strcmp(mode, "OPAQUE") == 0)
        return gltf_alphaOpaque;
    if (std::strcmp(mode, "MASK") == 0)
        return gltf_alphaMask;
    if (std::strcmp(mode, "BLEND") == 0)
        return gltf_alphaBlend;
    in.fail();
    return gltf_alphaOpaque;
}

gltf_material readMaterial(Reader& in, const Value& v) {
    gltf_material m;
    // Without this object the base colour, metallic and roughness values stay as gltf_material
    // starts them. The same holds for each key missing inside it.
    if (const Value* pbr = in.object(v, "pbrMetallicRoughness")) {
        in.floats(*pbr, "baseColorFactor", &m.baseColorFactor.x, 4);
        readTextureInfo(in, *pbr, "baseColorTexture", m.baseColorTexture);
        m.metallicFactor = in.number(*pbr, "metallicFactor", m.metallicFactor);
        m.roughnessFactor = in.number(*pbr, "roughnessFactor", m.roughnessFactor);
        readTextureInfo(in, *pbr, "metallicRoughnessTexture", m.metallicRoughnessTexture);
    }
    readTextureInfo(in, v, "normalTexture", m.normalTexture, "scale", &m.normalScale);
    readTextureInfo(in, v, "occlusionTexture", m.occlusionTexture, "strength", &m.occlusionStrength);
    readTextureInfo(in, v, "emissiveTexture", m.emissiveTexture);
    in.floats(v, "emissiveFactor", &m.emissiveFactor.x, 3);
    m.alphaMode = alphaMode(in, v);
    m.alphaCutoff = in.number(v, "alphaCutoff", m.alphaCutoff);
    m.doubleSided = in.boolean(v, "doubleSided", m.doubleSided);
    return m;
}

gltf_camera readCamera(Reader& in, const Value& v) {
    gltf_camera c;
    const char* type = in.string(v, "type", true);
    if (!type)
        return c;
    if (std::strcmp(type, "perspective") == 0) {
        c.type = gltf_perspective;
        if (const Value* p = in.object(v, "perspective")) {
            // A parameter that is missing reads as 0, so 0 cannot be told from "not given"; this
            // goes for zfar too.
            c.aspectRatio = in.number(*p, "aspectRatio", 0.0f);
            c.yfov = in.number(*p, "yfov", 0.0f);
            c.zfar = in.number(*p, "zfar", 0.0f);
            c.znear = in.number(*p, "znear", 0.0f);
        }
    } else if (std::strcmp(type, "orthographic") == 0) {
        c.type = gltf_orthographic;
        if (const Value* o = in.object(v, "orthographic")) {
            c.xmag = in.number(*o, "xmag", 0.0f);
            c.ymag = in.number(*o, "ymag", 0.0f);
            c.zfar = in.number(*o, "zfar", 0.0f);
            c.znear = in.number(*o, "znear", 0.0f);
        }
    } else {
        // A camera type other than the two above rejects the whole document.
        in.fail();
    }
    return c;
}

gltf_animationPath animationPath(const char* path) {
    // The position in this list is cast to the enum, so the order must match the values of
    // gltf_animationPath: "scale" is at 2 and becomes the value 2.
    static const char* const names[] = {"translation", "rotation", "scale", "weights"};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(path, names[i]) == 0)
            return static_cast<gltf_animationPath>(i);
    // An unknown path is not a fault, unlike an unknown interpolation: only its channel is marked,
    // and the rest of the animation is kept.
    return gltf_pathUnknown;
}

gltf_interpolation interpolation(Reader& in, const Value& v) {
    const char* name = in.string(v, "interpolation");
    if (!name || std::strcmp(name, "LINEAR") == 0)
        return gltf_linear;
    if (std::strcmp(name, "STEP") == 0)
        return gltf_step;
    if (std::strcmp(name, "CUBICSPLINE") == 0)
        return gltf_cubicSpline;
    // The Reader passed in belongs to one animation, so an unknown name empties that animation and
    // leaves the document's result alone.
    in.fail();
    return gltf_linear;
}

// Faults inside an animation stay with it: it is kept without samplers or channels (so that the
// first animation is still the document's first), which the importers skip, and the rest of the
// document is read as usual.
gltf_animation readAnimation(const Limits& limits, const Value& v, size_t number) {
    // A separate Reader keeps the fault local: its ok is not copied back to the document's Reader.
    Reader in;
    in.limits = limits;
    gltf_animation a;
    if (v.IsObject()) {
        // Samplers come first because channels refer to them by index, and their count is not
        // among the Limits.
        in.records(v, "samplers", a.samplers, [&](const Value& s) {
            gltf_animation_sampler sampler;
            sampler.input = in.index(s, "input", in.limits.accessors, true);
            sampler.interpolation = interpolation(in, s);
            sampler.output = in.index(s, "output", in.limits.accessors, true);
            return sampler;
        });
        // If a sampler had a fault this count may be too small, but then records() reads no
        // channel and the count goes unused.
        const int samplerCount = static_cast<int>(a.samplers.size());
        in.records(v, "channels", a.channels, [&](const Value& c) {
            gltf_animation_channel channel;
            channel.sampler = in.index(c, "sampler", samplerCount, true);
            if (const Value* target = in.object(c, "target", true)) {
                // A channel may leave out its node and then has -1, while the target object and
                // its path are required.
                channel.node = in.index(*target, "node", in.limits.nodes);
                const char* path = in.string(*target, "path", true);
                channel.path = path ? animationPath(path) : gltf_pathUnknown;
            }
            return channel;
        });
    }
    if (v.IsObject() && in.ok)
        return a;
    std::fprintf(stderr, "GLTF: animation %zu has a missing key, a wrong type or an index outside its array; skipped\n",
                 number);
    // Returning an empty animation, and not leaving it out, keeps the later ones at their places:
    // if number 1 of three is faulty, number 2 is still found at index 2.
    return {};
}

void readAnimations(Reader& in, const Value& root, std::vector<gltf_animation>& out) {
    // Uses member() and not array(), since array() would record a fault and so reject the document
    // over its animations.
    const Value* list = in.member(root, "animations");
    if (!list)
        return;
    if (!list->IsArray()) {
        std::fprintf(stderr, "GLTF: \"animations\" is not a list; skipped\n");
        return;
    }
    out.reserve(list->Size());
    // out.size() is taken before the new entry is added, so it is the entry's own position,
    // counted from 0, for the message.
    for (const Value& entry : list->GetArray())
        out.push_back(readAnimation(in.limits, entry, out.size()));
}

// Size of a top-level array, 0 when missing; a fault when present and not an array.
int arraySize(Reader& in, const Value& root, const char* key) {
    const Value* v = in.array(root, key);
    return v ? static_cast<int>(v->Size()) : 0;
}

// True when following children from any node never comes back to a node on the current path.
bool nodeTreeIsAcyclic(const std::vector<gltf_node>& nodes) {
    // 0 unvisited, 1 on the path being explored, 2 done. Iterative, so depth costs no stack.
    std::vector<unsigned char> state(nodes.size(), 0);
    std::vector<std::pair<uint32_t, size_t>> path; // node, next child to visit
    // Every node is tried as a start, not just the roots: in a closed ring each node has a parent,
    // so a search from the roots would miss it.
    for (uint32_t start = 0; start < nodes.size(); ++start) {
        if (state[start] != 0)
            continue;
        state[start] = 1;
        path.push_back({start, 0});
        while (!path.empty()) {
            // Both names refer into the vector's last entry, so next++ advances the stored
            // position. push_back may move the entries, so neither name is used after it.
            auto& [node, next] = path.back();
            if (next == nodes[node].children.size()) {
                state[node] = 2;
                path.pop_back();
                continue;
            }
            // The subscript into state is in range because indexList checked each child against
            // the node count. That holds only when all nodes were read, so the caller must test ok
            // first.
            const uint32_t child = nodes[node].children[next++];
            // For 0 -> 1 -> 0 the search stands at 1, finds 0 still on the path and reports the
            // cycle; a node that lists itself is caught in the same way. A child in state 2 is
            // skipped, so two parents sharing a child is no cycle.
            if (state[child] == 1)
                return false;
            if (state[child] == 0) {
                state[child] = 1;
                path.push_back({child, 0});
            }
        }
    }
    return true;
}

bool versionSupported(Reader& in, const Value& root) {
    const Value* asset = in.object(root, "asset", true);
    const char* version = asset ? in.string(*asset, "version", true) : nullptr;
    // atof reads just the leading number, so "2.0" passes and "3.0" does not. Text without a
    // number gives 0 and passes as well.
    return version && std::atof(version) < 3.0;
}

gltf_buffer readBuffer(Reader& in, const Value& v) {
    gltf_buffer buffer;
    buffer.byteLength = in.requiredInteger(v, "byteLength", 1);
    // A buffer may come without a uri, as in a GLB file, where the bytes sit in the binary chunk.
    if (const char* uri = in.string(v, "uri"))
        buffer.uri = uri;
    return buffer;
}

} // namespace

// Returns 0 for an unknown type, so callers can use the result as a test as well as a size.
int gltf_componentSize(int32_t componentType) {
    switch (componentType) {
    case gltf_byte:
    case gltf_unsignedByte: return 1;
    case gltf_short:
    case gltf_unsignedShort: return 2;
    case gltf_unsignedInt:
    case gltf_float: return 4;
    default: return 0;
    }
}

// type must not be null. Names are matched with case, and 0 means unknown.
int gltf_componentCount(const char* type) {
    static const struct {
        const char* name;
        int components;
    } types[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT2", 4}, {"MAT3", 9}, {"MAT4", 16}};
    for (const auto& t : types)
        if (std::strcmp(type, t.name) == 0)
            return t.components;
    return 0;
}

void assignMinMax(gltf_minMaxPair& pair, gltf_type componentType, unsigned component,
                  const rapidjson::Value& accessor) {
    // Reset before the checks, so each early return leaves a cleared pair and not old values.
    // Faulty bounds are not reported here, since this function has no Reader.
    pair = {};
    if (!accessor.IsObject())
        return;
    auto minIt = accessor.FindMember("min"), maxIt = accessor.FindMember("max");
    if (minIt == accessor.MemberEnd() || maxIt == accessor.MemberEnd())
        return;
    const Value& low = minIt->value;
    const Value& high = maxIt->value;
    // The lists may be shorter than the number of components: with "min": [0, 0], component 2
    // keeps its reset pair. Both bounds must be usable or neither is stored.
    if (!low.IsArray() || !high.IsArray() || component >= low.Size() || component >= high.Size())
        return;
    if (!low[component].IsNumber() || !high[component].IsNumber())
        return;

    // Clamped into the type's range before the conversion, which is undefined outside it.
    auto store = [componentType](gltf_minMaxPair::Value& out, double v) {
        // For an unsigned byte 300 becomes 255 and -5 becomes 0; a value inside the range loses
        // its fraction in the cast, so 12.7 becomes 12.
        auto fit = [v](double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); };
        switch (componentType) {
        case gltf_byte: out.i8 = static_cast<int8_t>(fit(-128, 127)); break;
        case gltf_unsignedByte: out.u8 = static_cast<uint8_t>(fit(0, 255)); break;
        case gltf_short: out.i16 = static_cast<int16_t>(fit(-32768, 32767)); break;
        case gltf_unsignedShort: out.u16 = static_cast<uint16_t>(fit(0, 65535)); break;
        case gltf_unsignedInt: out.u32 = static_cast<uint32_t>(fit(0, 4294967295.0)); break;
        case gltf_float: out.f32 = toFloat(v); break;
        // Nothing is written for an unknown type. For the others just the member that matches
        // componentType is set, so it has to be read back through that same member.
        default: break;
        }
    };
    store(pair.min, low[component].GetDouble());
    store(pair.max, high[component].GetDouble());
}

// json must end with a null character. The three outputs are written only after the last check has
// passed, so they are unchanged whenever the result is false.
bool parsegltfJSON(const char* json, std::string* uriOut, int* byteLengthOut, gltf_asset* asset) {
    if (!json || !asset)
        return false;
    rapidjson::Document doc;
    doc.Parse<parseFlags>(json);
    if (doc.HasParseError() || !doc.IsObject()) {
        std::fprintf(stderr, "GLTF: the document is not a JSON object\n");
        return false;
    }
    // One Reader serves the whole document, so a fault in any section below shows up in the single
    // check of ok after the last one.
    Reader in;
    if (!versionSupported(in, doc)) {
        std::fprintf(stderr, "GLTF: missing \"asset\" version, or version 3 or later\n");
        return false;
    }
    Limits& l = in.limits;
    // All counts are taken before any record is read, since skins refer to nodes and accessors
    // that come later. An array of the wrong type is already a fault here.
    l.buffers = arraySize(in, doc, "buffers");
    l.bufferViews = arraySize(in, doc, "bufferViews");
    l.nodes = arraySize(in, doc, "nodes");
    l.meshes = arraySize(in, doc, "meshes");
    l.accessors = arraySize(in, doc, "accessors");
    l.skins = arraySize(in, doc, "skins");
    l.materials = arraySize(in, doc, "materials");
    l.textures = arraySize(in, doc, "textures");
    l.images = arraySize(in, doc, "images");
    l.samplers = arraySize(in, doc, "samplers");

    // Filled locally and moved into *asset at the end, so a rejected document leaves the caller's
    // asset alone.
    gltf_asset a;
    in.records(doc, "buffers", a.buffers, [&](const Value& v) { return readBuffer(in, v); });
    in.records(doc, "bufferViews", a.bufferViews, [&](const Value& v) { return readBufferView(in, v); });
    in.records(doc, "skins", a.skins, [&](const Value& v) { return readSkin(in, v); });
    in.records(doc, "nodes", a.nodes, [&](const Value& v) { return readNode(in, v); });
    // Must stay after "bufferViews": readAccessor copies fields out of the finished views. The
    // other sections check their references against the counts alone.
    in.records(doc, "accessors", a.accessors, [&](const Value& v) { return readAccessor(in, a.bufferViews, v); });
    in.records(doc, "meshes", a.meshes, [&](const Value& v) { return readMesh(in, v); });
    in.records(doc, "images", a.images, [&](const Value& v) { return readImage(in, v); });
    in.records(doc, "samplers", a.samplers, [&](const Value& v) { return readSampler(in, v); });
    in.records(doc, "textures", a.textures, [&](const Value& v) { return readTexture(in, v); });
    in.records(doc, "materials", a.materials, [&](const Value& v) { return readMaterial(in, v); });
    in.records(doc, "cameras", a.cameras, [&](const Value& v) { return readCamera(in, v); });
    readAnimations(in, doc, a.animations);

    // Must come before the cycle check, which uses children as subscripts and needs the complete
    // node list.
    if (!in.ok) {
        std::fprintf(stderr, "GLTF: a key is missing, has the wrong type or points outside its array\n");
        return false;
    }
    if (!nodeTreeIsAcyclic(a.nodes)) {
        std::fprintf(stderr, "GLTF: the node tree has a cycle\n");
        return false;
    }
    // With several buffers there is no single binary to name.
    const gltf_buffer only = a.buffers.size() == 1 ? a.buffers[0] : gltf_buffer{};
    *asset = std::move(a);
    // The copy was taken before the asset was moved from, so it is still valid here. Without
    // exactly one buffer it is a default gltf_buffer, and the outputs get that buffer's values.
    if (uriOut)
        *uriOut = only.uri;
    if (byteLengthOut)
        *byteLengthOut = only.byteLength;
    return true;
}
