#include "engine/batching/SpriteRunCheck.h"

#include "engine/batching/ShaderDigest.h"

#include <fstream>
#include <iterator>

namespace {

// The whole file, at most `limit` bytes (more makes it unreadable); false when it cannot be read.
bool readText(const std::string& path, std::string& text, size_t limit) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad() && text.size() <= limit;
}

bool readable(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

constexpr size_t maxShaderBytes = 1 << 20;

// The name of a line `#include "name"`, or empty.
std::string includedName(const std::string& line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 8, "#include") != 0)
        return std::string();
    // Runs from the first quote to the last. An include in angle brackets alone has no quotes and
    // yields an empty name, so its line passes through unchanged.
    const size_t open = line.find('"', start + 8), close = line.rfind('"');
    if (open == std::string::npos || close <= open)
        return std::string();
    return line.substr(open + 1, close - open - 1);
}

// Copies lines to out and recurses into an included file at the point of its line, so the text
// comes out in reading order. On failure out holds what was gathered so far.
bool expand(const std::string& folder, const std::string& source, std::string& out, std::string& error, int depth) {
    size_t at = 0;
    while (at < source.size()) {
        const size_t end = std::min(source.find('\n', at), source.size());
        const std::string line = source.substr(at, end - at);
        at = end + 1;
        const std::string name = includedName(line);
        if (name.empty()) {
            out += line + "\n";
            continue;
        }
        std::string text;
        // The depth limit also ends a file that includes itself. The name is checked before the
        // read, so one with a slash never becomes part of a path.
        if (depth >= 8 || !SpriteRunTable::isPlainName(name) || !readText(folder + "/" + name, text, maxShaderBytes)) {
            error = depth >= 8 ? "includes nested more than eight deep" : "cannot read the included " + name;
            return false;
        }
        if (!expand(folder, text, out, error, depth + 1))
            return false;
    }
    return true;
}

} // namespace

// `a/b/c` gives `a/b`, `c` gives `.` and `/c` gives `/`.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool hlslWithIncludes(const std::string& folder, const std::string& source, std::string& expanded, std::string& error) {
    expanded.clear();
    return expand(folder, source, expanded, error, 0);
}

SpriteRunVerdict checkSpriteRun(const std::string& basePath, ShadingLanguage language, uint64_t digest,
                                std::initializer_list<const char*> standInSuffixes) {
    SpriteRunVerdict verdict;
    const std::string folder = folderOf(basePath);
    const std::string tablePath = folder + "/" + SpriteRunTable::fileName;
    std::string text, error;
    // Tested apart from the read below, so that a missing table gives no refusal while one too
    // large or malformed does.
    if (!readable(tablePath))
        return verdict; // a folder that asks for no runs
    SpriteRunTable table;
    if (!readText(tablePath, text, SpriteRunTable::maxBytes) || !table.parse(text, error)) {
        // An empty error means the read failed and parse never ran.
        verdict.refusal = tablePath + (error.empty() ? ": unreadable or too large" : ": " + error);
        return verdict;
    }
    const SpriteRunEntry* entry = table.find(fileNameOf(basePath));
    if (!entry)
        return verdict;
    const uint64_t expected = language == ShadingLanguage::Glsl ? entry->glslDigest : entry->hlslDigest;
    if (digest != expected) {
        verdict.refusal = "its source is not the one " + std::string(SpriteRunTable::fileName) +
                          " was made for (digest " + digestText(digest) + ", the table has " + digestText(expected) +
                          ")";
        return verdict;
    }
    const std::string standIn = folder + "/" + entry->standIn;
    for (const char* suffix : standInSuffixes) {
        if (!readable(standIn + suffix)) {
            verdict.refusal = "its stand-in " + standIn + suffix + " cannot be read";
            return verdict;
        }
    }
    // entry points into the local table, so its values are copied out before the table goes.
    verdict.runs = true;
    verdict.kind = entry->kind;
    verdict.standIn = standIn;
    return verdict;
}
