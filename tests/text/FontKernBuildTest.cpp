// A face passed with -DCENDRAK_FONT: cmake/kernFont.cmake, the build's step, gives a face that kerns
// only in GPOS the kern table FreeType reads, keeps any other face as it is, and says when a face kerns
// nothing. Faces are made in the test's folder by tests/text/fixtures/fontTables.py, which also reads
// the GPOS values the converted face is checked against, apart from scripts/fontkern.py.
#include "engine/assets/TextBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string source = CENDRAK_SOURCE_DIR;
const std::string fixtures = source + "/tests/text/fixtures";
const std::string dejaVu = "/usr/share/fonts/truetype/dejavu/";
// One folder per process: tests of other builds may run at the same time.
const std::filesystem::path work =
    std::filesystem::temp_directory_path() / ("cendrak-fontkern-build-test-" + std::to_string(getpid()));

struct Finished {
    int status;
    std::string output; // standard output and error
};

Finished runShell(const std::string& command) {
    Finished result = {-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// text with each run of white space made one space: CMake wraps the lines of a warning.
std::string oneLine(const std::string& text) {
    std::istringstream words(text);
    std::string line, word;
    while (words >> word)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string fontTables(const std::string& arguments) {
    return "/usr/bin/python3 " + quoted(fixtures + "/fontTables.py") + " " + arguments;
}

// The build's step on face, writing output.
Finished kernFont(const std::string& face, const std::string& output) {
    return runShell("cmake -DPYTHON=/usr/bin/python3 -DFONT=" + quoted(face) + " -DOUTPUT=" + quoted(output) + " -P " +
                    quoted(source + "/cmake/kernFont.cmake"));
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// GPOS kerning of each pair of characters, as fontTables.py reads it.
std::vector<long> gposValues(const std::string& face, const std::vector<std::string>& pairs) {
    std::string arguments = "gpos " + quoted(face);
    for (const std::string& pair : pairs)
        arguments += " " + quoted(pair);
    Finished read = runShell(fontTables(arguments));
    EXPECT_EQ(read.status, 0) << read.output;
    std::istringstream lines(read.output);
    std::vector<long> values;
    long value;
    while (lines >> value)
        values.push_back(value);
    EXPECT_EQ(values.size(), pairs.size()) << read.output;
    values.resize(pairs.size());
    return values;
}

// FT_Get_Kerning in font units of each pair of characters.
std::vector<long> freeTypeValues(const std::string& face, const std::vector<std::string>& pairs) {
    std::vector<long> values(pairs.size(), 0);
    FT_Face opened = nullptr;
    EXPECT_EQ(FT_New_Face(TextBuilder::library, face.c_str(), 0, &opened), 0) << face;
    if (!opened)
        return values;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const FT_UInt left = FT_Get_Char_Index(opened, (unsigned char)pairs[i][0]);
        const FT_UInt right = FT_Get_Char_Index(opened, (unsigned char)pairs[i][1]);
        EXPECT_NE(left, 0u) << pairs[i];
        EXPECT_NE(right, 0u) << pairs[i];
        FT_Vector kerning = {0, 0};
        EXPECT_EQ(FT_Get_Kerning(opened, left, right, FT_KERNING_UNSCALED, &kerning), 0) << pairs[i];
        values[i] = kerning.x;
    }
    FT_Done_Face(opened);
    return values;
}

bool anyNonZero(const std::vector<long>& values) {
    for (long value : values)
        if (value != 0)
            return true;
    return false;
}

class FontKernBuildTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        ASSERT_TRUE(TextBuilder::initLibrary());
    }
    void TearDown() override { std::filesystem::remove_all(work); }

    // DejaVu Sans kerns in both tables; without its kern table FreeType reads no kerning from it.
    static std::string gposOnlyDejaVuSans() {
        const std::string face = (work / "DejaVuSans-gpos.ttf").string();
        Finished strip =
            runShell(fontTables("strip " + quoted(dejaVu + "DejaVuSans.ttf") + " " + quoted(face) + " kern"));
        EXPECT_EQ(strip.status, 0) << strip.output;
        return face;
    }
};

#define REQUIRE_DEJAVU()                                                                                               \
    do {                                                                                                               \
        if (!std::filesystem::exists(dejaVu + "DejaVuSans.ttf"))                                                       \
            GTEST_SKIP() << "fonts-dejavu-core (scripts/deps test) is not installed";                                  \
    } while (0)

const std::vector<std::string> latinPairs = {"AV", "Te", "Yo", "LT", "F.", "y.", "Av", "oo", "P,"};

} // namespace

