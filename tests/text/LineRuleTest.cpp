// Line rules, alignments and quads of one line, on lines made up for each case (26.6 units: 64 = 1 px).
#include "tests/text/TextTestSupport.h"

namespace {

struct Line {
    std::vector<unsigned> codes;
    std::vector<TextBuilder::CharInfo> chars;
};

// Characters of the given advance (pixels) placed one after the other from x = 0.
Line makeLine(const std::u32string& text, int advancePixels = 10) {
    Line line;
    line.codes = codesOf(text);
    int x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        TextBuilder::CharInfo c = {};
        c.x = x;
        c.advance = advancePixels * 64;
        c.glyphWidth = c.glyphHeight = 8 * 64;
        line.chars.push_back(c);
        x += c.advance;
    }
    return line;
}

std::vector<int> xs(const Line& line, unsigned count) {
    std::vector<int> out;
    for (unsigned i = 0; i < count; ++i)
        out.push_back(line.chars[i].x);
    return out;
}

TEST(CharacterClassTest, FrenchLowercaseConsonantsAndVowels) {
    for (char32_t c : std::u32string(U"bcdfghjklmnpqrstvwxz\u00e7"))
        EXPECT_TRUE(TextBuilder_isLowercaseConsonant(c)) << (unsigned)c;
    for (char32_t c : std::u32string(
             U"aeiouy\u00e0\u00e2\u00e8\u00e9\u00ea\u00eb\u00ee\u00ef\u00f4\u00f9\u00fb\u00fc\u00ff\u00e6\u0153"))
        EXPECT_TRUE(TextBuilder_isLowercaseVowel(c)) << (unsigned)c;
    for (char32_t c : std::u32string(U"AEBZ -'\u00c9\u00e1\u00e3\u00f6")) {
        EXPECT_FALSE(TextBuilder_isLowercaseConsonant(c)) << (unsigned)c;
        EXPECT_FALSE(TextBuilder_isLowercaseVowel(c)) << (unsigned)c;
    }
    EXPECT_FALSE(TextBuilder_isLowercaseVowel('b'));
    EXPECT_FALSE(TextBuilder_isLowercaseConsonant('a'));
}

// The word-wrap rule (2) on lines that overflowed at entry n; the dash the hyphenation writes needs
// the face, so this runs with the real one.
class LeftAlignRuleTest : public TextTest {};

TEST_F(LeftAlignRuleTest, BreaksAfterTheLastSpaceOrHyphenatesTheWord) {
    REQUIRE_FACE();
    FontInfo font;
    prepare(font, 30, U"-abcdefghijklmnopqrstuvwxyz \u00e7\u00e8");
    struct Case {
        std::u32string text;  // the n characters before the one that overflowed
        unsigned count;       // line length after the rule
        int step;             // where the next line starts, from the overflowing character
        std::u32string shown; // the line's first count characters afterwards
    } cases[] = {
        {U"aaaa bbb", 4, -3, U"aaaa"},        // the next line starts after the space
        {U"a b c d", 5, -1, U"a b c"},        // the last space wins
        {U" abc", 3, -2, U" a-"},             // a space at index 0 is not a break: hyphenate
        {U"personne", 7, -2, U"person-"},     // double consonant: the second n starts the next line
        {U"tomate", 5, -2, U"toma-"},         // vowel then consonant
        {U"cr\u00e8me", 4, -2, U"cr\u00e8-"}, // accented vowel
        {U"le\u00e7o", 3, -2, U"le-"},        // ç is a consonant
        {U"taxi", 4, 0, U"taxi"},             // never before x
        {U"aaaa", 4, 0, U"aaaa"},             // no consonant: unchanged
        {U"ab", 2, 0, U"ab"},                 // too short to hyphenate
        {U"a", 1, 0, U"a"},
    };
    for (const Case& c : cases) {
        Line line = makeLine(c.text);
        unsigned count = (unsigned)line.codes.size();
        int step = 0;
        TextBuilder::justifyLineRuleLeftAlign(line.codes.data(), line.chars.data(), count, font.face, font, step, 1000);
        EXPECT_EQ(count, c.count) << narrow(c.text);
        EXPECT_EQ(step, c.step) << narrow(c.text);
        EXPECT_EQ(std::u32string(line.codes.begin(), line.codes.begin() + count), c.shown) << narrow(c.text);
    }
}

