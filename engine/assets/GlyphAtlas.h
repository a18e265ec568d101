#pragma once
// One typeface at one pixel size with its glyph atlas: single-channel pages, in memory, holding every
// glyph that text has asked for, rendered once, and the table telling where each glyph lies and how
// it sits on the baseline. Text layout only reads the table and records what it lacks in
// missingGlyphs; prepareForRender measures, sorts, packs and renders them, rebuilding the whole atlas
// and handing every page to uploadPage (callers batch their requests so that this happens once per
// batch). Free of any graphics interface: FontInfo.h puts the pages into the program's textures.
//
// FreeType renders the glyphs from a face read whole into memory. A font file that is missing or
// unreadable, or that FreeType cannot open, leaves the font without a face and without glyphs (layout
// then draws nothing); it is reported once on stderr and not tried again. A face that opens but is cut
// short or holds glyphs FreeType cannot load is kept and reported too. Each line is printed once per
// process, however many fonts read the same file.
// There is no other glyph cache; the table stays small (tens of glyphs) and is scanned linearly.
#include "engine/math/matrixMath.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

class GlyphAtlas {
public:
    static constexpr const char* facePath = "data/Cendrak/PatuaOne-Regular.ttf";
    // Side of a newly opened page, and the cap on any page side (lowered to the driver's limit).
    static constexpr int newPageSide = 128;
    static constexpr int largestPageSide = 256;

    int pixelSize = 50;      // FreeType pixel width; the height follows
    float heightDivisor = 0; // read by the game only, to choose pixelSize from its view height
    unsigned pageCount = 0;
    unsigned glyphCount = 0;
    struct Page {
        uint16_t width = 0, height = 0;    // in pixels
        std::vector<unsigned char> pixels; // one byte of coverage per pixel, bottom row first
    };
    std::vector<Page> pageImages;        // pageCount pages
    std::vector<unsigned> glyphsPerPage; // consecutive table entries on each page, page by page
    // The glyph table, glyphCount entries sorted by decreasing height after prepareForRender.
    std::vector<unsigned> glyphCodes;
    std::vector<vec2i> glyphPositions;   // lower-left corner of the cell, pixels, y from the bottom row
    std::vector<vec2i> glyphSizes;       // cell size in pixels: outline metrics (26.6) >> 6
    std::vector<vec2i> glyphOffsets;     // bitmap's bottom-left corner relative to the pen on the baseline
    std::vector<unsigned> missingGlyphs; // code points asked for and not in the table, each once
    std::vector<unsigned char> fontData; // the whole font file, kept as long as the face
    unsigned fontDataSize = 0;
    FT_Face face = nullptr;
    bool fontUnavailable = false; // the file could not be read or opened: no face, no glyphs
    unsigned tableChanges = 0;    // counts every change of the table: layouts made before it are stale

    GlyphAtlas() = default;
    virtual ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Reads the whole file and opens its first face on TextBuilder::library (created if need be).
    // On failure: no data, no face, fontUnavailable set, a line on stderr naming the file and the reason.
    void cacheFont(const char* path);
    // Renders the missing glyphs into the atlas, reading the face first if need be. Does nothing, and
    // touches no FreeType object, when nothing is missing. Without a usable face the missing list is
    // dropped and the table stays as it is.
    void prepareForRender();
    // Adds every missing glyph to the table at face's current size, packs and renders all glyphs
    // again and uploads every page.
    void addMissingGlyphs(FT_Face face);

    // Called for each page once its pixels are rendered; here the pages stay in memory only.
    virtual void uploadPage(unsigned) {}
    // The largest texture side the pages go to, in pixels; 0 when not known (a page may then reach
    // largestPageSide).
    virtual int textureSideLimit() const { return 0; }

    // Moves every glyph of the table that is not already missing to missingGlyphs and empties the
    // table, so that the next prepareForRender renders them all again (at a new pixelSize, say).
    void requeueGlyphs();

    // Index of code in the table, or -1.
    int findGlyph(unsigned code) const;
    // Page that holds table entry index (the last page for an index beyond the table).
    unsigned pageOfGlyph(unsigned index) const;
    bool isMissing(unsigned code) const;
    // Appends code to missingGlyphs unless it is in the table or already missing.
    void recordMissing(unsigned code);

    // The largest page side: min(limit, 256), never below a new page's 128 (256 for a limit of 0 or
    // less: not known yet).
    static int maxPageSide(int limit);

    // Shelf packing of cells of the given sizes, in order, without padding. pageSizes holds the sizes
    // the pages start from (at least one); pages grow by doubling up to maxSide and further pages of
    // 128 are opened as needed. Fills positions (lower-left corners), the final pageSizes and the
    // number of consecutive entries on each page.
    static void packShelves(const std::vector<vec2i>& sizes, int maxSide, std::vector<vec2i>& positions,
                            std::vector<vec2i>& pageSizes, std::vector<unsigned>& perPage);

private:
    unsigned tableSize() const;
    void measureAndSortMissing(FT_Face face);
    void resizePages(const std::vector<vec2i>& pageSizes);
    void renderPage(FT_Face face, unsigned page, unsigned first);
};
