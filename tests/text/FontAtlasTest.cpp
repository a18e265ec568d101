// The glyph atlas built from the game's face: packing, growth, the table's order and what the pages hold.
#include "tests/text/TextTestSupport.h"

#include <set>

namespace {

using FontAtlasTest = TextTest;

// Structural promises of any atlas: the table is sorted by decreasing height, the pages account for
// every entry, and every cell lies inside its page.
void expectConsistentAtlas(const FontInfo& font) {
    // These sizes are asserted, not just expected, because the loops below index by the counts. A
    // failed assertion leaves this helper only, and the calling test carries on.
    ASSERT_EQ(font.glyphCodes.size(), font.glyphCount);
    ASSERT_EQ(font.pages.size(), font.pageCount);
    ASSERT_EQ(font.glyphsPerPage.size(), font.pageCount);
    unsigned total = 0;
    for (unsigned n : font.glyphsPerPage)
        total += n;
    EXPECT_EQ(total, font.glyphCount);
    EXPECT_TRUE(font.missingGlyphs.empty());
    for (unsigned i = 0; i < font.glyphCount; ++i) {
        // Equal heights are allowed, and entry 0 has no predecessor to compare with.
        if (i > 0) {
            EXPECT_GE(font.glyphSizes[i - 1].y, font.glyphSizes[i].y) << "entry " << i;
        }
        const Texture& page = font.pages[font.pageOfGlyph(i)];
        vec2i p = font.glyphPositions[i], s = font.glyphSizes[i];
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.x + s.x, page.width) << "code " << font.glyphCodes[i];
        EXPECT_LE(p.y + s.y, page.height) << "code " << font.glyphCodes[i];
    }
}

