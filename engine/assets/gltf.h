#pragma once
// In-memory model of a glTF 2.0 document: plain records filled by parsegltfJSON (gltfParse.cpp) and
// read by the mesh and skeleton importers. The bytes of the buffers stay outside the model: the
// importer resolves each buffer's uri (or the GLB's BIN chunk), holds the data, and checks every read
// from it against its real length.
//
// An index is a signed 32-bit position in another array of the asset, -1 when absent. parsegltfJSON
// accepts a document only when every index the importers follow lies inside its array and the node
// tree has no cycle, so code working on a parsed asset may follow them without checking again.
#include "engine/math/matrixMath.h"

#include <rapidjson/fwd.h>

#include <cstdint>
#include <string>
#include <vector>

// Component types of an accessor (the OpenGL type constants glTF uses). Other values are kept as
// read and have an element size of 0.
enum gltf_type : int32_t {
    gltf_byte = 5120,
    gltf_unsignedByte = 5121,
    gltf_short = 5122,
    gltf_unsignedShort = 5123,
    gltf_unsignedInt = 5125,
    gltf_float = 5126,
};

// Bytes per component: 1, 2 or 4, 0 for an unknown type.
int gltf_componentSize(int32_t componentType);
// Components per element for an accessor "type" ("SCALAR" 1 ... "MAT4" 16), 0 for anything else.
int gltf_componentCount(const char* type);

struct gltf_buffer {
    std::string uri; // empty when absent (the BIN chunk of a GLB)
    int32_t byteLength = 0;
};

struct gltf_bufferView {
    int32_t buffer = 0;
    int32_t byteLength = 0; // in bytes
    int32_t byteOffset = 0; // in bytes from the start of the buffer
    int32_t byteStride = 0; // in bytes between elements; 0 = tightly packed
    int32_t target = -1;    // 34962 vertex data, 34963 index data, -1 unknown
};

// Bounds of one component, stored in the accessor's component type (a 32-bit slot each).
struct gltf_minMaxPair {
    union Value {
        uint32_t u32; // first, so that {} zeroes all four bytes
        int8_t i8;
        uint8_t u8;
        int16_t i16;
        uint16_t u16;
        float f32;
    };
    Value min{};
    Value max{};
};
static_assert(sizeof(gltf_minMaxPair) == 8);

struct gltf_accessor {
    // Copy of the buffer view's fields: all 0 and target -1 when the accessor has no buffer view.
    int32_t bufferViewBuffer = 0;
    int32_t bufferViewByteLength = 0;
    int32_t bufferViewByteOffset = 0;
    int32_t byteStride = 0; // the view's stride, or elementSize when that is 0
    int32_t target = -1;
    int32_t byteOffset = 0; // in bytes from the start of the buffer view
    gltf_type componentType = gltf_float;
    int32_t elementSize = 0;             // bytes per element: component size x components
    int32_t count = 0;                   // elements
    bool noData = false;                 // no buffer view, or sparse: nothing the importers can read
    std::vector<gltf_minMaxPair> minMax; // one per component
};

struct gltf_node {
    std::vector<uint32_t> children;
    vec3f translation{0, 0, 0};
    Quaternion rotation{0, 0, 0, 1};
    vec3f scale{1, 1, 1};
    int32_t mesh = -1;
    int32_t skin = -1;
    std::string name; // empty when the node has none
    std::vector<float> weights;
};

// Accessor indices of one morph target's attributes.
struct gltf_primitive_target {
    int32_t position = -1;
    int32_t normal = -1;
    int32_t tangent = -1;
};

struct gltf_primitive {
    int32_t position = -1; // accessor indices of the attributes
    int32_t normal = -1;
    int32_t tangent = -1;
    int32_t texcoord0 = -1;
    int32_t texcoord1 = -1;
    int32_t color0 = -1;
    int32_t joints0 = -1;
    int32_t weights0 = -1;
    int32_t indices = -1;
    int32_t material = -1;
    int32_t mode = -1;                          // as written; the importer treats every primitive as triangles
    std::vector<gltf_primitive_target> targets; // morph targets, not imported
};

struct gltf_mesh {
    std::vector<gltf_primitive> primitives;
    std::vector<float> weights;
};

struct gltf_skin {
    int32_t inverseBindMatrices = -1; // accessor of MAT4 floats; -1 = identity matrices
    std::vector<uint32_t> joints;     // node indices
    int32_t skeleton = 0;             // node index of the common root
};