TEST_F(LeftAlignRuleTest, TheHyphenTakesTheDashGlyph) {
    REQUIRE_FACE();
    FontInfo font;
    prepare(font, 30, U"-tomae");
    Line line = makeLine(U"tomate");
    unsigned count = 6;
    int step = 0;
    TextBuilder::justifyLineRuleLeftAlign(line.codes.data(), line.chars.data(), count, font.face, font, step, 1000);
    ASSERT_EQ(count, 5u);
    unsigned dash = (unsigned)font.findGlyph('-');
    const TextBuilder::CharInfo& hyphen = line.chars[4];
    EXPECT_FLOAT_EQ(hyphen.u, (float)font.glyphPositions[dash].x / font.pages[0].width);
    EXPECT_FLOAT_EQ(hyphen.v, (float)font.glyphPositions[dash].y / font.pages[0].height);
    EXPECT_EQ(hyphen.glyphWidth >> 6, font.glyphSizes[dash].x);
    EXPECT_EQ(hyphen.glyphHeight >> 6, font.glyphSizes[dash].y);
    EXPECT_FLOAT_EQ(hyphen.offsetY, (float)font.glyphOffsets[dash].y);
    EXPECT_EQ(hyphen.x, 4 * 640) << "the dash stands where the consonant was";
}

TEST_F(LeftAlignRuleTest, ADashTheAtlasLacksDrawsNothingAndIsAskedFor) {
    REQUIRE_FACE();
    FontInfo font;
    prepare(font, 30, U"tomae");
    Line line = makeLine(U"tomate");
    unsigned count = 6;
    int step = 0;
    TextBuilder::justifyLineRuleLeftAlign(line.codes.data(), line.chars.data(), count, font.face, font, step, 1000);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(line.chars[4].glyphWidth, 0);
    EXPECT_EQ(line.chars[4].uSize, 0);
    EXPECT_EQ(font.missingGlyphs, std::vector<unsigned>{'-'});
}

TEST_F(LeftAlignRuleTest, TheDashRuleEndsTheLineWithADash) {
    REQUIRE_FACE();
    FontInfo font;
    prepare(font, 30, U"-abc");
    struct Case {
        std::u32string text;
        int step;
        std::u32string shown;
    } cases[] = {
        {U"abc", -1, U"ab-"},
        {U"ab", -1, U"a-"},
        {U"a", 0, U"a"}, // one character stays: the next line must start further on
    };
    for (const Case& c : cases) {
        Line line = makeLine(c.text);
        unsigned count = (unsigned)line.codes.size();
        int step = 0;
        TextBuilder::justifyLineRuleConsoleDash(line.codes.data(), line.chars.data(), count, font.face, font, step,
                                                1000);
        EXPECT_EQ(count, c.text.size()) << narrow(c.text);
        EXPECT_EQ(step, c.step) << narrow(c.text);
        EXPECT_EQ(std::u32string(line.codes.begin(), line.codes.end()), c.shown) << narrow(c.text);
    }
}

TEST(AlignmentTest, RightAndCentreMoveTheLineIntoTheBox) {
    struct Case {
        const char* name;
        TextBuilder::Alignment align;
        std::u32string text;
        int advance; // pixels per character
        int width;   // box, pixels
        int shift;   // expected, 26.6
    } cases[] = {
        {"centre 400 in 1280", TextBuilder::alignCenter, U"abcdefghij", 40, 1280, 440 * 64},
        {"right 400 in 1280", TextBuilder::alignRight, U"abcdefghij", 40, 1280, 880 * 64},
        {"trailing space left out", TextBuilder::alignRight, U"abcd ", 10, 100, 60 * 64},
        {"too wide moves left", TextBuilder::alignCenter, U"abc", 50, 100, -25 * 64},
    };
    for (const Case& c : cases) {
        Line line = makeLine(c.text, c.advance);
        std::vector<int> before = xs(line, (unsigned)c.text.size());
        c.align(line.codes.data(), line.chars.data(), (unsigned)c.text.size(), nullptr, c.width);
        bool trailingSpace = c.text.back() == U' ';
        for (size_t i = 0; i < c.text.size(); ++i) {
            int expected = before[i] + (trailingSpace && i + 1 == c.text.size() ? 0 : c.shift);
            EXPECT_EQ(line.chars[i].x, expected) << c.name << ", character " << i;
        }
    }
    Line empty;
    TextBuilder::alignCenter(empty.codes.data(), empty.chars.data(), 0, nullptr, 100);
}