TEST_F(FontKernBuildTest, AGposOnlyFaceGetsTheKerningFreeTypeReads) {
    REQUIRE_DEJAVU();
    const std::string face = gposOnlyDejaVuSans();
    const std::vector<long> expected = gposValues(face, latinPairs);
    ASSERT_TRUE(anyNonZero(expected)) << "DejaVu Sans kerns these pairs in GPOS";
    EXPECT_FALSE(anyNonZero(freeTypeValues(face, latinPairs))) << "the face given has no kern table";

    const std::string output = (work / "build" / "face.ttf").string();
    Finished step = kernFont(face, output);
    ASSERT_EQ(step.status, 0) << step.output;
    EXPECT_NE(step.output.find("kerns in GPOS only"), std::string::npos) << step.output;
    EXPECT_EQ(freeTypeValues(output, latinPairs), expected);
    EXPECT_FALSE(std::filesystem::exists(output + ".part"));
}

// A face with a kern table of its own, faces without pair kerning or with kerning a kern table cannot
// say, and a file fontTools cannot read go to the build as they are, and the step says which each is.
TEST_F(FontKernBuildTest, OtherFacesAreKeptAsTheyAreAndSaySo) {
    REQUIRE_DEJAVU();
    const std::string neither = (work / "neither.ttf").string();
    ASSERT_EQ(
        runShell(fontTables("strip " + quoted(fixtures + "/kernPairs.ttf") + " " + quoted(neither) + " GPOS")).status,
        0);
    const std::string lifted = (work / "lifted.ttf").string();
    ASSERT_EQ(runShell(fontTables("lift " + quoted(fixtures + "/kernPairs.ttf") + " " + quoted(lifted))).status, 0);
    const std::string notAFace = (work / "notAFace.ttf").string();
    std::ofstream(notAFace, std::ios::binary) << std::string("\0\1\0\0 truncated", 14);
    struct Case {
        const char* name;
        std::string face;
        const char* says;
    } const cases[] = {
        {"a kern table and GPOS", dejaVu + "DejaVuSans.ttf", "kerns with its own kern table"},
        {"neither table", neither, "has no pair kerning"},
        {"GPOS without pair adjustments", dejaVu + "DejaVuSansMono.ttf", "has no pair kerning"},
        {"GPOS kerning that also moves glyphs up", lifted, "in a way a kern table cannot say"},
        {"not a face", notAFace, "Cannot tell whether"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path output = work / "build" / "face.ttf";
        std::filesystem::remove(output);
        Finished step = kernFont(c.face, output.string());
        EXPECT_EQ(step.status, 0) << c.name << "\n" << step.output;
        EXPECT_NE(oneLine(step.output).find(c.says), std::string::npos) << c.name << "\n" << step.output;
        EXPECT_TRUE(readAll(output) == readAll(c.face)) << c.name << ": not the same bytes";
    }
}

// The whole path: configuring the project with a GPOS-only face says so, and building the font target
// puts the converted face where the game opens it. The build folder is the test's own.
TEST_F(FontKernBuildTest, ConfiguringWithAGposOnlyFaceBuildsItsKernTable) {
    const std::string face = (work / "given" / "kernPairs.ttf").string();
    std::filesystem::create_directories(work / "given");
    std::filesystem::copy_file(fixtures + "/kernPairs.ttf", face);
    const std::string build = (work / "build").string();
    Finished configure =
        runShell("cmake -S " + quoted(source) + " -B " + quoted(build) + " -DCENDRAK_FONT=" + quoted(face));
    ASSERT_EQ(configure.status, 0) << configure.output;
    EXPECT_NE(configure.output.find("kerns in GPOS only"), std::string::npos) << configure.output;

    Finished built = runShell("cmake --build " + quoted(build) + " --target cendrak_font");
    ASSERT_EQ(built.status, 0) << built.output;
    const std::vector<std::string> pairs = {"Te", "AV", "Ae", "Vo", "To"};
    const std::vector<long> expected = gposValues(face, pairs);
    EXPECT_EQ(expected, (std::vector<long>{-30, 10, -50, -20, 0}));
    EXPECT_EQ(freeTypeValues(build + "/data/Cendrak/PatuaOne-Regular.ttf", pairs), expected);
    EXPECT_TRUE(readAll(face) == readAll(fixtures + "/kernPairs.ttf")) << "the face given is left alone";
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(work / "given"))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"kernPairs.ttf"}) << "nothing is written beside the face given";
}
