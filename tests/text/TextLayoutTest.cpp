// Text laid out with the real face, read back from the meshes as lines of text.
#include "tests/text/TextTestSupport.h"

namespace {

class TextLayoutTest : public TextTest {
protected:
    FontInfo font;

    void SetUp() override {
        TextTest::SetUp();
        if (faceIsPresent())
            prepare(font, 30, U"abcdefghijklmnopqrstuvwxyz -\n\r");
    }

    // Pen x (pixels) of every quad of a one-line layout in a wide box, in text order.
    std::vector<float> penPositions(const std::u32string& text) {
        std::vector<float> out;
        for (const PlacedGlyph& g : placedGlyphs(layOut(font, text, 100000, 0), font))
            out.push_back(g.x0 - (float)font.glyphOffsets[(unsigned)font.findGlyph(g.code)].x);
        return out;
    }
    int cellWidth(char32_t c) { return font.glyphSizes[(unsigned)font.findGlyph(c)].x; }
    int advance(char32_t c) {
        FT_Load_Char(font.face, c, FT_LOAD_DEFAULT);
        return (int)font.face->glyph->advance.x;
    }
    std::vector<float> baselines(const std::vector<MeshBuilder>& meshes) {
        std::vector<float> out;
        for (const PlacedGlyph& g : placedGlyphs(meshes, font))
            if (out.empty() || out.back() != g.baseline)
                out.push_back(g.baseline);
        return out;
    }
};

TEST_F(TextLayoutTest, AnEmptyTextGivesOneEmptyBuilderPerPage) {
    REQUIRE_FACE();
    FontInfo twoPages;
    prepare(twoPages, 54, fortyTallGlyphs);
    ASSERT_EQ(twoPages.pageCount, 2u);
    std::vector<MeshBuilder> meshes = layOut(twoPages, U"", 1280, 5);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(quadCount(meshes), 0u);
    EXPECT_TRUE(meshes[0].vertices.empty());

    // A longer list is cut to the page count; builders that remain keep what they held.
    std::vector<MeshBuilder> used(4);
    used[0].quad();
    TextBuilder::TextBox box = {1280, 0, &twoPages, {1, 1, 1}, 5};
    TextBuilder::build(nullptr, 0, box, used);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0].getVertexCount(), 4u);
}

TEST_F(TextLayoutTest, TheLastLineIsNeitherJustifiedNorMoved) {
    REQUIRE_FACE();
    std::vector<MeshBuilder> justified = layOut(font, U"ab", 1280, 5);
    std::vector<PlacedGlyph> glyphs = placedGlyphs(justified, font);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].x0, (float)font.glyphOffsets[(unsigned)font.findGlyph('a')].x) << "pen at x = 0";
    EXPECT_EQ(justified[0].vertices, layOut(font, U"ab", 1280, 2)[0].vertices);
}

TEST_F(TextLayoutTest, FirstBaselineIsOnePixelSizeBelowTheTopAndLinesStepByTheLineHeight) {
    REQUIRE_FACE();
    std::vector<MeshBuilder> meshes = layOut(font, U"ab\ncd", 1280, 0, 100);
    std::vector<float> lines = baselines(meshes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], 70);
    EXPECT_EQ(lines[0] - lines[1], (float)(font.face->size->metrics.height >> 6));
}

TEST_F(TextLayoutTest, CentredLinesMoveByHalfTheFreeWidth) {
    REQUIRE_FACE();
    std::vector<PlacedGlyph> left = placedGlyphs(layOut(font, U"ab", 1280, 2), font);
    std::vector<PlacedGlyph> centred = placedGlyphs(layOut(font, U"ab", 1280, 4), font);
    std::vector<PlacedGlyph> right = placedGlyphs(layOut(font, U"ab", 1280, 3), font);
    ASSERT_EQ(centred.size(), 2u);
    ASSERT_EQ(right.size(), 2u);
    int lineWidth = (advance('a') >> 6) * 64 + advance('b'); // 26.6
    int shift = (1280 * 64 - lineWidth) / 2;
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(centred[i].x0 - left[i].x0, shift / 64.0, 1.0) << i;
        EXPECT_NEAR(right[i].x0 - left[i].x0, 2 * shift / 64.0, 1.0) << i;
    }
}

