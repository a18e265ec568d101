#pragma once
// Text layout: turns a string of Unicode code points into textured quads, one MeshBuilder per atlas
// page of the font, in pixels inside a box of given width (x to the right from the box's left edge,
// y upwards, the first baseline one pixel size below the box's top). Lines break when a character
// would cross the box's right edge, by one of six rules (plain, with a dash, word wrap with French
// hyphenation, and word wrap aligned right, centred or justified); a line feed starts a new line.
//
// Layout never renders glyphs: a code point the atlas lacks is recorded in the font, with every
// later missing one, and the layout stops there (lines completed before it stay in the meshes). The
// caller renders them with GlyphAtlas::prepareForRender and lays out again.
//
// The face's pair kerning (FT_Get_Kerning, which reads its kern table) moves the second character of a
// pair and everything after it on the line.
// Positions and advances are FreeType 26.6 fixed point (1/64 pixel) inside the layout, whole pixels in
// the meshes. The FreeType library handle is shared by every font and created on first need.
#include "engine/assets/GlyphAtlas.h"
#include "engine/assets/MeshBuilder.h"
#include "engine/math/matrixMath.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

class TextBuilder {
public:
    struct TextBox {
        int width;            // pixels; lines break before crossing it
        int top;              // y of the top edge in pixels; the first baseline is top - the font's pixel size
        GlyphAtlas* fontInfo; // a FontInfo in the programs
        vec3f color;          // written into every vertex
        int justifyRule;      // 0..5, see the rule table in TextBuilder.cpp; others lay out as 0
    };

    // One character of the line being built.
    struct CharInfo {
        int x, y;                    // pen position, 26.6
        int advance;                 // horizontal advance, 26.6
        int page;                    // atlas page of the glyph
        float offsetX, offsetY;      // the glyph's offsets from the pen, pixels
        float u, v;                  // texture coordinates of the cell's lower-left corner
        float uSize, vSize;          // cell size in texture coordinates
        int glyphWidth, glyphHeight; // outline metrics, 26.6
    };

    // A line holds at most this many code points; a longer one is broken there as if it had reached
    // the box's edge.
    static constexpr unsigned lineCapacity = 128;

    // Shortens the line (count, in and out) and may change characters; step (out, <= 0) says where
    // the next line starts relative to the character that overflowed.
    using LineRule = void (*)(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face, GlyphAtlas& font,
                              int& step, int width);
    // Moves the characters of a finished line.
    using Alignment = void (*)(unsigned* codes, CharInfo* chars, unsigned count, FT_Face face, int width);

    static FT_Library library;

    // Creates library unless it exists; false when FreeType cannot start.
    static bool initLibrary();

    // Resizes meshes to the font's page count (existing builders keep their content) and appends the
    // text's quads.
    static void build(const unsigned* codes, unsigned count, TextBox& box, std::vector<MeshBuilder>& meshes);
    // Appends the quads of one line to the builders of the pages its glyphs lie on; line feeds and
    // carriage returns get none.
    static void drawLine(unsigned* codes, CharInfo* chars, unsigned count, std::vector<MeshBuilder>& meshes,
                         vec3f color);

    static void justifyLineRuleConsole(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                       GlyphAtlas& font, int& step, int width);
    static void justifyLineRuleConsoleDash(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                           GlyphAtlas& font, int& step, int width);
    static void justifyLineRuleLeftAlign(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                         GlyphAtlas& font, int& step, int width);
    static void justifyLineRuleRightAlign(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                          GlyphAtlas& font, int& step, int width);
    static void justifyLineRuleCenterAlign(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                           GlyphAtlas& font, int& step, int width);
    static void justifyLineRuleJustified(unsigned* codes, CharInfo* chars, unsigned& count, FT_Face face,
                                         GlyphAtlas& font, int& step, int width);
    static void alignRight(unsigned* codes, CharInfo* chars, unsigned count, FT_Face face, int width);
    static void alignCenter(unsigned* codes, CharInfo* chars, unsigned count, FT_Face face, int width);

    // Index 0..5 of TextBox::justifyRule: the rule for an overflowing line, and the alignment (or
    // null) of a line ended by a line feed or by the end of the text.
    static const LineRule lineRules[6];
    static const Alignment lineAlignments[6];
};

// Classes of French hyphenation: a break may fall before a consonant that follows a vowel (but not
// before x), or between a double consonant.
bool TextBuilder_isLowercaseConsonant(unsigned code);
bool TextBuilder_isLowercaseVowel(unsigned code);
