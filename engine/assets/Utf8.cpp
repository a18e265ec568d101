#include "engine/assets/Utf8.h"

namespace {

constexpr unsigned replacement = 0xFFFD;

// Length of the sequence that starts with lead, and the lead's payload bits; 0 for an invalid lead.
unsigned sequenceLength(unsigned char lead, unsigned& code) {
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        code = lead & 0x1Fu;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        code = lead & 0x0Fu;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        code = lead & 0x07u;
        return 4;
    }
    return 0;
}

} // namespace

unsigned utf8ToCodes(const char* text, unsigned* codes, unsigned capacity) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    unsigned count = 0;
    while (*p && count < capacity) {
        unsigned code = 0;
        unsigned length = sequenceLength(*p, code);
        unsigned i = 1;
        for (; i < length && (p[i] & 0xC0u) == 0x80u; ++i)
            code = (code << 6) | (p[i] & 0x3Fu);
        // The shortest form only (E0 80.. and F0 80.. are overlong), no surrogates, nothing past U+10FFFF.
        static const unsigned smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        bool valid = length > 0 && i == length && code >= smallest[length] && code <= 0x10FFFF &&
                     !(code >= 0xD800 && code <= 0xDFFF);
        codes[count++] = valid ? code : replacement;
        p += valid ? length : 1;
    }
    return count;
}
