#include "engine/assets/TextBuilder.h"

#include <algorithm>
#include <cstdint>

FT_Library TextBuilder::library = nullptr;

// Rule table, by TextBox::justifyRule.
const TextBuilder::LineRule TextBuilder::lineRules[6] = {
    justifyLineRuleConsole,    justifyLineRuleConsoleDash, justifyLineRuleLeftAlign,
    justifyLineRuleRightAlign, justifyLineRuleCenterAlign, justifyLineRuleJustified,
};
const TextBuilder::Alignment TextBuilder::lineAlignments[6] = {
    nullptr, nullptr, nullptr, alignRight, alignCenter, nullptr,
};

namespace {

constexpr unsigned lineFeed = 10;
constexpr unsigned carriageReturn = 13;
constexpr unsigned space = 32;
constexpr unsigned dash = '-';
// Box sizes are clamped to a million pixels so that 26.6 positions (pixels x 64) stay within an int.
constexpr int largestBoxCoordinate = 1 << 20;

// Page, texture coordinates and offsets of table entry index.
void setCell(TextBuilder::CharInfo& info, const GlyphAtlas& font, unsigned index) {
    unsigned page = font.pageOfGlyph(index);
    float width = 1, height = 1;
    if (page < font.pageImages.size()) {
        width = std::max<float>(font.pageImages[page].width, 1);
        height = std::max<float>(font.pageImages[page].height, 1);
    }
    info.page = (int)page;
    info.u = (float)font.glyphPositions[index].x / width;
    info.v = (float)font.glyphPositions[index].y / height;
    info.uSize = (float)font.glyphSizes[index].x / width;
    info.vSize = (float)font.glyphSizes[index].y / height;
    info.offsetX = (float)font.glyphOffsets[index].x;
    info.offsetY = (float)font.glyphOffsets[index].y;
}

// Loads code at the face's current size; false (and nothing loaded) on a FreeType error.
bool load(FT_Face face, unsigned code, FT_Int32 flags) { return face && FT_Load_Char(face, code, flags) == 0; }

// Turns entry k of the line into a dash: the dash's cell when the atlas holds it, and its metrics.
// Without the dash in the atlas the entry draws nothing and the dash is recorded as missing, so that
// the next prepareForRender adds it.
void makeDash(unsigned* codes, TextBuilder::CharInfo* chars, unsigned k, FT_Face face, GlyphAtlas& font,
              FT_Int32 advanceFlags) {
    TextBuilder::CharInfo& info = chars[k];
    codes[k] = dash;
    int index = font.findGlyph(dash);
    if (index >= 0) {
        setCell(info, font, (unsigned)index);
    } else {
        font.recordMissing(dash);
        info.uSize = info.vSize = 0;
    }
    if (load(face, dash, FT_LOAD_DEFAULT)) {
        info.advance = (int)face->glyph->advance.x;
        info.glyphWidth = index >= 0 ? (int)face->glyph->metrics.width : 0;
        info.glyphHeight = index >= 0 ? (int)face->glyph->metrics.height : 0;
    }
    if (advanceFlags != FT_LOAD_DEFAULT && load(face, dash, advanceFlags))
        info.advance = (int)face->glyph->advance.x;
}

// Width of a line's first count characters, 26.6.
long long lineWidth(const TextBuilder::CharInfo* chars, unsigned count) {
    return (long long)chars[count - 1].x + chars[count - 1].advance - chars[0].x;
}

// Shifts the line by (box width - line width) / divisor; a trailing space is left out.
void alignLine(unsigned* codes, TextBuilder::CharInfo* chars, unsigned count, FT_Face face, int width, int divisor) {
    if (count > 0 && codes[count - 1] == space)
        --count;
    if (count == 0)
        return;
    if (codes[count - 1] == dash && load(face, dash, FT_LOAD_RENDER))
        chars[count - 1].advance = (int)face->glyph->advance.x;
    long long shift = ((long long)width * 64 - lineWidth(chars, count)) / divisor; // toward zero
    for (unsigned i = 0; i < count; ++i)
        chars[i].x += (int)shift;
}

int kerning(FT_Face face, unsigned previous, unsigned code) {
    FT_Vector delta = {0, 0};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, previous), FT_Get_Char_Index(face, code), FT_KERNING_DEFAULT,
                       &delta) != 0)
        return 0;
    return (int)(delta.x >> 6);
}

} // namespace

bool TextBuilder_isLowercaseConsonant(unsigned code) {
    switch (code) {
    case 'b':
    case 'c':
    case 'd':
    case 'f':
    case 'g':
    case 'h':
    case 'j':
    case 'k':
    case 'l':
    case 'm':
    case 'n':
    case 'p':
    case 'q':
    case 'r':
    case 's':
    case 't':
    case 'v':
    case 'w':
    case 'x':
    case 'z':
    case 0xE7: // ç
        return true;
    default: return false;
    }
}

