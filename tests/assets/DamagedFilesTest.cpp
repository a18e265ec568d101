// Every reader must turn a missing, short, truncated, lying or garbled file into a clean failure:
// null pixels or false with an empty mesh, no crash, no read past the data (run under ASan/UBSan).
#include "engine/assets/Image.h"
#include "engine/assets/MeshBuilder.h"

#include "AssetFiles.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <filesystem>
#include <memory>

namespace {

using assetfiles::Bytes;

// Takes its bytes from MeshBuilder's own writer, so the damage tests start from what saveToMESH
// really produces. For the quad that is 210 bytes: a 10-byte header, 176 of vertices and 24 of
// indices.
Bytes quadMeshFile() {
    MeshBuilder quad;
    quad.quad();
    const std::string file = assetfiles::path("damage-source.mesh");
    quad.saveToMESH(file.c_str());
    return assetfiles::read(file);
}

// Writes just the 10-byte header with whatever counts it is given; a caller that wants data behind
// it resizes the result, which adds zero bytes.
Bytes meshHeader(uint16_t layout, uint32_t vertexCount, uint32_t indexCount) {
    Bytes out;
    assetfiles::put16(out, layout);
    assetfiles::put32(out, vertexCount);
    assetfiles::put32(out, indexCount);
    return out;
}

// Loads the bytes as a .mesh into a mesh that already holds a quad; must fail and leave it empty.
void expectMeshRejected(const Bytes& bytes) {
    const std::string file = assetfiles::path("damaged.mesh");
    assetfiles::write(file, bytes);
    MeshBuilder mesh;
    // Without old contents, the checks below could not tell a load that clears the mesh from one
    // that leaves it untouched.
    mesh.quad();
    EXPECT_FALSE(mesh.load(file.c_str()));
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
}

// Goes through a real file because the reader takes a path. The unique_ptr frees the pixels when a
// damaged file does decode.
bool pngDecodes(const Bytes& bytes) {
    const std::string file = assetfiles::path("damaged.png");
    assetfiles::write(file, bytes);
    unsigned short width = 0, height = 0;
    unsigned channels = 0;
    std::unique_ptr<unsigned char[]> pixels(Image::loadPNG(file.c_str(), &width, &height, channels));
    return pixels != nullptr;
}

// Both BMP readers must refuse the bytes.
void expectBmpRejected(const Bytes& bytes) {
    // The same file goes to both readers, so a header check present in only one of them shows up
    // here.
    const std::string file = assetfiles::path("damaged.bmp");
    assetfiles::write(file, bytes);
    unsigned short width = 0, height = 0;
    std::unique_ptr<unsigned char[]> plain(Image::loadBMP24(file.c_str(), &width, &height));
    std::unique_ptr<unsigned char[]> font(Image::loadBMP24Font(file.c_str(), &width, &height));
    EXPECT_EQ(plain, nullptr);
    EXPECT_EQ(font, nullptr);
}

// Rewrites the CRC of the chunk whose data starts at dataOffset, so libpng gets past the checksum.
void fixChunkCrc(Bytes& png, size_t dataOffset, uint32_t length) {
    // A PNG chunk's CRC covers its four-byte type and its data but not the length field, so the
    // sum starts 4 bytes before the data and runs over length + 4 bytes.
    uint32_t crc = crc32(0, png.data() + dataOffset - 4, length + 4);
    // PNG stores numbers with the high byte first: i = 0 writes bits 24 to 31. The CRC sits
    // directly after the data.
    for (int i = 0; i < 4; ++i)
        png[dataOffset + length + i] = uint8_t(crc >> (24 - 8 * i));
}

// The signature takes 8 bytes, and the IHDR length and type another 8, so its 13 data bytes start
// at 16 with the width, followed by the height at 20. The CRC is renewed afterwards; otherwise the
// checksum would fail before the size itself was judged.
void setIhdrSize(Bytes& png, uint32_t width, uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = uint8_t(width >> (24 - 8 * i));
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    fixChunkCrc(png, 16, 13);
}

Bytes smallPng() {
    Bytes rows;
    // 256 bytes for 8 by 8 RGBA pixels. The cast keeps the low byte, so i = 20 gives 260 - 256 =
    // 4, and as 13 is odd, every byte value occurs exactly once.
    for (int i = 0; i < 8 * 8 * 4; ++i)
        rows.push_back(uint8_t(i * 13));
    return assetfiles::pngBytes(8, 8, PNG_COLOR_TYPE_RGBA, 8, rows);
}

} // namespace

