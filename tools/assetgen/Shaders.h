#pragma once
// GLSL sources of the game's five shader programs. They use GLSL 1.20 (attribute/varying,
// gl_FragColor), which both the OpenGL 3.0 context and its 2.1 fallback accept; every vertex shader
// declares the four inputs of the position-uv-colour-normal vertex so that the engine can point all of
// them, and each program declares exactly the uniforms the game sends to it (plus its sampler, which
// stays on texture unit 0).
#include <string>
#include <vector>

struct ShaderSource {
    std::string name; // base name; the files are name + ".vert" and name + ".frag"
    std::string vertex;
    std::string fragment;
};

const std::vector<ShaderSource>& shaderSources();
