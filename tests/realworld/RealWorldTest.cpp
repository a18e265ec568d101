// Files nobody here wrote (PngSuite, bmpsuite, Khronos glTF samples, CPython's test sounds, an installed
// DejaVu face), read by the game's readers and compared with what other decoders make of them
// (expected.json, written by makeExpectations.py; README.md says where each file came from).
#include "engine/assets/FontInfo.h"
#include "engine/assets/Image.h"
#include "engine/assets/MeshBuilder.h"
#include "engine/assets/TextBuilder.h"
#include "engine/platform/CursorFile.h"
#include "engine/sound/SoundSource.h"
#include "fuzz/CorpusReader.h"
#include "tests/realworld/Sha256.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path corpus = fs::path(CENDRAK_SOURCE_DIR) / "tests" / "realworld";

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const rapidjson::Document& expected() {
    static const rapidjson::Document document = [] {
        const std::vector<uint8_t> text = readBytes(corpus / "expected.json");
        rapidjson::Document parsed;
        parsed.Parse(reinterpret_cast<const char*>(text.data()), text.size());
        return parsed;
    }();
    return document;
}

// The entries of one section of expected.json; fails the test when the file is unreadable.
rapidjson::Value::ConstArray entries(const char* section) {
    static const rapidjson::Value empty(rapidjson::kArrayType);
    const rapidjson::Document& document = expected();
    EXPECT_TRUE(document.IsObject() && document.HasMember(section)) << "expected.json lacks " << section;
    if (!document.IsObject() || !document.HasMember(section))
        return empty.GetArray();
    return document[section].GetArray();
}

struct ArrayDeleter {
    void operator()(unsigned char* p) const { delete[] p; }
};
using Pixels = std::unique_ptr<unsigned char, ArrayDeleter>;

// Pixels in the order the expectations hash them: rows top-down, 4 bytes (red, green, blue, alpha).
class Rgba8 {
public:
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;