TEST(DamagedMesh, EveryTruncationFails) {
    const Bytes whole = quadMeshFile();
    ASSERT_EQ(whole.size(), 210u);
    // Covers each length from 0 to 209, so cuts inside the header, the vertices and the indices
    // are all tried. The full length is left out because it must load.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        expectMeshRejected(Bytes(whole.begin(), whole.begin() + length));
    }
}

TEST(DamagedMesh, LyingHeadersFail) {
    Bytes badIndex = quadMeshFile();
    // The last index occupies bytes 206 to 209 in little-endian order and was 3. Changing its low
    // byte is enough to make it 4, one past the last valid vertex.
    badIndex[210 - 4] = 4; // last index names vertex 4 of 4
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"unknown layout 6", meshHeader(6, 0, 0)},
        {"unknown layout 65535", meshHeader(0xFFFF, 0, 0)},
        {"vertex count beyond the file",
         [] {
             // Two vertices are announced, but only 12 bytes follow the header.
             Bytes b = meshHeader(3, 2, 0);
             b.resize(b.size() + 12);
             return b;
         }()},
        {"index count beyond the file",
         [] {
             // Three indices of 4 bytes need 12, but only 8 are left after the 12 for the vertex.
             Bytes b = meshHeader(3, 1, 3);
             b.resize(b.size() + 12 + 8);
             return b;
         }()},
        {"largest counts", meshHeader(4, 0xFFFFFFFF, 0xFFFFFFFF)},
        // 19 slots * 4 bytes * this count is 77876 modulo 2^32: the file holds exactly that many bytes.
        {"byte count that wraps 32 bits",
         [] {
             Bytes b = meshHeader(4, 0x0D79435F, 0);
             b.resize(10 + 77876);
             return b;
         }()},
        {"index beyond the vertices", badIndex},
        {"indices without vertices",
         [] {
             // The 12 zero bytes hold all three announced indices, so the file's length is right.
             // What is wrong is that index 0 refers to a vertex when there are none.
             Bytes b = meshHeader(0, 0, 3);
             b.resize(b.size() + 12);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectMeshRejected(c.bytes);
    }
}

TEST(DamagedMesh, NonFilesFail) {
    MeshBuilder mesh;
    const std::string folder = assetfiles::path("folder.mesh");
    // A folder is a separate case from a missing file: on Linux it can be opened for reading and
    // only the read itself fails.
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(mesh.loadMESH(folder.c_str()));
    EXPECT_FALSE(mesh.loadMESH(assetfiles::path("missing.mesh").c_str()));
    EXPECT_FALSE(mesh.loadMESH(nullptr));
    EXPECT_EQ(mesh.getVertexCount(), 0u);
}

TEST(DamagedMesh, TrailingBytesAndEmptyMeshAreFine) {
    Bytes longer = quadMeshFile();
    // The file grows from 210 to 217 bytes. A reader must check that enough bytes are present, not
    // that the size matches exactly.
    longer.resize(longer.size() + 7, 0xAB);
    const std::string file = assetfiles::path("trailing.mesh");
    assetfiles::write(file, longer);
    MeshBuilder mesh;
    ASSERT_TRUE(mesh.load(file.c_str()));
    EXPECT_EQ(mesh.getVertexCount(), 4u);

    // Reuses the mesh that still holds the quad, so this load must also replace the four old
    // vertices and the old layout. Zero counts are valid and must not be reported as failure.
    assetfiles::write(file, meshHeader(2, 0, 0));
    ASSERT_TRUE(mesh.load(file.c_str()));
    EXPECT_EQ(mesh.layout, Mesh::PositionUv);
    EXPECT_EQ(mesh.getVertexCount(), 0u);
}