// Reads a page back from the GPU, bottom row first.
std::vector<unsigned char> pagePixels(const Texture& page) {
    // One byte per texel, matching the GL_RED and GL_UNSIGNED_BYTE read below.
    std::vector<unsigned char> pixels((size_t)page.width * page.height);
    glBindTexture(GL_TEXTURE_2D, (GLuint)page.id);
    // With OpenGL's default pack alignment of 4, rows whose width is not a multiple of 4 would be
    // padded and the read would run past the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Inked pixels of one row of a glyph's cell.
int inkInRow(const std::vector<unsigned char>& pixels, int pageWidth, vec2i position, vec2i size, int row) {
    // Rows count upwards from the cell's bottom edge, as the page itself does. The threshold of
    // 127 counts a pixel from about half coverage, so faint antialiased edges are left out.
    int ink = 0;
    for (int x = position.x; x < position.x + size.x; ++x)
        ink += pixels[(size_t)(position.y + row) * pageWidth + x] > 127 ? 1 : 0;
    return ink;
}

TEST_F(FontAtlasTest, DigitsAtSize30FitOnePageInAtMostTwoShelvesTallestFirst) {
    REQUIRE_FACE();
    FontInfo font;
    prepare(font, 30, U"-0123456789");
    expectConsistentAtlas(font);
    ASSERT_EQ(font.pageCount, 1u);
    EXPECT_EQ(font.pages[0].width, 128);
    EXPECT_EQ(font.pages[0].height, 128);
    EXPECT_EQ(font.glyphCount, 11u);
    // A glyph at x = 0 begins a shelf. Glyphs on one shelf may have different y because their
    // heights differ, so only the first of each is collected and the set's size is the number of
    // shelves.
    std::set<int> shelves;
    for (unsigned i = 0; i < font.glyphCount; ++i)
        if (font.glyphPositions[i].x == 0)
            shelves.insert(font.glyphPositions[i].y);
    EXPECT_GE(shelves.size(), 1u);
    EXPECT_LE(shelves.size(), 2u);
    EXPECT_EQ(font.glyphCodes[font.glyphCount - 1], (unsigned)'-') << "the flattest glyph comes last";
    EXPECT_EQ(font.glyphPositions[0].x, 0);
    // y grows upwards, so a cell that touches the top edge of a 128-pixel page has its position
    // plus its height equal to 128.
    EXPECT_EQ(font.glyphPositions[0].y + font.glyphSizes[0].y, 128) << "the tallest glyph hangs from the top";
}

TEST_F(FontAtlasTest, FortyGlyphsAtSize54GrowTheFirstPageThenOpenASecond) {
    REQUIRE_FACE();
    FontInfo font;
    prepare(font, 54, fortyTallGlyphs);
    expectConsistentAtlas(font);
    EXPECT_EQ(font.glyphCount, 40u);
    // Asserted because pages[1] and glyphsPerPage[1] are read below.
    ASSERT_EQ(font.pageCount, 2u);
    EXPECT_EQ(font.pages[0].width, 256);
    EXPECT_EQ(font.pages[0].height, 256);
    EXPECT_EQ(font.pages[1].width, 128) << "the last page keeps the size it needed";
    EXPECT_EQ(font.pages[1].height, 128);
    EXPECT_GT(font.glyphsPerPage[1], 0u);
}

// This needs no face: with an empty queue, prepareForRender() must return without opening the font
// file or making a page.
TEST_F(FontAtlasTest, NothingMissingTouchesNoFreeTypeObject) {
    FontInfo font;
    font.prepareForRender();
    EXPECT_EQ(font.face, nullptr);
    EXPECT_TRUE(font.fontData.empty());
    EXPECT_EQ(font.pageCount, 0u);
    EXPECT_EQ(font.glyphCount, 0u);
}

TEST_F(FontAtlasTest, AddingGlyphsKeepsEveryEarlierGlyphAndTheOrder) {
    REQUIRE_FACE();
    FontInfo font;
    prepare(font, 30, U"ace");
    // Taken before the second batch, to show at the end that the page was updated under the same
    // texture name instead of being replaced.
    int pageName = font.pages[0].id;
    prepare(font, 30, U"Tb.");
    // The second batch mixes tall letters with a full stop, so the new entries cannot simply be
    // appended: the whole table must be in height order again. Entry numbers from before the call
    // may no longer be valid, which is why the glyphs are looked up by code below.
    expectConsistentAtlas(font);
    EXPECT_EQ(font.glyphCount, 6u);
    // Iterating over a string literal includes its terminating zero, which the test on c skips.
    for (char32_t c : U"aceTb.")
        if (c) {
            EXPECT_GE(font.findGlyph(c), 0) << (char)c;
        }
    EXPECT_EQ(font.pages[0].id, pageName) << "the page keeps its texture";
}

TEST_F(FontAtlasTest, ReRenderingAtAnotherSizeReusesThePages) {
    REQUIRE_FACE();
    FontInfo font;
    prepare(font, 36, U"Vous avez sauv\u00e9 0 personnes");
    // The text repeats letters, so the number of distinct glyphs comes from the font and not from
    // the text's length.
    unsigned count = font.glyphCount;
    // Copied now, because requeueGlyphs() empties the table that findGlyph() searches.
    vec2i bigV = font.glyphSizes[(unsigned)font.findGlyph('V')];
    // What the game does for its message font when the window changes size.
    font.recordMissing('!'); // asked for meanwhile: stays queued with the others
    font.requeueGlyphs();
    EXPECT_EQ(font.glyphCount, 0u);
    EXPECT_TRUE(font.glyphCodes.empty());
    EXPECT_EQ(font.missingGlyphs.size(), count + 1);
    // The size changes while the table is empty and the codes are queued, so that every glyph is
    // rendered at 18 and none is left over from 36.
    font.pixelSize = 18;
    font.prepareForRender();
    expectConsistentAtlas(font);
    // One more than before: the exclamation mark is not in the text, so it adds an entry of its
    // own.
    EXPECT_EQ(font.glyphCount, count + 1);
    EXPECT_EQ(font.pageCount, 1u);
    vec2i smallV = font.glyphSizes[(unsigned)font.findGlyph('V')];
    EXPECT_LT(smallV.y, bigV.y);
}

TEST_F(FontAtlasTest, AGlyphWiderThanTheLargestPageIsAloneOnItsShelf) {
    REQUIRE_FACE();
    FontInfo font;
    // The general consistency check is not used here, since a cell wider than 256 cannot lie
    // inside its page.
    prepare(font, 300, U"W.");
    ASSERT_EQ(font.glyphCount, 2u);
    int w = font.findGlyph('W'), dot = font.findGlyph('.');
    ASSERT_GT(font.glyphSizes[w].x, 256) << "the case needs a glyph wider than any page";
    EXPECT_EQ(font.pages[0].width, 256);
    EXPECT_EQ(font.glyphPositions[w].x, 0);
    EXPECT_EQ(font.glyphPositions[dot].x, 0) << "the next glyph starts a new shelf";
    // Shelves are filled from the top of the page downwards, so a later shelf has a smaller y.
    EXPECT_LT(font.glyphPositions[dot].y, font.glyphPositions[w].y);
}

TEST_F(FontAtlasTest, AGlyphTallerThanTheLargestPageEndsTheBuildWithoutOverrun) {
    REQUIRE_FACE();
    FontInfo font;
    // A cell taller than the page cannot pass the consistency check either. What must hold is that
    // both glyphs get an entry, the queue empties so that the build ends, and no page exceeds 256
    // pixels a side.
    prepare(font, 420, U"0-");
    EXPECT_EQ(font.glyphCount, 2u);
    EXPECT_TRUE(font.missingGlyphs.empty());
    EXPECT_GE(font.pageCount, 1u);
    for (unsigned i = 0; i < font.pageCount; ++i) {
        EXPECT_LE(font.pages[i].width, 256);
        EXPECT_LE(font.pages[i].height, 256);
    }
}

TEST_F(FontAtlasTest, PagesHoldTheGlyphsUprightAsOneRedChannel) {
    REQUIRE_FACE();
    FontInfo font;
    prepare(font, 54, U"TV");
    ASSERT_EQ(font.pageCount, 1u);
    EXPECT_EQ(font.pages[0].internalFormat, GL_RED);
    EXPECT_EQ(font.pages[0].format, GL_RED);
    std::vector<unsigned char> pixels = pagePixels(font.pages[0]);
    int width = font.pages[0].width;
    // T: the bar is at the top, the stem alone at the bottom. V: wide at the top, a point at the bottom.
    for (char32_t c : {U'T', U'V'}) {
        unsigned i = (unsigned)font.findGlyph(c);
        vec2i p = font.glyphPositions[i], s = font.glyphSizes[i];
        // Both rows lie one in from the cell's edge. If T's bar had 30 inked pixels and its stem
        // 6, upright gives 30 > 12 and passes, while upside down gives 6 > 60 and fails.
        int top = inkInRow(pixels, width, p, s, s.y - 2), bottom = inkInRow(pixels, width, p, s, 1);
        EXPECT_GT(top, 2 * bottom) << (char)c << " is upside down or missing: top " << top << ", bottom " << bottom;
    }
    // Outside every cell the page is empty.
    std::vector<bool> inCell(pixels.size(), false);
    // With a single page asserted above, all positions refer to the same pixels, so one mask is
    // enough.
    for (unsigned i = 0; i < font.glyphCount; ++i)
        for (int y = 0; y < font.glyphSizes[i].y; ++y)
            for (int x = 0; x < font.glyphSizes[i].x; ++x)
                inCell[(size_t)(font.glyphPositions[i].y + y) * width + font.glyphPositions[i].x + x] = true;
    for (size_t k = 0; k < pixels.size(); ++k)
        if (!inCell[k]) {
            // Asserted so that the test stops at the first stray pixel instead of reporting each
            // one.
            ASSERT_EQ(pixels[k], 0) << "ink outside the cells at " << k % width << ", " << k / width;
        }
}

TEST_F(FontAtlasTest, OffsetsPutTheBitmapOnTheBaseline) {
    REQUIRE_FACE();
    FontInfo font;
    prepare(font, 54, U"xp-");
    // x sits on the baseline, p descends below it, the dash floats above it.
    EXPECT_EQ(font.glyphOffsets[(unsigned)font.findGlyph('x')].y, 0);
    // A vertical offset is where the bitmap's bottom edge lies relative to the baseline, positive
    // upwards. The margin of 5 pixels keeps rounding from deciding the result at size 54.
    EXPECT_LT(font.glyphOffsets[(unsigned)font.findGlyph('p')].y, -5);
    EXPECT_GT(font.glyphOffsets[(unsigned)font.findGlyph('-')].y, 5);
}

} // namespace
