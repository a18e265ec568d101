#include "engine/assets/GlyphAtlas.h"

#include "engine/assets/TextBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <sys/stat.h>

namespace {
// Faces are tens of kilobytes; anything beyond this is not one of ours.
constexpr long largestFontFile = 64L << 20;

// The game holds several fonts of the same face: a broken face is reported once, not once per font.
void reportOnce(const std::string& line) {
    static std::set<std::string> reported;
    if (reported.insert(line).second)
        std::fprintf(stderr, "%s\n", line.c_str());
}

// FreeType's own words for its error codes (this build of the library leaves FT_Error_String empty).
const char* freetypeErrorText(FT_Error error) {
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST }
    static const struct {
        int code;
        const char* text;
    } texts[] =
#include FT_ERRORS_H
        ;
    for (const auto& entry : texts)
        if (entry.code == error)
            return entry.text;
    return "unknown error";
}

uint32_t readBE32(const unsigned char* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// A face cut short still opens, and FreeType gives every glyph whose outline lies past the end an empty
// one: text silently stays blank. The table directory of a plain sfnt file tells where each table ends;
// the first table that runs past the file is named, or an empty string when all fit (or the file is a
// collection, whose directories lie elsewhere).
std::string tablePastTheEnd(const std::vector<unsigned char>& file) {
    if (file.size() < 12 || std::memcmp(file.data(), "ttcf", 4) == 0)
        return {};
    const size_t tables = size_t(file[4]) << 8 | file[5];
    if (12 + 16 * tables > file.size())
        return "its table directory";
    for (size_t i = 0; i < tables; ++i) {
        const unsigned char* entry = file.data() + 12 + 16 * i;
        const unsigned long long end = 1ull * readBE32(entry + 8) + readBE32(entry + 12);
        if (end > file.size())
            return "its table " + std::string(reinterpret_cast<const char*>(entry), 4) + " (to byte " +
                   std::to_string(end) + ")";
    }
    return {};
}

// Damage within the tables shows as glyphs FreeType cannot load: every glyph is loaded once, unscaled, so
// that it is reported when the face is read. Bitmap-only faces have no unscaled glyphs to try.
FT_Error firstGlyphError(FT_Face face, FT_Long& glyph) {
    if (!FT_IS_SCALABLE(face))
        return 0;
    for (glyph = 0; glyph < face->num_glyphs; ++glyph)
        if (FT_Error error = FT_Load_Glyph(face, (FT_UInt)glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING))
            return error;
    return 0;
}
// Says, once, what is wrong with a face that opened: cut short, or glyphs that cannot be read.
void reportDamage(const char* path, const std::vector<unsigned char>& file, FT_Face face) {
    FT_Long glyph = 0;
    const std::string cut = tablePastTheEnd(file);
    if (!cut.empty())
        reportOnce(std::string("FONT: ") + path + " is cut short: " + cut + " goes past the file's " +
                   std::to_string(file.size()) + " bytes");
    else if (FT_Error error = firstGlyphError(face, glyph))
        reportOnce(std::string("FONT: ") + path + " is damaged: glyph " + std::to_string(glyph) + " of " +
                   std::to_string(face->num_glyphs) + " cannot be read (" + freetypeErrorText(error) + ")");
}
} // namespace

GlyphAtlas::~GlyphAtlas() {
    if (face)
        FT_Done_Face(face);
}

void GlyphAtlas::cacheFont(const char* path) {
    if (face) {
        FT_Done_Face(face);
        face = nullptr;
    }
    fontData.clear();
    fontDataSize = 0;
    fontUnavailable = true;

    FILE* file = std::fopen(path, "rb");
    if (!file) {
        reportOnce(std::string("FONT: cannot open ") + path);
        return;
    }
    // Only a regular file of sensible size: a directory opens too on Linux and reports no usable size.
    struct stat status = {};
    long size = -1;
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    bool read = false;
    if (size > 0 && size <= largestFontFile && std::fseek(file, 0, SEEK_SET) == 0) {
        fontData.resize((size_t)size);
        read = std::fread(fontData.data(), 1, fontData.size(), file) == fontData.size();
    }
    std::fclose(file);
    if (!read) {
        reportOnce(std::string("FONT: cannot read ") + path);
        fontData.clear();
        return;
    }

    if (!TextBuilder::initLibrary()) {
        reportOnce(std::string("FONT: FreeType could not start: no text from ") + path);
        fontData.clear();
        return;
    }
    if (FT_Error error =
            FT_New_Memory_Face(TextBuilder::library, fontData.data(), (FT_Long)fontData.size(), 0, &face)) {
        reportOnce(std::string("FONT: ") + path + " is not a face FreeType can open (" + freetypeErrorText(error) +
                   ")");
        face = nullptr;
        fontData.clear();
        return;
    }
    // Checked once per file: the game's fonts share one face, and trying every glyph is not free.
    static std::set<std::string> checked;
    if (checked.insert(path).second)
        reportDamage(path, fontData, face);
    fontDataSize = (unsigned)fontData.size();
    fontUnavailable = false;
}

