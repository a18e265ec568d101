#pragma once
// Shared pieces of the text tests: a real OpenGL context (the atlas pages are textures), the game's
// face when scripts/font has made it, and a reader that turns laid-out meshes back into lines of text
// by matching every quad to its atlas cell.
#include "engine/assets/FontInfo.h"
#include "engine/assets/TextBuilder.h"
#include "tests/gl/GLTestContext.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

inline std::vector<unsigned> codesOf(const std::u32string& text) {
    return std::vector<unsigned>(text.begin(), text.end());
}

inline std::string narrow(const std::u32string& text) {
    std::string out;
    for (char32_t c : text)
        out += c < 128 ? (char)c : '?';
    return out;
}

// Forty capitals and signs of the face's latin set that overflow one 256 x 256 page at size 54.
inline const std::u32string fortyTallGlyphs =
    U"\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c7\u00c8\u00c9\u00ca\u00cb\u00cc\u00cd\u00ce\u00cf\u00d1"
    U"\u00d2\u00d3\u00d4\u00d5\u00d6\u00d9\u00da\u00db\u00dc\u00dd\u0152\u00c6@%&WMQ{}[]()";

// One laid-out quad, matched back to its table entry.
struct PlacedGlyph {
    char32_t code;
    float x0, y0, x1, y1; // corners in pixels
    float baseline;       // y0 minus the glyph's offset
    unsigned page;
};

// Every quad of meshes, in mesh order. A quad that matches no cell gets code 0.
inline std::vector<PlacedGlyph> placedGlyphs(const std::vector<MeshBuilder>& meshes, const FontInfo& font) {
    std::vector<PlacedGlyph> out;
    for (unsigned page = 0; page < meshes.size(); ++page) {
        const MeshBuilder& mesh = meshes[page];
        const int slots = Mesh::vertexLayoutSizes[mesh.layout];
        for (size_t t = 0; t + 5 < mesh.indices.size(); t += 6) {
            const float* v0 = &mesh.vertices[(size_t)mesh.indices[t] * slots];
            const float* v3 = &mesh.vertices[(size_t)mesh.indices[t + 5] * slots];
            PlacedGlyph g = {0, v0[0], v0[1], v3[0], v3[1], v0[1], page};
            float width = font.pages[page].width, height = font.pages[page].height;
            for (unsigned i = 0; i < font.glyphCount; ++i) {
                if (font.pageOfGlyph(i) != page)
                    continue;
                bool sameCell = std::fabs(v0[3] - font.glyphPositions[i].x / width) < 1e-6f &&
                                std::fabs(v0[4] - font.glyphPositions[i].y / height) < 1e-6f &&
                                g.x1 - g.x0 == (float)font.glyphSizes[i].x &&
                                g.y1 - g.y0 == (float)font.glyphSizes[i].y;
                if (sameCell) {
                    g.code = font.glyphCodes[i];
                    g.baseline = g.y0 - (float)font.glyphOffsets[i].y;
                    break;
                }
            }
            out.push_back(g);
        }
    }
    return out;
}

// The text the meshes show, one string per baseline from the top, characters ordered by x.
inline std::vector<std::u32string> laidOutLines(const std::vector<MeshBuilder>& meshes, const FontInfo& font) {
    std::vector<PlacedGlyph> glyphs = placedGlyphs(meshes, font);
    std::map<float, std::vector<PlacedGlyph>, std::greater<float>> byBaseline;
    for (const PlacedGlyph& g : glyphs)
        byBaseline[g.baseline].push_back(g);
    std::vector<std::u32string> lines;
    for (auto& [baseline, line] : byBaseline) {
        std::stable_sort(line.begin(), line.end(),
                         [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.x0 < b.x0; });
        std::u32string text;
        for (const PlacedGlyph& g : line)
            text += g.code;
        lines.push_back(text);
    }
    return lines;
}

inline size_t quadCount(const std::vector<MeshBuilder>& meshes) {
    size_t quads = 0;
    for (const MeshBuilder& mesh : meshes)
        quads += mesh.indices.size() / 6;
    return quads;
}

// GL context for every test; tests that need the real face skip without it.
class TextTest : public GLTest {
protected:
    static bool faceIsPresent() { return std::filesystem::is_regular_file(FontInfo::facePath); }

    // A font at pixelSize whose atlas holds the code points of text.
    static void prepare(FontInfo& font, int pixelSize, const std::u32string& text) {
        font.pixelSize = pixelSize;
        for (char32_t c : text)
            font.recordMissing(c);
        font.prepareForRender();
    }

    static std::vector<MeshBuilder> layOut(FontInfo& font, const std::u32string& text, int width, int rule,
                                           int top = 0) {
        TextBuilder::TextBox box = {width, top, &font, {1, 1, 1}, rule};
        std::vector<unsigned> codes = codesOf(text);
        std::vector<MeshBuilder> meshes;
        TextBuilder::build(codes.data(), (unsigned)codes.size(), box, meshes);
        return meshes;
    }
};

#define REQUIRE_FACE()                                                                                                 \
    do {                                                                                                               \
        if (!faceIsPresent())                                                                                          \
            GTEST_SKIP() << FontInfo::facePath << " is absent: run scripts/font before building";                      \
    } while (0)