TEST(DamagedPng, EveryTruncationFails) {
    const Bytes whole = smallPng();
    // The undamaged file has to decode first, or the failures below would prove nothing.
    ASSERT_TRUE(pngDecodes(whole));
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(pngDecodes(Bytes(whole.begin(), whole.begin() + length)));
    }
}

// Flipping any single byte must either still decode or fail; a changed checksum or chunk fails.
TEST(DamagedPng, EveryFlippedByteIsSurvived) {
    const Bytes whole = smallPng();
    for (size_t at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE(at);
        Bytes damaged = whole;
        // XOR with a nonzero value changes the byte whatever it was, so no round tests an
        // undamaged file by accident.
        damaged[at] ^= 0x5A;
        EXPECT_FALSE(pngDecodes(damaged)); // every byte of a PNG is covered by its signature or a CRC
    }
}

TEST(DamagedPng, LyingHeadersFail) {
    struct Case {
        const char* name;
        uint32_t width, height;
    };
    // The sizes at fault here are consistent with their CRC, because setIhdrSize renews it. The
    // loader returns sizes as unsigned short, whose largest value is 65535: 70000 would be cut to
    // 4464, so such a picture has to be refused.
    const Case cases[] = {
        {"more rows than the data", 8, 9},
        {"wider than the data", 9, 8},
        {"wider than 16 bits", 70000, 1},
        {"taller than 16 bits", 1, 70000},
        {"largest libpng accepts", 1000000, 1000000},
        {"beyond libpng's limits", 0x7FFFFFFF, 0x7FFFFFFF},
        {"zero width", 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes png = smallPng();
        setIhdrSize(png, c.width, c.height);
        EXPECT_FALSE(pngDecodes(png));
    }
}

TEST(DamagedPng, NotPngFails) {
    EXPECT_FALSE(pngDecodes({}));
    // Only the first four of the signature's eight bytes.
    EXPECT_FALSE(pngDecodes({0x89, 'P', 'N', 'G'}));
    Bytes bmp = assetfiles::bmpBytes(1, 1, {1, 2, 3}, 0);
    EXPECT_FALSE(pngDecodes(bmp));
    unsigned short width, height;
    unsigned channels;
    EXPECT_EQ(Image::loadPNG(assetfiles::path("missing.png").c_str(), &width, &height, channels), nullptr);
    EXPECT_EQ(Image::loadPNG(nullptr, &width, &height, channels), nullptr);
}

TEST(DamagedBmp, EveryTruncationFails) {
    // 4 pixels wide: rows need no padding, so every shorter file lacks pixel bytes.
    const Bytes whole = assetfiles::bmpBytes(4, 2, Bytes(24, 7), 0);
    const std::string file = assetfiles::path("whole.bmp");
    assetfiles::write(file, whole);
    unsigned short width, height;
    std::unique_ptr<unsigned char[]> pixels(Image::loadBMP24(file.c_str(), &width, &height));
    ASSERT_NE(pixels, nullptr);
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        expectBmpRejected(Bytes(whole.begin(), whole.begin() + length));
    }
}