// The face's own pair kerning, in font units (1000 per em), as FreeType reads it; at 100 pixels the
// second glyph lands at the first's advance plus that kerning rounded to whole pixels.
TEST_F(TextLayoutTest, KerningMovesTheSecondGlyphOfAKernedPair) {
    REQUIRE_FACE();
    struct Case {
        std::u32string pair;
        int fontUnits; // 0: the face does not kern the pair
    } const cases[] = {
        {U"Vo", -53}, {U"AV", -66}, {U"av", -26}, {U"Yb", 30}, {U"ab", 0}, {U"Vi", 0},
    };
    FontInfo large;
    prepare(large, 100, U"VoAavYbi");
    ASSERT_EQ(large.face->units_per_EM, 1000);
    for (const Case& c : cases) {
        const std::string name = narrow(c.pair);
        FT_Vector unscaled = {0, 0};
        FT_Get_Kerning(large.face, FT_Get_Char_Index(large.face, c.pair[0]), FT_Get_Char_Index(large.face, c.pair[1]),
                       FT_KERNING_UNSCALED, &unscaled);
        EXPECT_EQ(unscaled.x, c.fontUnits) << name;

        std::vector<PlacedGlyph> glyphs = placedGlyphs(layOut(large, c.pair, 1280, 2), large);
        ASSERT_EQ(glyphs.size(), 2u) << name;
        FT_Load_Char(large.face, c.pair[0], FT_LOAD_DEFAULT);
        const long firstAdvance = large.face->glyph->advance.x >> 6;
        const long kerning = std::lround(c.fontUnits * 100 / 1000.0);
        const float secondPen = glyphs[1].x0 - (float)large.glyphOffsets[(unsigned)large.findGlyph(c.pair[1])].x;
        EXPECT_EQ(secondPen, (float)(firstAdvance + kerning)) << name;
    }
}

TEST_F(TextLayoutTest, WordWrapBreaksAfterTheSpaceOrHyphenates) {
    REQUIRE_FACE();
    struct Case {
        std::u32string text;
        size_t overflowing; // index of the character that must not fit any more
        int rule;
        std::vector<std::u32string> lines;
    } cases[] = {
        {U"aaaa bbbb", 6, 2, {U"aaaa", U"bbbb"}},   {U"personnes", 8, 2, {U"person-", U"nes"}},
        {U"personnes", 8, 5, {U"person-", U"nes"}}, {U"abcdef", 4, 1, {U"abc-", U"def"}},
        {U"abcdef", 4, 0, {U"abcd", U"ef"}},
    };
    for (const Case& c : cases) {
        // The box ends one pixel short of the overflowing character's right edge.
        float pen = penPositions(c.text)[c.overflowing];
        int width = (int)pen + cellWidth(c.text[c.overflowing]) - 1;
        std::vector<std::u32string> lines = laidOutLines(layOut(font, c.text, width, c.rule), font);
        ASSERT_EQ(lines.size(), c.lines.size()) << narrow(c.text) << ", rule " << c.rule;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(narrow(lines[i]), narrow(c.lines[i])) << narrow(c.text) << ", rule " << c.rule;
    }
}

TEST_F(TextLayoutTest, JustifiedLinesReachTheRightEdge) {
    REQUIRE_FACE();
    std::vector<MeshBuilder> meshes = layOut(font, U"ab cd ef gh ij kl", 100, 5);
    std::vector<PlacedGlyph> glyphs = placedGlyphs(meshes, font);
    std::vector<float> lines = baselines(meshes);
    ASSERT_GE(lines.size(), 3u);
    // Every line but the last ends within a pixel or two of the edge (whole-pixel positions).
    for (size_t line = 0; line + 1 < lines.size(); ++line) {
        float rightmost = 0;
        for (const PlacedGlyph& g : glyphs)
            if (g.baseline == lines[line])
                rightmost = std::max(rightmost, g.x1);
        EXPECT_NEAR(rightmost, 100, 3) << "line " << line;
    }
}

