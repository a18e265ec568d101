/*
 * Reads, writes and searches the text table of programs that may be drawn in runs. Parsing takes a
 * line at a time: blank and comment lines are skipped, the first other line must be the header,
 * and each later one is split into fields, checked by itself and then against the entries before
 * it. The first problem empties the table, so a caller gets a whole table or none.
 */
#include "engine/batching/SpriteRunTable.h"

#include "engine/batching/ShaderDigest.h"

#include <algorithm>

namespace {

constexpr std::string_view header = "sprite-runs 1";

// The fields are views into the line, so the text must outlive them. Runs of spaces and tabs
// separate, so no field is empty.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            i++;
            continue;
        }
        const size_t end = std::min(line.find_first_of(" \t", i), line.size());
        out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

// Compares with kindName, which write also uses, so the two spellings cannot drift apart.
bool parseKind(std::string_view text, SpriteRunEntry::Kind& kind) {
    for (SpriteRunEntry::Kind k : {SpriteRunEntry::Textured, SpriteRunEntry::Fading, SpriteRunEntry::Colour}) {
        if (text == SpriteRunTable::kindName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

// The tag is compared first: a text shorter than the tag fails there, before the second substr
// could throw for a start past its end.
bool parseTaggedDigest(std::string_view text, std::string_view tag, uint64_t& digest) {
    return text.substr(0, tag.size()) == tag && parseDigest(text.substr(tag.size()), digest);
}

// The reason an entry line is refused, or empty.
std::string entryError(const std::vector<std::string_view>& f, SpriteRunEntry& entry) {
    if (f.size() != 5)
        return "expected <program> <kind> <stand-in> glsl:<digest> hlsl:<digest>";
    if (!SpriteRunTable::isPlainName(f[0]) || !SpriteRunTable::isPlainName(f[2]))
        return "a program or stand-in name that is not a plain file name";
    if (!parseKind(f[1], entry.kind))
        return "unknown kind '" + std::string(f[1]) + "' (textured, fading or colour)";
    if (!parseTaggedDigest(f[3], "glsl:", entry.glslDigest) || !parseTaggedDigest(f[4], "hlsl:", entry.hlslDigest))
        return "a digest that is not glsl: or hlsl: and 16 lower-case hex digits";
    entry.program = f[0];
    entry.standIn = f[2];
    return std::string();
}

bool textured(SpriteRunEntry::Kind kind) { return kind != SpriteRunEntry::Colour; }

// The reason the entry cannot join the ones before it, or empty.
std::string conflict(const std::vector<SpriteRunEntry>& before, const SpriteRunEntry& entry) {
    for (const SpriteRunEntry& other : before) {
        if (other.program == entry.program)
            return "program " + entry.program + " listed twice";
        const bool sameProgram = textured(other.kind) == textured(entry.kind);
        if (sameProgram != (other.standIn == entry.standIn))
            return entry.program + " and " + other.program +
                   (sameProgram ? " need the same stand-in" : " need different stand-ins");
    }
    return std::string();
}

} // namespace

const char* SpriteRunTable::kindName(SpriteRunEntry::Kind kind) {
    switch (kind) {
    case SpriteRunEntry::Textured: return "textured";
    case SpriteRunEntry::Fading: return "fading";
    case SpriteRunEntry::Colour: return "colour";
    }
    return "?";
}

// With no slash and no leading dot, a name cannot hold a path and `..` is refused. Spaces and `#`
// are refused too, so a written entry splits into the same fields and is not taken for a comment.
bool SpriteRunTable::isPlainName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name[0] == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

bool SpriteRunTable::parse(std::string_view text, std::string& error) {
    entries.clear();
    if (text.size() > maxBytes) {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    bool sawHeader = false;
    size_t lineNumber = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        lineNumber++;
        // The header is compared as a whole line, so a file with CR LF line ends would fail
        // without this.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::vector<std::string_view> f = fields(line);
        if (f.empty() || f[0][0] == '#')
            continue;
        std::string problem;
        SpriteRunEntry entry;
        if (!sawHeader)
            problem = line == header ? "" : "does not start with '" + std::string(header) + "'";
        else if ((problem = entryError(f, entry)).empty())
            problem = conflict(entries, entry);
        if (!problem.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            entries.clear();
            return false;
        }
        // The header line gets here with sawHeader still false, so it is not stored as an entry.
        if (sawHeader)
            entries.push_back(std::move(entry));
        sawHeader = true;
    }
    // Reached with only blank or comment lines; a header with no entries after it is a valid,
    // empty table.
    if (!sawHeader) {
        error = "empty: no '" + std::string(header) + "' line";
        return false;
    }
    return true;
}

std::string SpriteRunTable::write() const {
    std::string text = "# Shaders beside this file that the renderers may draw in sprite runs; written by assetgen.\n"
                       "# program kind stand-in digests (of the source without comments or spacing)\n";
    text += std::string(header) + "\n";
    for (const SpriteRunEntry& e : entries)
        text += e.program + " " + kindName(e.kind) + " " + e.standIn + " glsl:" + digestText(e.glslDigest) +
                " hlsl:" + digestText(e.hlslDigest) + "\n";
    return text;
}

// The pointer is into entries and holds only until they change. After a parse no name occurs
// twice, so the first match is the only one.
const SpriteRunEntry* SpriteRunTable::find(std::string_view program) const {
    for (const SpriteRunEntry& e : entries)
        if (e.program == program)
            return &e;
    return nullptr;
}
