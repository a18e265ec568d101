// The generated data set: every file present, the same bytes on every run, images of the right
// sizes with transparent surroundings, seamless ground tiles, readable cursors, the quad mesh.
#include "engine/batching/ShaderDigest.h"
#include "engine/batching/SpriteRunCheck.h"
#include "engine/batching/SpriteRunTable.h"
#include "engine/platform/CursorFile.h"
#include "tests/assetgen/DataFiles.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Four bytes per pixel, R, G, B, A, with no padding between rows. In an image 128 wide, pixel (2,
// 1) starts at byte (1 * 128 + 2) * 4 = 520. The accessor does no range check, so x and y must lie
// inside the image.
struct Rgba8Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Uses libpng's simplified API in two steps: the begin call reads the header, the finish call
// decodes the pixels. libpng releases its own state when either step fails and after the finish,
// so no path here needs a cleanup call.
bool decodePng(const std::string& path, Rgba8Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it. libpng
    // then converts whatever the file stores to 8-bit RGBA, so the tests can rely on four bytes
    // per pixel.
    png.format = PNG_FORMAT_RGBA;
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    return png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
}

// A power of two has a single set bit, which v - 1 clears: 128 & 127 is 0, but 96 & 95 is 64. Zero
// would pass the bit test, hence v > 0.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Mean absolute RGB difference between column a of one image and column b of another.
double columnDifference(const Rgba8Image& p, int a, const Rgba8Image& q, int b) {
    // Alpha is left out. The rows come from p, so q must be at least as tall. If every channel in
    // the column differs by 2, the result is 2 whatever the height.
    double sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(p.at(a, y)[c]) - int(q.at(b, y)[c]));
    return sum / (p.height * 3);
}

// Swaps x and y, so that columnDifference, which knows only columns, can compare rows too: row 0
// of the image becomes column 0 of the result.
Rgba8Image transposed(const Rgba8Image& image) {
    Rgba8Image t;
    t.width = image.height;
    t.height = image.width;
    t.rgba.resize(image.rgba.size());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            std::memcpy(&t.rgba[(size_t(x) * t.width + y) * 4], image.at(x, y), 4);
    return t;
}

// A failed decode records a test failure but still returns, and for a missing file the result has
// size 0 by 0. Code that indexes pixels should check the size first, as the size test does with
// ASSERT_EQ.
Rgba8Image load(const std::string& file) {
    Rgba8Image image;
    EXPECT_TRUE(decodePng(dataDir + file, image)) << file;
    return image;
}

} // namespace

TEST(DataSet, HoldsEveryFileTheGameLoads) {
    for (const std::string& name : allDataFiles())
        EXPECT_TRUE(fileExists(dataDir + name)) << name;
    for (const char* name : standInFiles)
        EXPECT_TRUE(fileExists(dataDir + name)) << name;
}

// Runs the generator twice into separate folders, then compares the two results with each other
// and with the build's data folder. Output that depends on time, memory addresses or unseeded
// random numbers would show up as a difference.
TEST(DataSet, GeneratorWritesTheSameBytesOnEveryRun) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(CENDRAK_BINARY_DIR) / "assetgen-test";
    // Files left by an interrupted run would otherwise turn up in the folder listing below. The
    // folders are not created again here, so the generator has to make its own output folder.
    fs::remove_all(root);
    for (const char* run : {"a", "b"})
        ASSERT_EQ(std::system(
                      ("\"" + assetgenPath + "\" \"" + (root / run).string() + "\" \"" + hlslSourceDir + "\"").c_str()),
                  0);
    // Both runs write exactly the set, byte for byte like the build's copy.
    std::vector<std::string> written;
    // Directory iteration has no defined order, so both lists are sorted before they are compared.
    // The comparison catches extra files as well as missing ones.
    for (const auto& entry : fs::directory_iterator(root / "a"))
        written.push_back(entry.path().filename().string());
    std::vector<std::string> expected = allDataFiles();
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    for (const std::string& name : expected) {
        std::vector<unsigned char> a = readBytes((root / "a" / name).string());
        // Needed because readBytes returns an empty vector for an unreadable file: without this
        // check, a file missing from all three folders would compare as equal.
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, readBytes((root / "b" / name).string())) << name;
        EXPECT_EQ(a, readBytes(dataDir + name)) << name << " differs from the build's data folder";
    }
    // Not reached when an ASSERT above ends the test; the next run clears the folder at its start.
    fs::remove_all(root);
}

