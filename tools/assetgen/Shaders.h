#pragma once
// GLSL sources of the game's five shader programs. They use GLSL 1.20 (attribute/varying,
// gl_FragColor), which both the OpenGL 3.0 context and its 2.1 fallback accept; every vertex shader
// declares the four inputs of the position-uv-colour-normal vertex so that the engine can point all of
// them, and each program declares exactly the uniforms the game sends to it (plus its sampler, which
// stays on texture unit 0).
// The same list says which programs the renderers may draw in sprite runs, and with which program
// of their own (a stand-in, whose sources are in data/shaders): spriteRunTable turns it into the
// table written beside the shaders, with the digest of each sprite program's GLSL and HLSL sources.
#include "engine/batching/SpriteRunTable.h"

#include <string>
#include <vector>

struct ShaderSource {
    std::string name; // base name; the files are name + ".vert" and name + ".frag", and name + ".hlsl"
    std::string vertex;
    std::string fragment;
    bool runs = false; // a sprite program that the renderers may draw in runs of runKind
    SpriteRunEntry::Kind runKind = SpriteRunEntry::Textured;
};

// The renderers' stand-ins: textured and fading sprites, and one-colour sprites.
inline const char* const texturedStandIn = "sprite-run-textured";
inline const char* const flatStandIn = "sprite-run-flat";

const std::vector<ShaderSource>& shaderSources();
// The sprite programs of shaderSources, with the HLSL sources read from hlslFolder; false with the
// reason when one of them cannot be read.
bool spriteRunTable(const std::string& hlslFolder, SpriteRunTable& table, std::string& error);