void GlyphAtlas::prepareForRender() {
    if (missingGlyphs.empty())
        return;
    if (!face && !fontUnavailable)
        cacheFont(facePath);
    if (!face || FT_Set_Pixel_Sizes(face, (FT_UInt)std::max(pixelSize, 1), 0) != 0) {
        missingGlyphs.clear();
        return;
    }
    addMissingGlyphs(face);
}

void GlyphAtlas::addMissingGlyphs(FT_Face face) {
    measureAndSortMissing(face);

    // Pages start from their current sizes; the first build opens one page of 128 x 128.
    int maxSide = maxPageSide(textureSideLimit());
    std::vector<vec2i> pageSizes;
    for (const Page& page : pageImages)
        pageSizes.push_back({std::max<int>(page.width, 1), std::max<int>(page.height, 1)});
    if (pageSizes.empty())
        pageSizes.push_back({newPageSide, newPageSide});
    packShelves(glyphSizes, maxSide, glyphPositions, pageSizes, glyphsPerPage);
    resizePages(pageSizes);

    // A page may be larger than maxSide if the driver's limit dropped.
    unsigned first = 0;
    for (unsigned page = 0; page < pageCount; ++page) {
        renderPage(face, page, first);
        uploadPage(page);
        first += glyphsPerPage[page];
    }
    missingGlyphs.clear();
    tableChanges++;
}

unsigned GlyphAtlas::tableSize() const {
    size_t size = std::min(
        {(size_t)glyphCount, glyphCodes.size(), glyphPositions.size(), glyphSizes.size(), glyphOffsets.size()});
    return (unsigned)size;
}

// Appends the missing code points to the table, measured at the face's current size, each inserted by
// binary search after every entry at least as tall, so that the table runs by decreasing height and
// earlier entries keep their order.
void GlyphAtlas::measureAndSortMissing(FT_Face face) {
    unsigned kept = tableSize();
    glyphCount = kept;
    glyphCodes.resize(kept);
    glyphPositions.resize(kept);
    glyphSizes.resize(kept);
    glyphOffsets.resize(kept);
    for (unsigned code : missingGlyphs) {
        if (findGlyph(code) >= 0)
            continue;
        vec2i size = {0, 0};
        if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0)
            size = {(int)(face->glyph->metrics.width >> 6), (int)(face->glyph->metrics.height >> 6)};
        auto at = std::upper_bound(glyphSizes.begin(), glyphSizes.end(), size.y,
                                   [](int height, const vec2i& entry) { return height > entry.y; });
        size_t index = (size_t)(at - glyphSizes.begin());
        glyphSizes.insert(at, size);
        glyphCodes.insert(glyphCodes.begin() + (long)index, code);
        glyphPositions.insert(glyphPositions.begin() + (long)index, vec2i{0, 0});
        glyphOffsets.insert(glyphOffsets.begin() + (long)index, vec2i{0, 0});
        glyphCount = (unsigned)glyphCodes.size();
    }
}

void GlyphAtlas::packShelves(const std::vector<vec2i>& sizes, int maxSide, std::vector<vec2i>& positions,
                             std::vector<vec2i>& pageSizes, std::vector<unsigned>& perPage) {
    unsigned count = (unsigned)sizes.size();
    positions.assign(count, {0, 0});
    perPage.assign(pageSizes.size(), 0);
    unsigned page = 0, first = 0; // current page and its first entry
    int width = pageSizes[0].x, height = pageSizes[0].y;
    int x = 0, y = 0;
    bool pageStart = true; // the next entry is the first of its page: it hangs from the page's top
    unsigned i = 0;
    while (i < count) {
        vec2i size = sizes[i];
        bool placed = false;
        if (pageStart) {
            x = 0;
            y = height - size.y;
            placed = y >= 0;
        } else if (x + size.x < width) {
            placed = true;
        } else { // new shelf, as tall as this entry: the entries run by decreasing height
            x = 0;
            y -= size.y;
            placed = y >= 0;
        }
        if (placed) {
            positions[i++] = {x, y};
            x += size.x;
            pageStart = false;
            continue;
        }
        // The page is full.
        if (page + 1 < pageSizes.size()) {
            perPage[page++] = i - first;
            first = i;
            width = pageSizes[page].x;
            height = pageSizes[page].y;
        } else if (width < maxSide || height < maxSide) {
            width = std::min(width * 2, maxSide);
            height = std::min(height * 2, maxSide);
            pageSizes[page] = {width, height};
            i = first; // lay this page out again in the larger page
        } else if (i == first) {
            // Taller than the largest page: nothing can hold it. It takes this page alone, clipped.
            positions[i++] = {0, 0};
            x = width;
            y = 0;
            pageStart = false;
            continue;
        } else {
            perPage[page++] = i - first;
            first = i;
            width = height = std::min(newPageSide, maxSide);
            pageSizes.push_back({width, height});
            perPage.push_back(0);
        }
        pageStart = true;
    }
    perPage[page] = count - first;
}