TEST(DataSet, ImagesHaveTheirDrawnSizesAndCleanEdges) {
    for (const ImageSpec& expected : imageSpecs) {
        SCOPED_TRACE(expected.file);
        if (std::strstr(expected.file, ".bmp"))
            continue; // checked below
        Rgba8Image image = load(expected.file);
        ASSERT_EQ(image.width, expected.width);
        ASSERT_EQ(image.height, expected.height);
        EXPECT_TRUE(isPowerOfTwo(image.width) && isPowerOfTwo(image.height));
        // Each comparison below adds 0 or 1, so one pass fills all four counters. A corner pixel
        // is counted once in border, which makes 508 border pixels for a 128 by 128 image.
        int opaque = 0, clear = 0, border = 0, borderClear = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                int a = image.at(x, y)[3];
                opaque += a == 255;
                clear += a == 0;
                bool edge = x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1;
                border += edge;
                borderClear += edge && a == 0;
            }
        if (expected.opaque) {
            // A tile must be fully opaque in every pixel; a single softened one fails.
            EXPECT_EQ(opaque, image.width * image.height);
        } else {
            // Transparent all round, so that filtering and mirrored wrapping bring in nothing.
            EXPECT_EQ(borderClear, border);
            EXPECT_GT(clear, 0);
            // More than a fiftieth of the picture must be drawn: for 128 by 128 that is over 327
            // of 16384 pixels with some alpha.
            EXPECT_GT(image.width * image.height - clear, image.width * image.height / 50) << "nearly empty";
        }
    }
}

TEST(DataSet, BlackPixelIsA24BitBmp) {
    std::vector<unsigned char> b = readBytes(dataDir + "blackpixel.bmp");
    ASSERT_EQ(b.size(), 54u + 4u); // headers, one pixel padded to four bytes
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // Builds the value byte by byte in little-endian order, as BMP stores it, so the result does
    // not depend on the machine's byte order or on alignment.
    auto u32 = [&](size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    };
    EXPECT_EQ(u32(10), 54u); // pixel data offset
    EXPECT_EQ(u32(14), 40u); // information header size
    // Width at offset 18 and height at 22, one pixel each. The height is positive, which in a BMP
    // means rows stored bottom up.
    EXPECT_EQ(u32(18), 1u);
    EXPECT_EQ(u32(22), 1u);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(u32(30), 0u); // uncompressed
    // The OR is zero only when blue, green and red are all zero. Byte 57 is row padding and is not
    // checked.
    EXPECT_EQ(b[54] | b[55] | b[56], 0);
    Rgba8Image white = load("whitepixel.png");
    ASSERT_EQ(white.rgba.size(), 4u);
    EXPECT_EQ(white.rgba, (std::vector<unsigned char>{255, 255, 255, 255}));
}

// A seam shows as a jump between the last and the first column (or row) much larger than the
// change between neighbouring columns inside the tile.
TEST(DataSet, GroundTilesJoinWithoutSeams) {
    for (const char* file : {"grass.png", "burntGrass.png", "tree.png", "burntTree.png"}) {
        SCOPED_TRACE(file);
        Rgba8Image image = load(file);
        // The first pass tests the left and right edges, the transposed copy the top and bottom
        // ones.
        for (const Rgba8Image& img : {image, transposed(image)}) {
            double inside = 0;
            for (int x = 0; x + 1 < img.width; ++x)
                inside += columnDifference(img, x, img, x + 1);
            // There is one neighbouring pair fewer than there are columns: 127 pairs for 128
            // columns.
            inside /= img.width - 1;
            // The limit follows the tile's own roughness: with an average inside change of 10, the
            // wrap from last to first column may reach just under 18. The added 2 leaves room on a
            // nearly flat tile, where the average is close to 0.
            EXPECT_LT(columnDifference(img, img.width - 1, img, 0), 1.6 * inside + 2);
        }
    }
    // Trees stand on the same grass as the grass tile, so a tree joins its grass neighbours.
    Rgba8Image grass = load("grass.png"), tree = load("tree.png"), burnt = load("burntGrass.png"),
               stump = load("burntTree.png");
    // First and last column of the 128-pixel tiles. The same column is compared in both images, so
    // the limit of 3 holds the tree tile's border close to the plain ground tile, not merely to
    // something that joins it.
    for (int edge : {0, 127}) {
        EXPECT_LT(columnDifference(tree, edge, grass, edge), 3);
        EXPECT_LT(columnDifference(stump, edge, burnt, edge), 3);
        EXPECT_LT(columnDifference(transposed(tree), edge, transposed(grass), edge), 3);
    }
}