TEST_F(TextLayoutTest, LineFeedsStartLinesAndCarriageReturnsVanish) {
    REQUIRE_FACE();
    struct Case {
        std::u32string text;
        std::vector<std::u32string> lines;
        int lineSteps; // baseline distance from first to last line, in line heights
    } cases[] = {
        {U"ab\ncd", {U"ab", U"cd"}, 1}, {U"a\n\nb", {U"a", U"b"}, 2}, // the empty line keeps its place
        {U"ab\n", {U"ab"}, 0},          {U"\nab", {U"ab"}, 0},
        {U"ab\r\ncd", {U"abcd"}, 0}, // CR LF is dropped as a pair
        {U"a\rb", {U"ab"}, 0},       // a lone CR drops nothing else
        {U"ab\r", {U"ab"}, 0},
    };
    int lineHeight = (int)(font.face->size->metrics.height >> 6);
    for (const Case& c : cases) {
        std::vector<MeshBuilder> meshes = layOut(font, c.text, 1280, 0);
        std::vector<std::u32string> lines = laidOutLines(meshes, font);
        ASSERT_EQ(lines.size(), c.lines.size()) << narrow(c.text);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(narrow(lines[i]), narrow(c.lines[i])) << narrow(c.text);
        std::vector<float> b = baselines(meshes);
        EXPECT_EQ(b.front() - b.back(), (float)(c.lineSteps * lineHeight)) << narrow(c.text);
    }
}

TEST_F(TextLayoutTest, AMissingCodePointCutsTheTextAndIsRecordedOnce) {
    REQUIRE_FACE();
    struct Case {
        std::u32string text;
        std::vector<std::u32string> lines; // what is drawn
        std::vector<unsigned> missing;
    } cases[] = {
        {U"ab\naZb", {U"ab"}, {'Z'}},
        {U"aZbZQ", {}, {'Z', 'Q'}},
        {U"ab\ncd\nZZ\u00e9Z", {U"ab", U"cd"}, {'Z', 0xE9}},
    };
    for (const Case& c : cases) {
        FontInfo& f = font;
        f.missingGlyphs.clear();
        std::vector<std::u32string> lines = laidOutLines(layOut(f, c.text, 1280, 2), f);
        ASSERT_EQ(lines.size(), c.lines.size()) << narrow(c.text);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(narrow(lines[i]), narrow(c.lines[i])) << narrow(c.text);
        EXPECT_EQ(f.missingGlyphs, c.missing) << narrow(c.text);
    }
    // Once rendered, the same text lays out whole.
    font.prepareForRender();
    EXPECT_EQ(laidOutLines(layOut(font, U"ab\ncd\nZZ\u00e9Z", 1280, 2), font).size(), 3u);
}

TEST_F(TextLayoutTest, AnEmptyFontRecordsTheTextAndDrawsNothing) {
    REQUIRE_FACE();
    FontInfo empty;
    empty.pixelSize = 30;
    // The game's warm-up: a zero-wide box, rule 5.
    std::vector<MeshBuilder> meshes = layOut(empty, U"-0123456789-", 0, 5);
    EXPECT_EQ(quadCount(meshes), 0u);
    EXPECT_EQ(empty.missingGlyphs.size(), 11u);
    empty.prepareForRender();
    // A zero-wide box holds one character per line.
    std::vector<std::u32string> lines = laidOutLines(layOut(empty, U"-0123456789", 0, 5), empty);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(narrow(lines[10]), "9");
}

TEST_F(TextLayoutTest, LinesLongerThanTheLineBuffersBreakThere) {
    REQUIRE_FACE();
    struct Case {
        std::u32string text;
        int rule;
        std::vector<size_t> lengths;
        size_t drawn; // characters on all lines
    } cases[] = {
        {std::u32string(300, U'a'), 0, {128, 128, 44}, 300},
        {std::u32string(300, U'a'), 5, {128, 128, 44}, 300},
        // Word wrap still breaks after the last space that fits in the buffers; that space goes.
        {[] {
             std::u32string s;
             for (int i = 0; i < 60; ++i)
                 s += U"aaaa ";
             return s;
         }(),
         2,
         {124, 124, 50},
         298},
    };
    for (const Case& c : cases) {
        std::vector<std::u32string> lines = laidOutLines(layOut(font, c.text, 1000000, c.rule), font);
        size_t total = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            total += lines[i].size();
            if (i < c.lengths.size()) {
                EXPECT_EQ(lines[i].size(), c.lengths[i]) << "rule " << c.rule << ", line " << i;
            }
        }
        EXPECT_EQ(lines.size(), c.lengths.size()) << "rule " << c.rule;
        EXPECT_EQ(total, c.drawn) << "rule " << c.rule;
    }
}

} // namespace