TEST(JustificationTest, SpreadsTheLineOverTheBox) {
    FontInfo font; // no dash is written on these lines: no face needed
    struct Case {
        const char* name;
        std::u32string text; // n characters before the overflowing one
        int width;
        std::vector<int> x;       // expected positions, pixels
        std::vector<int> advance; // expected advances, pixels
    } cases[] = {
        // "ab cd" overflowing at "d": the break after the space leaves "ab", spread over two gaps of one.
        {"break, then no spaces", U"ab c", 100, {0, 90}, {90, 90}},
        // "a b c" after the break: two spaces share 60 pixels, each grows by 30 and moves what follows.
        {"spaces widen", U"a b c d", 110, {0, 10, 50, 60, 100}, {10, 40, 10, 40, 10}},
        {"one character stays", U"a", 100, {0}, {10}},
        {"already full", U"aaaaaaaaaaa", 50, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, std::vector<int>(11, 10)},
    };
    for (const Case& c : cases) {
        Line line = makeLine(c.text);
        unsigned count = (unsigned)line.codes.size();
        int step = 0;
        TextBuilder::justifyLineRuleJustified(line.codes.data(), line.chars.data(), count, nullptr, font, step,
                                              c.width);
        ASSERT_EQ(count, c.x.size()) << c.name;
        for (unsigned i = 0; i < count; ++i) {
            EXPECT_EQ(line.chars[i].x, c.x[i] * 64) << c.name << ", character " << i;
            EXPECT_EQ(line.chars[i].advance, c.advance[i] * 64) << c.name << ", character " << i;
        }
    }
}

TEST(DrawLineTest, FourCornersAndTwoTrianglesPerCharacterOnItsPage) {
    Line line = makeLine(U"a\nb\r", 10);
    for (size_t i = 0; i < line.chars.size(); ++i) {
        TextBuilder::CharInfo& c = line.chars[i];
        c.y = -30 * 64;
        c.page = i == 2 ? 1 : 0;
        c.offsetX = 1;
        c.offsetY = -2;
        c.u = 0.25f;
        c.v = 0.5f;
        c.uSize = 0.125f;
        c.vSize = 0.0625f;
        c.glyphWidth = 7 * 64 + 63; // whole pixels only
        c.glyphHeight = 9 * 64;
    }
    std::vector<MeshBuilder> meshes(2);
    meshes[0].quad(); // existing content stays, new triangles come after it
    TextBuilder::drawLine(line.codes.data(), line.chars.data(), 4, meshes, {0.5f, 0.25f, 1});

    ASSERT_EQ(meshes[0].getVertexCount(), 8u) << "the quad and 'a'; the line feed gets none";
    ASSERT_EQ(meshes[0].indices.size(), 12u);
    EXPECT_EQ(std::vector<unsigned>(meshes[0].indices.begin() + 6, meshes[0].indices.end()),
              (std::vector<unsigned>{4, 6, 5, 5, 6, 7}));
    struct Corner {
        float x, y, u, v;
    } corners[4] = {{1, -32, 0.25f, 0.5f}, {1, -23, 0.25f, 0.5625f}, {8, -32, 0.375f, 0.5f}, {8, -23, 0.375f, 0.5625f}};
    for (int k = 0; k < 4; ++k) {
        MeshBuilder& m = meshes[0];
        EXPECT_FLOAT_EQ(m.getVertex(4 + k)[0], corners[k].x) << k;
        EXPECT_FLOAT_EQ(m.getVertex(4 + k)[1], corners[k].y) << k;
        EXPECT_FLOAT_EQ(m.getVertex(4 + k)[2], 0) << k;
        EXPECT_FLOAT_EQ(m.getTexCoord(4 + k)[0], corners[k].u) << k;
        EXPECT_FLOAT_EQ(m.getTexCoord(4 + k)[1], corners[k].v) << k;
        EXPECT_FLOAT_EQ(m.getColor(4 + k)[0], 0.5f) << k;
        EXPECT_FLOAT_EQ(m.getColor(4 + k)[1], 0.25f) << k;
        EXPECT_FLOAT_EQ(m.getColor(4 + k)[2], 1) << k;
    }
    ASSERT_EQ(meshes[1].getVertexCount(), 4u) << "'b' on page 1; the carriage return gets none";
    EXPECT_FLOAT_EQ(meshes[1].getVertex(0)[0], 21) << "x >> 6 plus the offset";
    EXPECT_EQ(meshes[1].indices, (std::vector<unsigned>{0, 2, 1, 1, 2, 3}));
}

} // namespace