// Three frames cycled at 12 per second must move, or the fire looks frozen.
TEST(DataSet, FireFramesDifferFromEachOther) {
    Rgba8Image frames[3] = {load("fire1.png"), load("fire2.png"), load("fire3.png")};
    for (int i = 0; i < 3; ++i) {
        // The modulo pairs frame 3 with frame 1, so the step where the cycle starts again is
        // tested too.
        const Rgba8Image &a = frames[i], &b = frames[(i + 1) % 3];
        double changed = 0;
        // Starts at 3 and steps by 4 to visit alpha bytes only: it is the flame's outline that
        // must move, and a mere change of colour does not count.
        for (size_t k = 3; k < a.rgba.size(); k += 4)
            changed += std::abs(int(a.rgba[k]) - int(b.rgba[k])) > 64;
        // For frames of 128 by 128, at least 492 of the 16384 pixels must change their alpha by
        // more than 64.
        EXPECT_GT(changed / (a.width * a.height), 0.03) << "frames " << i + 1 << " and " << (i + 1) % 3 + 1;
    }
}

TEST(DataSet, CursorsAre32BitWithAHotSpotOnTheirShape) {
    for (const char* file : cursorFiles) {
        SCOPED_TRACE(file);
        std::vector<unsigned char> bytes = readBytes(dataDir + file);
        CursorImage image;
        // Must stop the test on failure, because the checks below index the decoded pixels.
        ASSERT_TRUE(decodeCursorFile(bytes.data(), bytes.size(), image));
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 32);
        // 32-bit colour with real alpha: both clear and soft-edged pixels exist.
        int clear = 0, partial = 0;
        // Alpha is the top byte of each 32-bit pixel.
        for (uint32_t p : image.pixels) {
            clear += (p >> 24) == 0;
            partial += (p >> 24) > 0 && (p >> 24) < 255;
        }
        EXPECT_GT(clear, 0);
        EXPECT_GT(partial, 0);
        // The hot spot lies on a visible part of the drawing.
        bool visible = false;
        // Searches the 5 by 5 pixels around the hot spot, so a tip that is up to two pixels away
        // still counts. Positions outside the cursor are skipped: a hot spot at (0, 0) looks at 9
        // pixels.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                int x = image.hotX + dx, y = image.hotY + dy;
                if (x >= 0 && y >= 0 && x < 32 && y < 32)
                    visible = visible || (image.pixels[size_t(y) * 32 + x] >> 24) > 128;
            }
        EXPECT_TRUE(visible) << "hot spot at " << image.hotX << ", " << image.hotY;
    }
}