bool TextBuilder_isLowercaseVowel(unsigned code) {
    switch (code) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
    case 'y':
    case 0xE0:
    case 0xE2:
    case 0xE6: // à â æ
    case 0xE8:
    case 0xE9:
    case 0xEA:
    case 0xEB: // è é ê ë
    case 0xEE:
    case 0xEF:
    case 0xF4: // î ï ô
    case 0xF9:
    case 0xFB:
    case 0xFC:
    case 0xFF:
    case 0x153: // ù û ü ÿ œ
        return true;
    default: return false;
    }
}

bool TextBuilder::initLibrary() {
    if (!library && FT_Init_FreeType(&library) != 0)
        library = nullptr;
    return library != nullptr;
}

void TextBuilder::build(const unsigned* codes, unsigned count, TextBox& box, std::vector<MeshBuilder>& meshes) {
    GlyphAtlas* font = box.fontInfo;
    if (!font)
        return;
    meshes.resize(font->pageCount);
    initLibrary();
    if (!font->face && !font->fontUnavailable)
        font->cacheFont(GlyphAtlas::facePath);
    FT_Face face = font->face;
    if (!face || FT_Set_Pixel_Sizes(face, (FT_UInt)std::max(font->pixelSize, 1), 0) != 0) {
        for (unsigned h = 0; h < count; ++h)
            font->recordMissing(codes[h]);
        return;
    }

    int rule = box.justifyRule >= 0 && box.justifyRule < 6 ? box.justifyRule : 0;
    int width = std::clamp(box.width, -largestBoxCoordinate, largestBoxCoordinate);
    int top = std::clamp(box.top, -largestBoxCoordinate, largestBoxCoordinate);
    int lineHeight = (int)(face->size->metrics.height >> 6);

    // The line being built: its code points, their records and where each came from in codes.
    unsigned lineCodes[lineCapacity];
    CharInfo chars[lineCapacity];
    unsigned lineSource[lineCapacity];
    unsigned length = 0;
    int penX = 0;
    int penY = top - (int)face->size->metrics.y_ppem;

    auto newLine = [&]() {
        penY -= lineHeight;
        penX = 0;
        length = 0;
    };

    unsigned h = 0;
    while (h < count) {
        unsigned c = codes[h];
        if (c == carriageReturn) { // dropped, with the line feed of a CR LF pair
            h += h + 1 < count && codes[h + 1] == lineFeed ? 2 : 1;
            continue;
        }
        int index = font->findGlyph(c);
        if (index < 0) { // stop here; the caller renders the missing glyphs and lays out again
            for (unsigned j = h; j < count; ++j)
                font->recordMissing(codes[j]);
            return;
        }
        if (c == lineFeed) {
            if (lineAlignments[rule])
                lineAlignments[rule](lineCodes, chars, length, face, width);
            drawLine(lineCodes, chars, length, meshes, box.color);
            newLine();
            ++h;
            continue;
        }
        // The pair's kerning moves c itself (and with it what follows), as the face means it: "Vo" pulls
        // the o under the V. It counts for the fit; a line's first character has no pair.
        const int pairKerning = length > 0 ? kerning(face, lineCodes[length - 1], c) : 0;
        // Break before c when it would cross the box or the line buffers are full. The first character
        // of a line is always placed, so every line takes at least one.
        if (length > 0 && (length == lineCapacity || penX + pairKerning + font->glyphSizes[index].x > width)) {
            unsigned kept = length;
            int step = 0;
            lineRules[rule](lineCodes, chars, kept, face, *font, step, width);
            drawLine(lineCodes, chars, kept, meshes, box.color);
            long long next = (long long)length + step; // line entry that starts the next line
            if (next >= 1 && next < (long long)length)
                h = lineSource[next];
            newLine();
            continue;
        }

        penX += pairKerning;
        CharInfo& info = chars[length];
        info.x = penX * 64;
        info.y = penY * 64;
        setCell(info, *font, (unsigned)index);
        FT_Vector advance = {0, 0};
        info.advance = info.glyphWidth = info.glyphHeight = 0;
        if (load(face, c, FT_LOAD_DEFAULT)) {
            advance = face->glyph->advance;
            info.advance = (int)advance.x;
            info.glyphWidth = (int)face->glyph->metrics.width;
            info.glyphHeight = (int)face->glyph->metrics.height;
        }
        lineCodes[length] = c;
        lineSource[length] = h;
        penX += (int)(advance.x >> 6);
        penY += (int)(advance.y >> 6);
        ++length;
        ++h;
    }
    if (lineAlignments[rule])
        lineAlignments[rule](lineCodes, chars, length, face, width);
    drawLine(lineCodes, chars, length, meshes, box.color);
}

