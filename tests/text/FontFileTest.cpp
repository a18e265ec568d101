// Font files that are missing, unreadable or damaged: a font without glyphs that lays out nothing,
// never a crash (the sanitizer build reads past nothing).
#include "tests/text/TextTestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using FontFileTest = TextTest;

// Binary mode keeps each byte as stored, so sizes and cut points match the file on disk. A file
// that cannot be opened yields an empty string rather than an error, so callers that need content
// have to check for it.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds, renders what is missing, builds again: what the game does every frame.
std::vector<MeshBuilder> useFont(FontInfo& font, const std::u32string& text) {
    std::vector<unsigned> codes = codesOf(text);
    TextBuilder::TextBox box = {1280, 0, &font, {1, 1, 1}, 5};
    std::vector<MeshBuilder> meshes;
    TextBuilder::build(codes.data(), (unsigned)codes.size(), box, meshes);
    // The first build can only note the glyphs it lacks in missingGlyphs; this call works through
    // that list. The meshes are then cleared, so the quads counted by the callers come from the
    // second build alone.
    font.prepareForRender();
    meshes.clear();
    TextBuilder::build(codes.data(), (unsigned)codes.size(), box, meshes);
    return meshes;
}

TEST_F(FontFileTest, AFileThatIsNoFaceLeavesAFontWithoutGlyphs) {
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing file", (directory / "absent.ttf").string()},
        {"empty file", writeFile("empty.ttf", "")},
        {"text file", writeFile("text.ttf", "this is not a font\n")},
        {"sfnt header alone", writeFile("header.ttf", std::string("\0\1\0\0\0\0\0\0\0\0\0\0", 12))},
        {"directory", directory.string()},
    };
    // A fresh font for each case, so no glyph, page or missing code carries over from the one
    // before.
    for (const Case& c : cases) {
        FontInfo font;
        font.cacheFont(c.path.c_str());
        EXPECT_EQ(font.face, nullptr) << c.name;
        EXPECT_TRUE(font.fontData.empty()) << c.name;
        EXPECT_TRUE(font.fontUnavailable) << c.name;

        std::vector<MeshBuilder> meshes = useFont(font, U"Ab-");
        EXPECT_EQ(quadCount(meshes), 0u) << c.name;
        EXPECT_EQ(font.glyphCount, 0u) << c.name;
        EXPECT_EQ(font.pageCount, 0u) << c.name;
        // "Ab-" has three different characters. prepareForRender() inside useFont could not supply
        // them, so the build after it lists all three again.
        EXPECT_EQ(font.missingGlyphs.size(), 3u) << c.name << ": the second build asks again";
        // The list is emptied even when no face can serve it; otherwise requests that can't be met
        // would stay queued from frame to frame.
        font.prepareForRender();
        EXPECT_TRUE(font.missingGlyphs.empty()) << c.name;
    }
}

TEST_F(FontFileTest, ADamagedFaceNeverCrashesTheAtlasOrTheLayout) {
    REQUIRE_FACE();
    std::string face = readAll(FontInfo::facePath);
    // Also catches a failed read, which would give an empty string and turn the cuts below into
    // empty files.
    ASSERT_GT(face.size(), 4096u);
    std::string scrambled = face;
    // Starting a third of the way in spares the sfnt header and table directory at the front, so
    // the damage lies in what they point to. With 9000 bytes, the bytes at 3000, 3007, 3014 and so
    // on change; XOR with a nonzero value alters each one it touches.
    for (size_t i = face.size() / 3; i < face.size(); i += 7)
        scrambled[i] = (char)(scrambled[i] ^ 0x5A);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"first 300 bytes", face.substr(0, 300)},
        {"first half", face.substr(0, face.size() / 2)},
        {"all but the last byte", face.substr(0, face.size() - 1)},
        {"tables scrambled", scrambled},
    };
    for (const Case& c : cases) {
        FontInfo font;
        font.cacheFont(writeFile("damaged.ttf", c.bytes).c_str());
        std::vector<MeshBuilder> meshes = useFont(font, U"Vous avez sauv\u00e9 0 personnes\n-12");
        // Whatever FreeType makes of the file, the font stays consistent.
        EXPECT_EQ(font.glyphCodes.size(), font.glyphCount) << c.name;
        EXPECT_EQ(font.pages.size(), font.pageCount) << c.name;
        // One mesh per atlas page, so a font that got no page must also give no mesh.
        EXPECT_EQ(meshes.size(), font.pageCount) << c.name;
        // A damaged file may still open, and how many quads it then gives is not predictable; only
        // a font without a face has a fixed answer, zero.
        if (!font.face) {
            EXPECT_EQ(quadCount(meshes), 0u) << c.name;
        }
    }
}

// A damaged face is named with FreeType's reason when it is read, once however many fonts use it.
TEST_F(FontFileTest, ADamagedFaceIsNamedOnceWithItsReason) {
    REQUIRE_FACE();
    std::string face = readAll(FontInfo::facePath);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"first half", face.substr(0, face.size() / 2)},
        {"all but the last kilobyte", face.substr(0, face.size() - 1024)},
        {"first 300 bytes", face.substr(0, 300)},
        {"emptied", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A path of its own for each case, told-0.ttf to told-3.ttf, so the search for the path
        // below can't be satisfied by a message about another case's file.
        const std::string path = writeFile("told-" + std::to_string(n++) + ".ttf", c.bytes);
        ::testing::internal::CaptureStderr();
        FontInfo digits, message; // the game's two fonts share the face
        digits.cacheFont(path.c_str());
        message.cacheFont(path.c_str());
        // Ends the capture before any check runs, so failure messages reach the real stderr and
        // the next case can start its own capture.
        const std::string said = ::testing::internal::GetCapturedStderr();
        // rfind with position 0 matches only at the very start, so nothing may be printed ahead of
        // the prefix.
        EXPECT_EQ(said.rfind("FONT: ", 0), 0u) << c.name << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
        EXPECT_NE(said.find(path), std::string::npos) << c.name << ": " << said;
        // The emptied file has to be named too, but no reason in brackets is required for it.
        if (!c.bytes.empty()) {
            EXPECT_NE(said.find('('), std::string::npos) << c.name << ": FreeType's reason: " << said;
        }
    }
}

TEST_F(FontFileTest, TheGameFaceOpensAndIsKept) {
    REQUIRE_FACE();
    FontInfo font;
    font.cacheFont(FontInfo::facePath);
    ASSERT_NE(font.face, nullptr);
    EXPECT_EQ(font.fontDataSize, font.fontData.size());
    EXPECT_EQ(font.fontData.size(), readAll(FontInfo::facePath).size());
    EXPECT_NE(TextBuilder::library, nullptr) << "created on first need";
    // FreeType returns index 0 for a character the face does not map.
    EXPECT_NE(FT_Get_Char_Index(font.face, 0xE9), 0u) << "the face covers \u00e9";
}

} // namespace