    Rgba8(int w, int h) : width(w), height(h), bytes(size_t(w) * h * 4) {}
    void set(int x, int yFromTop, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* p = &bytes[(size_t(yFromTop) * width + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
};

// The pixel checks of one image entry: its size and its digest.
void expectPicture(const rapidjson::Value& entry, const Rgba8& picture) {
    EXPECT_EQ(picture.width, entry["width"].GetInt());
    EXPECT_EQ(picture.height, entry["height"].GetInt());
    EXPECT_EQ(sha256Hex(picture.bytes), entry["rgba8Sha256"].GetString());
}

// Runs a reader the fuzzers drive over a file: whether it takes it, and that it keeps its promises.
void expectCorpusReader(const char* name, const std::vector<uint8_t>& bytes, bool accepted) {
    const CorpusReader* reader = findCorpusReader(name);
    ASSERT_NE(reader, nullptr) << name;
    const ReadOutcome outcome = reader->read(bytes.data(), bytes.size());
    EXPECT_EQ(outcome.accepted, accepted) << name;
    EXPECT_EQ(outcome.fault, "") << name;
}

// A .cur file of one entry whose image is the whole PNG file, hot spot at (1, 2).
std::vector<uint8_t> cursorHolding(const std::vector<uint8_t>& pngFile, int width, int height) {
    std::vector<uint8_t> file = {0, 0, 2, 0, 1, 0};
    auto put16 = [&](unsigned v) { file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    file.push_back(uint8_t(width)); // 0 stands for 256
    file.push_back(uint8_t(height));
    file.push_back(0); // no palette
    file.push_back(0);
    put16(1); // hot spot
    put16(2);
    put32(uint32_t(pngFile.size()));
    put32(6 + 16);
    file.insert(file.end(), pngFile.begin(), pngFile.end());
    return file;
}

TEST(RealWorldPng, DecodesAsTheIndependentDecoderDoes) {
    for (const rapidjson::Value& entry : entries("png")) {
        const std::string name = entry["file"].GetString();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = readBytes(corpus / name);
        ASSERT_FALSE(file.empty());
        unsigned short width = 0, height = 0;
        Pixels decoded(Image::decodePNGToRgba8(file.data(), file.size(), 65535, &width, &height));
        ASSERT_TRUE(decoded);
        Rgba8 picture(width, height);
        for (int y = 0; y < height; ++y) // the decoder's rows are bottom-up
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = decoded.get() + (size_t(height - 1 - y) * width + x) * 4;
                picture.set(x, y, p[0], p[1], p[2], p[3]);
            }
        expectPicture(entry, picture);

        // The texture reader keeps the file's samples, but not its size to itself.
        unsigned short textureWidth = 0, textureHeight = 0;
        unsigned channels = 0;
        Pixels samples(Image::loadPNG((corpus / name).c_str(), &textureWidth, &textureHeight, channels));
        ASSERT_TRUE(samples);
        EXPECT_EQ(textureWidth, width);
        EXPECT_EQ(textureHeight, height);
        expectCorpusReader("png", file, true);
    }
}

// Cursors carry whole PNG files; their pixels must be the independent decoder's too, gAMA chunks and all.
TEST(RealWorldPng, CursorsHoldingThemShowTheSamePixels) {
    for (const rapidjson::Value& entry : entries("png")) {
        const std::string name = entry["file"].GetString();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> cursor =
            cursorHolding(readBytes(corpus / name), entry["width"].GetInt(), entry["height"].GetInt());
        CursorImage image;
        ASSERT_TRUE(decodeCursorFile(cursor.data(), cursor.size(), image));
        EXPECT_EQ(image.hotX, 1);
        EXPECT_EQ(image.hotY, 2);
        Rgba8 picture(image.width, image.height);
        ASSERT_EQ(image.pixels.size(), picture.bytes.size() / 4);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint32_t argb = image.pixels[size_t(y) * image.width + x];
                picture.set(x, y, uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24));
            }
        expectPicture(entry, picture);
        expectCorpusReader("cur", cursor, true);
    }
}

// Uncompressed 24-bit files, palettes before the pixels included, are read; other depths are refused.
TEST(RealWorldBmp, ReadsTheTwentyFourBitFilesAndRefusesTheRest) {
    for (const rapidjson::Value& entry : entries("bmp")) {
        const std::string name = entry["file"].GetString();
        SCOPED_TRACE(name);
        const std::string path = (corpus / name).string();
        const bool refused = entry.HasMember("refused");
        unsigned short width = 0, height = 0;
        Pixels bgr(Image::loadBMP24(path.c_str(), &width, &height));
        unsigned short fontWidth = 0, fontHeight = 0;
        Pixels bgra(Image::loadBMP24Font(path.c_str(), &fontWidth, &fontHeight));
        const std::vector<uint8_t> file = readBytes(corpus / name);
        expectCorpusReader("bmp24", file, !refused);
        expectCorpusReader("bmp24font", file, !refused);
        if (refused) {
            EXPECT_FALSE(bgr);
            EXPECT_FALSE(bgra);
            continue;
        }
        ASSERT_TRUE(bgr);
        ASSERT_TRUE(bgra);
        const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
        Rgba8 picture(width, height), fontPicture(fontWidth, fontHeight);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = bgr.get() + size_t(height - 1 - y) * stride + size_t(x) * 3;
                picture.set(x, y, p[2], p[1], p[0], 255);
            }
        int alphaNotRed = 0;
        for (int y = 0; y < fontHeight; ++y)
            for (int x = 0; x < fontWidth; ++x) {
                const unsigned char* p = bgra.get() + (size_t(fontHeight - 1 - y) * fontWidth + x) * 4;
                fontPicture.set(x, y, p[2], p[1], p[0], 255);
                alphaNotRed += p[3] != p[2];
            }
        expectPicture(entry, picture);
        expectPicture(entry, fontPicture);
        EXPECT_EQ(alphaNotRed, 0);
    }
}