enum gltf_animationPath : int32_t {
    gltf_pathUnknown = -1, // a path of an extension: ignored
    gltf_pathTranslation = 0,
    gltf_pathRotation = 1,
    gltf_pathScale = 2,
    gltf_pathWeights = 3,
};

struct gltf_animation_channel {
    int32_t sampler = -1; // index into the animation's own samplers
    int32_t node = -1;
    gltf_animationPath path = gltf_pathUnknown;
};

enum gltf_interpolation : int32_t { gltf_linear = 0, gltf_step = 1, gltf_cubicSpline = 2 };

struct gltf_animation_sampler {
    int32_t input = -1; // accessor of key times, in seconds
    gltf_interpolation interpolation = gltf_linear;
    int32_t output = -1; // accessor of key values
};

struct gltf_animation {
    std::vector<gltf_animation_channel> channels;
    std::vector<gltf_animation_sampler> samplers;
};

// A texture reference of a material.
struct gltf_textureInfo {
    int32_t index = -1;   // into textures
    int32_t texCoord = 0; // which TEXCOORD_n set
};

enum gltf_alphaMode : int32_t { gltf_alphaOpaque = 0, gltf_alphaMask = 1, gltf_alphaBlend = 2 };

struct gltf_material {
    vec4f baseColorFactor{1, 1, 1, 1};
    gltf_textureInfo baseColorTexture;
    float metallicFactor = 1.0f;
    float roughnessFactor = 1.0f;
    gltf_textureInfo metallicRoughnessTexture;
    gltf_textureInfo normalTexture;
    float normalScale = 1.0f;
    gltf_textureInfo occlusionTexture;
    float occlusionStrength = 1.0f;
    gltf_textureInfo emissiveTexture;
    vec3f emissiveFactor{0, 0, 0};
    gltf_alphaMode alphaMode = gltf_alphaOpaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
};

struct gltf_texture {
    int32_t sampler = -1;
    int32_t source = -1; // image
};

struct gltf_image {
    std::string uri;
    std::string mimeType;
    int32_t bufferView = -1;
};

struct gltf_sampler {
    int32_t minFilter = 9987; // GL_LINEAR_MIPMAP_LINEAR
    int32_t magFilter = 9729; // GL_LINEAR
    int32_t wrapS = 10497;    // GL_REPEAT
    int32_t wrapT = 10497;
};

enum gltf_cameraType : int32_t { gltf_perspective = 0, gltf_orthographic = 1 };

struct gltf_camera {
    gltf_cameraType type = gltf_perspective;
    float aspectRatio = 0.0f; // perspective; 0 = that of the viewport
    float yfov = 0.0f;        // perspective, radians
    float xmag = 0.0f;        // orthographic half width
    float ymag = 0.0f;        // orthographic half height
    float zfar = 0.0f;        // 0 = infinite (perspective only)
    float znear = 0.0f;
};

struct gltf_asset {
    std::vector<gltf_animation> animations;
    std::vector<gltf_buffer> buffers;
    std::vector<gltf_bufferView> bufferViews;
    std::vector<gltf_node> nodes;
    std::vector<gltf_mesh> meshes;
    std::vector<gltf_accessor> accessors;
    std::vector<gltf_material> materials;
    std::vector<gltf_skin> skins;
    std::vector<gltf_image> images;
    std::vector<gltf_texture> textures;
    std::vector<gltf_sampler> samplers;
    std::vector<gltf_camera> cameras;
};

// Fills asset from the glTF JSON text (NUL-terminated; parsing stops after the first JSON value).
// uriOut and byteLengthOut, when not null, get the "uri" (empty when absent) and "byteLength" of the
// only buffer when the document has exactly one. False, with asset untouched, when the text is not
// JSON, "asset" or its "version" is missing, the version is 3 or more, a key glTF requires is missing,
// a value has the wrong type, an index points outside its array or the node tree has a cycle. Such a
// fault inside an animation only empties that animation (no samplers, no channels), with a message.
bool parsegltfJSON(const char* json, std::string* uriOut, int* byteLengthOut, gltf_asset* asset);

// Bounds of component `component` from the accessor's "min" and "max", converted to componentType
// (clamped to its range); both 0 when either array is missing or too short, and for unknown types.
void assignMinMax(gltf_minMaxPair& pair, gltf_type componentType, unsigned component, const rapidjson::Value& accessor);