TEST(DamagedBmp, LyingOrUnsupportedHeadersFail) {
    // Starts from a valid 2 by 2 picture and overwrites one little-endian header field. Each row
    // has 6 colour bytes padded to 8, giving 16 pixel bytes and a file of 70. Fields of 16 bits
    // pass bytes = 2 so that their neighbour stays intact.
    auto patched = [](size_t at, uint32_t value, int bytes = 4) {
        Bytes b = assetfiles::bmpBytes(2, 2, Bytes(16, 9), 0);
        for (int i = 0; i < bytes; ++i)
            b[at + i] = uint8_t(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The numbers sit close to the limits of the 16 pixel bytes. A size field of 17 is one more
    // than the file holds, while 13 is one less than the 8 + 6 bytes two rows need without the
    // last padding. Three rows would need at least 22. The field 0xFFFFFFF0 plus the 54 header
    // bytes wraps to 38 in 32 bits, which would seem to fit inside the file.
    const Case cases[] = {
        {"not BM", patched(0, 'B' | 'A' << 8, 2)},
        {"other information header", patched(14, 108)},
        {"32 bits per pixel", patched(28, 32, 2)},
        {"8 bits with palette", patched(28, 8, 2)},
        {"compressed", patched(30, 1)},
        {"zero width", patched(18, 0)},
        {"zero height", patched(22, 0)},
        {"top-down rows", patched(22, uint32_t(-2))},
        {"negative width", patched(18, uint32_t(-2))},
        {"wider than 16 bits", patched(18, 70000)},
        {"size field beyond the file", patched(34, 17)},
        {"size field below the rows", patched(34, 13)},
        {"rows beyond the file", patched(22, 3)},
        {"largest size", patched(18, 65535)},
        {"size field near 4 GB", patched(34, 0xFFFFFFF0)},
        {"empty file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectBmpRejected(c.bytes);
    }
    unsigned short width, height;
    EXPECT_EQ(Image::loadBMP24(assetfiles::path("missing.bmp").c_str(), &width, &height), nullptr);
    EXPECT_EQ(Image::loadBMP24Font(nullptr, &width, &height), nullptr);
}

namespace {

// The four ways a data file gets damaged in a player's installation.
enum class Damage { cutInHalf, randomBytes, emptied, removed };

struct DamageCase {
    const char* name;
    Damage damage;
};

const DamageCase damages[] = {
    {"cut in half", Damage::cutInHalf},
    {"random bytes", Damage::randomBytes},
    {"emptied", Damage::emptied},
    {"removed", Damage::removed},
};

// Writes the damaged form of whole at filePath (or leaves no file there).
void writeDamaged(const std::string& filePath, const Bytes& whole, Damage damage) {
    // Removes the result of an earlier run first; for Damage::removed this is the whole job, and
    // having no file to remove is not an error.
    std::filesystem::remove(filePath);
    Bytes bytes;
    // Half is rounded down: the 210-byte mesh keeps 105 bytes, and the 78-byte BMP keeps 39, which
    // ends inside its header.
    if (damage == Damage::cutInHalf)
        bytes.assign(whole.begin(), whole.begin() + whole.size() / 2);
    if (damage == Damage::randomBytes) {
        uint32_t state = 12345; // a fixed sequence: the same bytes on every run
        for (size_t i = 0; i < whole.size(); ++i) {
            // Unsigned arithmetic wraps at 32 bits, which a generator of this kind relies on. The
            // output is taken from the top byte because the low bits of such a sequence repeat
            // after a short period.
            state = state * 1664525u + 1013904223u;
            bytes.push_back(uint8_t(state >> 24));
        }
    }
    // Damage::emptied filled no bytes above, so this writes a file of length zero.
    if (damage != Damage::removed)
        assetfiles::write(filePath, bytes);
}

// Counts matches that do not overlap, since each search resumes after the previous match: "aa"
// occurs twice in "aaaa". The piece must not be empty, or the search would find the same position
// forever.
size_t occurrences(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// What a reader says about a damaged file: one line, with an upper-case area tag, naming the file.
void expectOneLineNamingTheFile(const std::string& said, const std::string& filePath, const char* tag) {
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the text begins with the tag.
    EXPECT_EQ(said.rfind(tag, 0), 0u) << said;
    EXPECT_EQ(occurrences(said, "\n"), 1u) << said;
    EXPECT_EQ(occurrences(said, filePath), 1u) << said;
}

// One row per reader under test: whole supplies an intact file, load reads a path, and tag is what
// the reader's message must start with. Plain function pointers suffice, as the lambdas in the
// table capture nothing.
struct Reader {
    const char* extension;
    const char* tag;
    Bytes (*whole)();
    bool (*load)(const char* path); // true when the file was read
};

bool loadPng(const char* path) {
    unsigned short width = 0, height = 0;
    unsigned channels = 0;
    // The temporary unique_ptr lives until the comparison is done and then frees the pixels; the
    // other image loaders below work the same way.
    return std::unique_ptr<unsigned char[]>(Image::loadPNG(path, &width, &height, channels)) != nullptr;
}

bool loadBmp(const char* path) {
    unsigned short width = 0, height = 0;
    return std::unique_ptr<unsigned char[]>(Image::loadBMP24(path, &width, &height)) != nullptr;
}

bool loadBmpFont(const char* path) {
    unsigned short width = 0, height = 0;
    return std::unique_ptr<unsigned char[]>(Image::loadBMP24Font(path, &width, &height)) != nullptr;
}

bool loadMesh(const char* path) {
    // A new mesh for every call, so no result depends on what was loaded before.
    MeshBuilder mesh;
    return mesh.load(path);
}

// The extension also forms the scratch file names, so the font reader has its own, even though it
// gets the same BMP bytes as the plain one.
const Reader readers[] = {
    {".png", "IMAGE: ", smallPng, loadPng},
    {".bmp", "IMAGE: ", [] { return assetfiles::bmpBytes(4, 2, Bytes(24, 7), 0); }, loadBmp},
    {".font.bmp", "IMAGE: ", [] { return assetfiles::bmpBytes(4, 2, Bytes(24, 7), 0); }, loadBmpFont},
    {".mesh", "MESH: ", quadMeshFile, loadMesh},
};

} // namespace

TEST(DamagedFiles, EachDamageIsToldOnceWithTheFileName) {
    for (const Reader& reader : readers) {
        const Bytes whole = reader.whole();
        const std::string intact = assetfiles::path(std::string("intact") + reader.extension);
        assetfiles::write(intact, whole);
        // If a reader refused its intact file, every damaged case would pass without testing
        // anything.
        ASSERT_TRUE(reader.load(intact.c_str())) << reader.extension;
        for (const DamageCase& c : damages) {
            SCOPED_TRACE(std::string(reader.extension) + ", " + c.name);
            const std::string filePath =
                assetfiles::path(std::string("damaged-") + std::to_string(int(c.damage)) + reader.extension);
            // Done before the capture starts, so that the captured text comes from the reader
            // alone.
            writeDamaged(filePath, whole, c.damage);
            ::testing::internal::CaptureStderr();
            const bool loaded = reader.load(filePath.c_str());
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_FALSE(loaded);
            expectOneLineNamingTheFile(said, filePath, reader.tag);
        }
    }
}

// libpng's own reasons stay in the message, after the file's name.
TEST(DamagedFiles, PngRefusalsKeepTheirReason) {
    Bytes lying = smallPng();
    // The header asks for nine rows while the data holds eight.
    setIhdrSize(lying, 8, 9);
    Bytes huge = smallPng();
    setIhdrSize(huge, 1000000, 1000000);
    Bytes badCrc = smallPng();
    // The signature fills bytes 0 to 7 and the IHDR chunk 8 to 32, so byte 40 is the last letter
    // of the next chunk's type, after its four length bytes.
    badCrc[40] ^= 0x5A;
    const Bytes whole = smallPng();
    // Needs a picture of at least 60 bytes. The cut falls 19 bytes into the data of the chunk
    // after IHDR, whose data starts at 41.
    const Bytes truncated(whole.begin(), whole.begin() + 60);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // Two cases expect specific wording; the other two ask only for the area tag, so their text
    // may change freely.
    const Case cases[] = {
        {"truncated", truncated, "file ends early"},
        {"more rows than the data", lying, "IMAGE: "},
        {"refused for its size", huge, "refused for its size"},
        {"changed byte", badCrc, "IMAGE: "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string filePath = assetfiles::path("reason-" + std::to_string(n++) + ".png");
        assetfiles::write(filePath, c.bytes);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(loadPng(filePath.c_str()));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        // libpng's default handlers print lines that begin with "libpng error" or "libpng
        // warning". Finding that word would mean a message had bypassed the engine's own
        // reporting.
        EXPECT_EQ(said.find("libpng"), std::string::npos) << said;
        // Unlike expectOneLineNamingTheFile, this allows more than one line, as long as the file
        // name occurs as often as there are line ends.
        EXPECT_EQ(occurrences(said, filePath), occurrences(said, "\n")) << "every line names the file: " << said;
    }
}