// Vertices, triangles and positions placed by the node's ancestors, against the accessors read by hand.
TEST(RealWorldGltf, ImportsTheSampleModelsAsTheirAccessorsSay) {
    for (const rapidjson::Value& entry : entries("gltf")) {
        const std::string name = entry["file"].GetString();
        SCOPED_TRACE(name);
        MeshBuilder mesh;
        ASSERT_TRUE(mesh.loadGLTF((corpus / name).c_str()));
        ASSERT_EQ(mesh.getVertexCount(), entry["vertices"].GetUint());
        std::vector<uint32_t> indices;
        for (const rapidjson::Value& index : entry["indices"].GetArray())
            indices.push_back(index.GetUint());
        EXPECT_EQ(mesh.indices, indices);
        const auto& positions = entry["positions"].GetArray();
        ASSERT_EQ(positions.Size(), mesh.getVertexCount());
        float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
        for (unsigned v = 0; v < mesh.getVertexCount(); ++v) {
            const float* position = mesh.getVertex(v);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(position[axis], positions[v][axis].GetDouble(), 1e-6) << "vertex " << v << " axis " << axis;
                low[axis] = std::min(low[axis], position[axis]);
                high[axis] = std::max(high[axis], position[axis]);
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(low[axis], entry["min"][axis].GetDouble(), 1e-6) << "axis " << axis;
            EXPECT_NEAR(high[axis], entry["max"][axis].GetDouble(), 1e-6) << "axis " << axis;
        }
        const std::vector<uint8_t> document = readBytes(corpus / name);
        expectCorpusReader("gltf", document, true);
    }
}

// 8- and 16-bit PCM reach the engine sample-exact: the same 16-bit samples the wave module gives.
TEST(RealWorldSound, LoadsThePcmFilesSampleExact) {
    for (const rapidjson::Value& entry : entries("wav")) {
        const std::string name = entry["file"].GetString();
        SCOPED_TRACE(name);
        SoundSource source;
        ASSERT_TRUE(source.load((corpus / name).c_str()));
        EXPECT_EQ(source.channels, entry["channels"].GetInt());
        EXPECT_EQ(source.sampleRate, entry["sampleRate"].GetInt());
        EXPECT_EQ(source.samples.size(), size_t(entry["frames"].GetUint()) * entry["channels"].GetUint());
        std::vector<uint8_t> littleEndian;
        for (int16_t sample : source.samples)
            littleEndian.insert(littleEndian.end(), {uint8_t(uint16_t(sample)), uint8_t(uint16_t(sample) >> 8)});
        EXPECT_EQ(sha256Hex(littleEndian), entry["s16Sha256"].GetString());
        expectCorpusReader("sound", readBytes(corpus / name), true);
    }
}

// The face comes from the installed package, copied into the test's own folder; another version of the
// package has other metrics, so the test skips unless the file is the one the expectations were made from.
TEST(RealWorldFace, AdvancesAndKerningAreTheFontsOwn) {
    const rapidjson::Document& document = expected();
    ASSERT_TRUE(document.IsObject() && document.HasMember("face"));
    const rapidjson::Value& face = document["face"];
    const std::vector<uint8_t> bytes = readBytes(face["path"].GetString());
    if (bytes.empty())
        GTEST_SKIP() << face["path"].GetString() << " is not installed (fonts-dejavu-core)";
    if (sha256Hex(bytes) != face["sha256"].GetString())
        GTEST_SKIP() << face["path"].GetString() << " is another version than expected.json's";
    const fs::path folder = fs::temp_directory_path() / ("cendrak-realworld-face-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path copy = folder / "face.ttf";
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    {
        FontInfo font;
        font.cacheFont(copy.c_str());
        ASSERT_FALSE(font.fontUnavailable);
        ASSERT_NE(font.face, nullptr);
        EXPECT_EQ(font.face->units_per_EM, face["unitsPerEm"].GetInt());
        for (const auto& advance : face["advances"].GetObject()) {
            const char letter = advance.name.GetString()[0];
            SCOPED_TRACE(std::string("advance of ") + letter);
            ASSERT_EQ(FT_Load_Char(font.face, FT_ULong(letter), FT_LOAD_NO_SCALE), 0);
            EXPECT_EQ(font.face->glyph->advance.x, advance.value.GetInt());
        }
        for (const auto& pair : face["kerning"].GetObject()) {
            const std::string letters = pair.name.GetString();
            SCOPED_TRACE("pair " + letters);
            FT_Vector kerning = {0, 0};
            ASSERT_EQ(FT_Get_Kerning(font.face, FT_Get_Char_Index(font.face, FT_ULong(letters[0])),
                                     FT_Get_Char_Index(font.face, FT_ULong(letters[1])), FT_KERNING_UNSCALED, &kerning),
                      0);
            EXPECT_EQ(kerning.x, pair.value.GetInt());
        }
    }
    fs::remove_all(folder);
}

} // namespace
