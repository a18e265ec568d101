#pragma once
// Which shaders of a data folder the renderers may draw in sprite runs, and the program of their own
// that stands in for each: the text file the asset generator writes beside the shaders.
//
//   sprite-runs 1
//   <program> <kind> <stand-in> glsl:<digest> hlsl:<digest>
//
// <program> is a shader's base name (tiles for tiles.vert, tiles.frag and tiles.hlsl). <kind> says
// what a run takes from the program's uniforms besides mvMat and projMat: textured (nothing; texel
// x vertex colour), fading (alpha, which scales the texel's opacity) or colour (color, the whole
// quad in it). <stand-in> is the base name of the renderer's program that draws the run, beside the
// shaders: the textured and fading kinds share one, colour has another. The digests
// (ShaderDigest.h) are of the program's sources as the table was made for them, one per shading
// language. Empty lines and lines starting with '#' are comments.
// Reading checks everything a renderer relies on and refuses the whole table otherwise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SpriteRunEntry {
    enum Kind { Textured, Fading, Colour };
    std::string program;
    Kind kind = Textured;
    std::string standIn;
    uint64_t glslDigest = 0;
    uint64_t hlslDigest = 0;
};

class SpriteRunTable {
public:
    static constexpr const char* fileName = "sprite-runs.txt";
    static constexpr size_t maxBytes = 65536; // far more than a table of every shader needs

    std::vector<SpriteRunEntry> entries;

    // False, with the line and the reason in `error`, for anything but a well-formed table.
    bool parse(std::string_view text, std::string& error);
    // The text parse reads back, with a comment saying what it is.
    std::string write() const;
    const SpriteRunEntry* find(std::string_view program) const;

    static const char* kindName(SpriteRunEntry::Kind kind);
    // A base name a table may give: letters, digits, '-', '_' and '.', not starting with '.', so
    // that it never leaves the folder.
    static bool isPlainName(std::string_view name);
};