void TextBuilder::drawLine(unsigned* codes, CharInfo* chars, unsigned count, std::vector<MeshBuilder>& meshes,
                           vec3f color) {
    for (unsigned page = 0; page < meshes.size(); ++page) {
        auto drawn = [&](unsigned i) {
            return chars[i].page == (int)page && codes[i] != lineFeed && codes[i] != carriageReturn;
        };
        unsigned quads = 0;
        for (unsigned i = 0; i < count; ++i)
            quads += drawn(i) ? 1 : 0;
        if (quads == 0)
            continue;
        MeshBuilder& mesh = meshes[page];
        unsigned vertex = mesh.getVertexCount();
        unsigned triangle = (unsigned)(mesh.indices.size() + 2) / 3;
        mesh.resizeVertexArray(vertex + 4 * quads);
        mesh.resizeIndexArray((triangle + 2 * quads) * 3);
        for (unsigned i = 0; i < count; ++i) {
            if (!drawn(i))
                continue;
            const CharInfo& c = chars[i];
            float x0 = (float)(c.x >> 6) + c.offsetX;
            float y0 = (float)(c.y >> 6) + c.offsetY;
            float x1 = x0 + (float)(c.glyphWidth >> 6);
            float y1 = y0 + (float)(c.glyphHeight >> 6);
            mesh.setPoint((int)vertex, x0, y0, 0);
            mesh.setPoint((int)vertex + 1, x0, y1, 0);
            mesh.setPoint((int)vertex + 2, x1, y0, 0);
            mesh.setPoint((int)vertex + 3, x1, y1, 0);
            mesh.setTexCoords((int)vertex, c.u, c.v);
            mesh.setTexCoords((int)vertex + 1, c.u, c.v + c.vSize);
            mesh.setTexCoords((int)vertex + 2, c.u + c.uSize, c.v);
            mesh.setTexCoords((int)vertex + 3, c.u + c.uSize, c.v + c.vSize);
            for (int corner = 0; corner < 4; ++corner)
                mesh.setColor((int)vertex + corner, color);
            mesh.setIndice((int)triangle, (int)vertex, (int)vertex + 2, (int)vertex + 1);
            mesh.setIndice((int)triangle + 1, (int)vertex + 1, (int)vertex + 2, (int)vertex + 3);
            vertex += 4;
            triangle += 2;
        }
    }
}

void TextBuilder::justifyLineRuleConsole(unsigned*, CharInfo*, unsigned&, FT_Face, GlyphAtlas&, int&, int) {}

void TextBuilder::justifyLineRuleConsoleDash(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                             GlyphAtlas& font, int& step, int) {
    // A line of one character keeps it: giving it to the next line would start that line where this
    // one started, for ever.
    if (count < 2)
        return;
    makeDash(codes, chars, count - 1, face, font, FT_LOAD_DEFAULT);
    step = -1;
}

void TextBuilder::justifyLineRuleLeftAlign(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                           GlyphAtlas& font, int& step, int) {
    if (count < 2)
        return;
    for (unsigned i = count - 1; i >= 1; --i) {
        if (codes[i] == space) { // the next line starts after the space
            step = (int)i - (int)count + 1;
            count = i;
            return;
        }
    }
    // One word: hyphenate before a consonant that follows a vowel (never before x), or inside a
    // double consonant; the consonant starts the next line.
    for (unsigned k = count - 1; k >= 2; --k) {
        unsigned code = codes[k], before = codes[k - 1];
        if (TextBuilder_isLowercaseConsonant(code) &&
            ((TextBuilder_isLowercaseVowel(before) && code != 'x') || code == before)) {
            makeDash(codes, chars, k, face, font, FT_LOAD_RENDER);
            step = (int)k - (int)count;
            count = k + 1;
            return;
        }
    }
}

void TextBuilder::justifyLineRuleRightAlign(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                            GlyphAtlas& font, int& step, int width) {
    justifyLineRuleLeftAlign(codes, chars, count, face, font, step, width);
    alignRight(codes, chars, count, face, width);
}

void TextBuilder::justifyLineRuleCenterAlign(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                             GlyphAtlas& font, int& step, int width) {
    justifyLineRuleLeftAlign(codes, chars, count, face, font, step, width);
    alignCenter(codes, chars, count, face, width);
}

// Spreads the line over the box: the spaces widen when it has any, else every gap between characters.
void TextBuilder::justifyLineRuleJustified(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                           GlyphAtlas& font, int& step, int width) {
    justifyLineRuleLeftAlign(codes, chars, count, face, font, step, width);
    if (count == 0)
        return;
    long long extra = (long long)width * 64 - lineWidth(chars, count);
    if (extra <= 0)
        return;
    unsigned spaces = (unsigned)std::count(codes, codes + count, space);
    if (spaces > 0) {
        int perSpace = (int)(extra / spaces);
        int shift = 0;
        for (unsigned i = 0; i < count; ++i) {
            chars[i].x += shift;
            if (codes[i] == space) {
                chars[i].advance += perSpace;
                shift += perSpace;
            }
        }
    } else if (count >= 2) {
        int perGap = (int)(extra / (count - 1));
        for (unsigned i = 0; i < count; ++i) {
            chars[i].x += (int)i * perGap;
            chars[i].advance += perGap;
        }
    }
}

void TextBuilder::alignRight(unsigned* codes, CharInfo* chars, unsigned count, FT_Face face, int width) {
    alignLine(codes, chars, count, face, width, 1);
}

void TextBuilder::alignCenter(unsigned* codes, CharInfo* chars, unsigned count, FT_Face face, int width) {
    alignLine(codes, chars, count, face, width, 2);
}
