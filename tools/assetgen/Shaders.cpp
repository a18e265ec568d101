#include "tools/assetgen/Shaders.h"

#include "engine/batching/ShaderDigest.h"
#include "engine/batching/SpriteRunCheck.h"

#include <fstream>
#include <iterator>

namespace {

const char* const inputs = R"(attribute vec3 inVertex;
attribute vec2 inTexCoord;
attribute vec3 inColor;
attribute vec3 inNormal;
)";

// Sprite placed by the camera: model-view then projection.
const char* const spriteVertexBody = R"(
uniform mat4 mvMat;
uniform mat4 projMat;
varying vec2 texCoord;
varying vec3 vertexColor;

void main() {
    texCoord = inTexCoord;
    vertexColor = inColor;
    gl_Position = projMat * mvMat * vec4(inVertex, 1.0);
}
)";

// GLSL allows only comments and white space before #version, so this must come first in each
// source. It also returns a std::string, which lets the raw character pointers after it be joined
// with +.
std::string header(const char* role) { return std::string("#version 120\n// ") + role + "\n"; }

std::string spriteVertex(const char* role) { return header(role) + inputs + spriteVertexBody; }

// Both text programs colour their glyphs the same way.
std::string atlasFragment() {
    // The red channel becomes alpha: a texel of 0.5 gives a half-opaque pixel in the full vertex
    // colour.
    return header("Glyph atlas (one channel) as coverage, the vertex colour as colour.") + R"(
uniform sampler2D atlas;
varying vec2 texCoord;
varying vec3 vertexColor;

void main() {
    gl_FragColor = vec4(vertexColor, texture2D(atlas, texCoord).r);
}
)";
}

std::vector<ShaderSource> makeSources() {
    std::vector<ShaderSource> s;
    s.push_back({"tiles", spriteVertex("Textured sprite: tiles, people, planes, markers."),
                 header("Texture tinted by the vertex colour (white on the sprite quad).") + R"(
uniform sampler2D image;
varying vec2 texCoord;
varying vec3 vertexColor;

void main() {
    gl_FragColor = texture2D(image, texCoord) * vec4(vertexColor, 1.0);
}
)",
                 true, SpriteRunEntry::Textured});
    s.push_back({"particle", spriteVertex("Textured sprite that fades: smoke puffs."),
                 header("Texture whose opacity is multiplied by alpha (1 opaque, 0 invisible).") + R"(
uniform sampler2D image;
uniform float alpha;
varying vec2 texCoord;
varying vec3 vertexColor;

void main() {
    vec4 texel = texture2D(image, texCoord);
    gl_FragColor = vec4(texel.rgb * vertexColor, texel.a * alpha);
}
)",
                 true, SpriteRunEntry::Fading});
    // No run flag is given here or for "text", so both keep runs = false and spriteRunTable skips
    // them.
    s.push_back({"basic-fixed-text", spriteVertex("Text mesh placed in the scene like a sprite."), atlasFragment()});
    s.push_back({"color", header("Untextured sprite quad: gauges and heat tints.") + inputs + R"(
uniform mat4 mvMat;
uniform mat4 projMat;

void main() {
    gl_Position = projMat * mvMat * vec4(inVertex, 1.0);
}
)",
                 header("The whole quad in one RGBA colour.") + R"(
uniform vec4 color;

void main() {
    gl_FragColor = color;
}
)",
                 true, SpriteRunEntry::Colour});
    // There is no matrix and w stays 1, so no perspective applies: x = 10 with scale 0.002 and pos
    // -1 lands at -0.98.
    s.push_back({"text", header("Text laid out in pixels: clip position = vertex * scale + pos.") + inputs + R"(
uniform vec3 pos;
uniform vec3 scale;
varying vec2 texCoord;
varying vec3 vertexColor;

void main() {
    texCoord = inTexCoord;
    vertexColor = inColor;
    gl_Position = vec4(inVertex * scale + pos, 1.0);
}
)",
                 atlasFragment()});
    return s;
}

} // namespace

const std::vector<ShaderSource>& shaderSources() {
    static const std::vector<ShaderSource> sources = makeSources();
    return sources;
}

bool spriteRunTable(const std::string& hlslFolder, SpriteRunTable& table, std::string& error) {
    // Entries are added as the loop goes, so after a false return the table may hold only the
    // first few programs.
    table.entries.clear();
    for (const ShaderSource& shader : shaderSources()) {
        if (!shader.runs)
            continue;
        const std::string path = hlslFolder + "/" + shader.name + ".hlsl";
        std::ifstream file(path, std::ios::binary);
        // These iterators read the stream buffer directly and leave the stream's flags alone, so
        // !file below reports a failed open, and an empty file passes that test.
        std::string hlsl((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), expanded;
        if (!file || !hlslWithIncludes(hlslFolder, hlsl, expanded, error)) {
            error = path + ": " + (error.empty() ? "cannot be read" : error);
            return false;
        }
        SpriteRunEntry entry;
        entry.program = shader.name;
        entry.kind = shader.runKind;
        entry.standIn = shader.runKind == SpriteRunEntry::Colour ? flatStandIn : texturedStandIn;
        entry.glslDigest = programDigest(shader.vertex, shader.fragment);
        // Hashing the expanded text lets an edit in an included file change the digest too.
        entry.hlslDigest = shaderDigest(expanded);
        table.entries.push_back(entry);
    }
    return true;
}
