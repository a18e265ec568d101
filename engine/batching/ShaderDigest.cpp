/*
 * Reduces shader source to a normal form and hashes that, so texts differing only in comments or
 * spacing get one digest. The scan copies bytes until a gap begins, skips the whole gap and writes
 * a single separator for it; the hash runs over the result. Digests are also turned into text and
 * back here.
 */
#include "engine/batching/ShaderDigest.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Length of the comment or white space run at `at` (0 when there is none), and whether it holds a
// line end. An unterminated block comment runs to the end.
size_t gapAt(std::string_view s, size_t at, bool& lineEnd) {
    size_t i = at;
    while (i < s.size()) {
        if (isSpace(s[i])) {
            lineEnd = lineEnd || s[i] == '\n';
            i++;
        } else if (s.compare(i, 2, "//") == 0) {
            // Stops before the line end, which the next turn counts as white space: a line comment
            // still separates lines.
            while (i < s.size() && s[i] != '\n')
                i++;
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            const size_t stop = end == std::string_view::npos ? s.size() : end + 2;
            lineEnd = lineEnd || s.substr(i, stop - i).find('\n') != std::string_view::npos;
            i = stop;
        } else {
            break;
        }
    }
    return i - at;
}

} // namespace

std::string shaderTokens(std::string_view source) {
    std::string out;
    out.reserve(source.size());
    size_t i = 0;
    while (i < source.size()) {
        bool lineEnd = false;
        const size_t gap = gapAt(source, i, lineEnd);
        if (gap == 0) {
            out += source[i++];
            continue;
        }
        i += gap;
        if (!out.empty() && i < source.size())
            out += lineEnd ? '\n' : ' ';
    }
    return out;
}

// FNV-1a, 64 bits: offset basis and prime.
constexpr uint64_t fnvBasis = 14695981039346656037ull, fnvPrime = 1099511628211ull;

// Takes the running hash, so calls chain over several pieces. The cast makes bytes above 127 hash
// alike whether char is signed or not.
static uint64_t fnv(uint64_t hash, std::string_view bytes) {
    for (char c : bytes) {
        hash ^= uint8_t(c);
        hash *= fnvPrime;
    }
    return hash;
}

uint64_t shaderDigest(std::string_view source) { return fnv(fnvBasis, shaderTokens(source)); }

uint64_t programDigest(std::string_view vertex, std::string_view fragment) {
    // A zero byte between the stages, which no source holds.
    return fnv(fnv(fnv(fnvBasis, shaderTokens(vertex)), std::string_view("\0", 1)), shaderTokens(fragment));
}

std::string digestText(uint64_t digest) {
    static const char hex[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, digest >>= 4)
        text[size_t(i)] = hex[digest & 15];
    return text;
}

// Sixteen digits fill the 64 bits exactly, so the shift loses nothing; digest is written only on
// success.
bool parseDigest(std::string_view text, uint64_t& digest) {
    if (text.size() != 16)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        int nibble = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (nibble < 0)
            return false;
        value = value << 4 | uint64_t(nibble);
    }
    digest = value;
    return true;
}