void GlyphAtlas::resizePages(const std::vector<vec2i>& pageSizes) {
    if (pageImages.size() < pageSizes.size())
        pageImages.resize(pageSizes.size());
    pageCount = (unsigned)pageImages.size();
    for (size_t i = 0; i < pageSizes.size(); ++i) {
        pageImages[i].width = (uint16_t)pageSizes[i].x;
        pageImages[i].height = (uint16_t)pageSizes[i].y;
    }
    glyphsPerPage.resize(pageCount, 0);
}

// Renders the glyphs of one page into its pixels (bottom row first). Every bitmap hangs from
// the top of its shelf, the shelf whose first entry (at x = 0) is the tallest; the entry's y and
// offsets are set from the rendered bitmap. Overlapping bitmaps are OR-ed; pixels outside the page are
// dropped.
void GlyphAtlas::renderPage(FT_Face face, unsigned page, unsigned first) {
    Page& image = pageImages[page];
    const int width = image.width, height = image.height;
    image.pixels.assign((size_t)width * height, 0);
    unsigned char* pixels = image.pixels.data();
    int shelfY = 0, shelfTop = 0;
    for (unsigned i = first; i < first + glyphsPerPage[page]; ++i) {
        vec2i& position = glyphPositions[i];
        if (position.x == 0 && (i == first || position.y != shelfY)) {
            shelfY = position.y;
            shelfTop = position.y + glyphSizes[i].y;
        }
        if (FT_Load_Char(face, glyphCodes[i], FT_LOAD_RENDER) != 0) {
            glyphOffsets[i] = {0, 0};
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        int rows = (int)bitmap.rows;
        position.y = shelfTop - rows;
        glyphOffsets[i] = {slot->bitmap_left, slot->bitmap_top - rows};
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer)
            continue;
        int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
        for (int r = 0; r < rows; ++r) {
            // r counts from the bitmap's top row; a negative pitch stores the bottom row first.
            const unsigned char* source = bitmap.buffer + (size_t)(bitmap.pitch < 0 ? rows - 1 - r : r) * pitch;
            int row = position.y + rows - 1 - r;
            if (row < 0 || row >= height)
                continue;
            for (int c = 0; c < (int)bitmap.width; ++c) {
                int column = position.x + c;
                if (column >= 0 && column < width)
                    pixels[(size_t)row * width + column] |= source[c];
            }
        }
    }
}

void GlyphAtlas::requeueGlyphs() {
    const unsigned held = std::min((unsigned)glyphCodes.size(), glyphCount);
    for (unsigned i = 0; i < held; i++)
        if (!isMissing(glyphCodes[i]))
            missingGlyphs.push_back(glyphCodes[i]);
    glyphCount = 0;
    tableChanges++;
    glyphCodes.clear();
    glyphPositions.clear();
    glyphSizes.clear();
    glyphOffsets.clear();
}

int GlyphAtlas::findGlyph(unsigned code) const {
    unsigned size = std::min((unsigned)glyphCodes.size(), glyphCount);
    for (unsigned i = 0; i < size; ++i)
        if (glyphCodes[i] == code)
            return (int)i;
    return -1;
}

unsigned GlyphAtlas::pageOfGlyph(unsigned index) const {
    unsigned end = 0;
    for (unsigned page = 0; page < glyphsPerPage.size(); ++page) {
        end += glyphsPerPage[page];
        if (index < end)
            return page;
    }
    return glyphsPerPage.empty() ? 0 : (unsigned)glyphsPerPage.size() - 1;
}

bool GlyphAtlas::isMissing(unsigned code) const {
    return std::find(missingGlyphs.begin(), missingGlyphs.end(), code) != missingGlyphs.end();
}

void GlyphAtlas::recordMissing(unsigned code) {
    if (findGlyph(code) < 0 && !isMissing(code))
        missingGlyphs.push_back(code);
}

int GlyphAtlas::maxPageSide(int limit) {
    if (limit <= 0)
        return largestPageSide;
    return std::clamp(limit, newPageSide, largestPageSide);
}