TEST(DataSet, CursorsLoadAsSdlCursors) {
    // SDL creates cursors through its video subsystem, so that has to be running before the loop.
    // Each cursor is freed before the subsystem is shut down again.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (const char* file : cursorFiles) {
        SDL_Cursor* cursor = loadCursorFile((dataDir + file).c_str());
        EXPECT_NE(cursor, nullptr) << file;
        if (cursor)
            SDL_FreeCursor(cursor);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(DataSet, QuadMeshIsTheUnitSquareInLayoutZero) {
    std::vector<unsigned char> b = readBytes(dataDir + "quad.mesh");
    ASSERT_EQ(b.size(), 210u); // 2 + 4 + 4 + 4 vertices × 11 floats × 4 + 6 indices × 4
    auto u32 = [&](size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    };
    // Copies the bits into a float with memcpy, which reinterprets them without breaking the
    // aliasing rules.
    auto f32 = [&](size_t at) {
        uint32_t v = u32(at);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    };
    // The header is 10 bytes: a 16-bit layout at 0, the vertex count at 2 and the index count at
    // 6, all little-endian.
    EXPECT_EQ(b[0] | b[1] << 8, 0);
    EXPECT_EQ(u32(2), 4u);
    EXPECT_EQ(u32(6), 6u);
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int v = 0; v < 4; ++v) {
        // Vertices follow the header at 44 bytes each, so vertex 3 starts at 10 + 3 * 44 = 142 and
        // the indices begin at 186. The floats are compared exactly, which works because 0 and 1
        // have exact representations.
        size_t at = 10 + size_t(v) * 44;
        EXPECT_EQ(f32(at), corners[v][0]);
        EXPECT_EQ(f32(at + 4), corners[v][1]);
        EXPECT_EQ(f32(at + 8), 0.0f);
        EXPECT_EQ(f32(at + 12), corners[v][0]) << "u follows x";
        EXPECT_EQ(f32(at + 16), corners[v][1]) << "v follows y";
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(f32(at + 20 + 4 * c), 1.0f) << "white";
    }
    // Splits the square along the diagonal between corners 1 and 2: the first triangle is (0,0),
    // (1,0), (0,1), the second (0,1), (1,0), (1,1).
    const uint32_t expected[6] = {0, 2, 1, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(u32(186 + 4 * size_t(i)), expected[i]);
    // Both triangles face the viewer (counter-clockwise), or back-face culling would drop them.
    for (int t = 0; t < 2; ++t) {
        const float* a = corners[expected[3 * t]];
        const float* b2 = corners[expected[3 * t + 1]];
        const float* c = corners[expected[3 * t + 2]];
        // Twice the signed area, positive for counter-clockwise order with y pointing up. Both
        // triangles give 1; swapping two indices of one would give -1.
        EXPECT_GT((b2[0] - a[0]) * (c[1] - a[1]) - (b2[1] - a[1]) * (c[0] - a[0]), 0);
    }
}

// The renderers batch the sprite programs only when the table holds the digests of the very files
// beside it: both shading languages, the HLSL with what it includes, and the stand-ins present.
TEST(DataSet, SpriteRunTableMatchesTheShadersBesideIt) {
    const std::vector<unsigned char> bytes = readBytes(dataDir + SpriteRunTable::fileName);
    SpriteRunTable table;
    std::string error;
    // A table that does not parse ends the test here, with the parser's own message.
    ASSERT_TRUE(table.parse(std::string(bytes.begin(), bytes.end()), error)) << error;
    std::vector<std::string> programs;
    for (const SpriteRunEntry& entry : table.entries) {
        SCOPED_TRACE(entry.program);
        programs.push_back(entry.program);
        auto text = [](const std::string& path) {
            const std::vector<unsigned char> file = readBytes(path);
            return std::string(file.begin(), file.end());
        };
        const std::string base = dataDir + entry.program;
        EXPECT_EQ(programDigest(text(base + ".vert"), text(base + ".frag")), entry.glslDigest);
        std::string expanded;
        // Includes are expanded from the data folder before hashing, so an edit to an included
        // file changes the digest as much as an edit to the program itself. The GLSL digest above
        // takes the vertex and fragment texts as they are.
        ASSERT_TRUE(hlslWithIncludes(dataDir, text(base + ".hlsl"), expanded, error)) << error;
        EXPECT_EQ(shaderDigest(expanded), entry.hlslDigest);
        for (const char* suffix : {".vert", ".frag", ".hlsl"})
            EXPECT_TRUE(fileExists(dataDir + entry.standIn + suffix)) << entry.standIn << suffix;
    }
    // Fixes both the set of programs and their order in the table. The two text programs from
    // shaderNames must not appear.
    EXPECT_EQ(programs, (std::vector<std::string>{"tiles", "particle", "color"}));
}
