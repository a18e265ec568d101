#pragma once
// What a shader's folder says about drawing it in sprite runs: the renderers ask at load, with the
// digest of the source they read. A folder without a sprite-run table (SpriteRunTable.h) asks for no
// runs; a program the table does not list draws on its own. Every other refusal has a reason, which
// the renderer writes on standard error: a damaged table, a source that is not the one the table was
// made for, a stand-in whose files are missing.
#include "engine/batching/SpriteRunTable.h"

#include <initializer_list>
#include <string>

struct SpriteRunVerdict {
    bool runs = false; // the program may be drawn in runs
    SpriteRunEntry::Kind kind = SpriteRunEntry::Textured;
    std::string standIn; // the stand-in's path without suffix, beside the shader
    std::string refusal; // why not, when the table names the program or is damaged
};

enum class ShadingLanguage { Glsl, Hlsl };

// For the shader at basePath (its path without suffix) whose sources have that digest; the stand-in
// must have a readable file for each of standInSuffixes.
SpriteRunVerdict checkSpriteRun(const std::string& basePath, ShadingLanguage language, uint64_t digest,
                                std::initializer_list<const char*> standInSuffixes);

// The HLSL source with each line `#include "name"` replaced by the text of name in folder, as the
// compiler reads it (nested up to eight deep); false with the reason for a name it cannot read.
bool hlslWithIncludes(const std::string& folder, const std::string& source, std::string& expanded, std::string& error);

// The folder part of a path, "." when it has none; and the last part.
std::string folderOf(const std::string& path);
std::string fileNameOf(const std::string& path);
