// scripts/fontkern.py, which gives the game's face the kern table FreeType reads: run on a small face
// with both kinds of GPOS pair kerning (tests/text/fixtures/makeKernPairs.py makes it), read back
// through FreeType, and refused on what it must not convert.
#include "engine/assets/TextBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string source = CENDRAK_SOURCE_DIR;
// One folder per process: tests of other builds may run at the same time.
const std::filesystem::path work =
    std::filesystem::temp_directory_path() / ("cendrak-fontkern-test-" + std::to_string(getpid()));

// Exit status of fontkern.py on input, writing output.
int fontkern(const std::string& input, const std::string& output) {
    const std::string command =
        "/usr/bin/python3 '" + source + "/scripts/fontkern.py' '" + input + "' '" + output + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FontKernTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        ASSERT_TRUE(TextBuilder::initLibrary());
    }
    void TearDown() override { std::filesystem::remove_all(work); }
};

} // namespace

TEST_F(FontKernTest, SinglePairsWinOverClassPairsAndBothReachFreeType) {
    const std::string output = (work / "kerned.ttf").string();
    ASSERT_EQ(fontkern(source + "/tests/text/fixtures/kernPairs.ttf", output), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(TextBuilder::library, output.c_str(), 0, &face), 0);
    struct Case {
        const char* pair;
        long units;
    } const cases[] = {
        {"Te", -30}, {"AV", 10},               // single pairs
        {"Ae", -50}, {"Ao", -50}, {"Ve", -50}, // class pairs
        {"Vo", -20},                           // a single pair before the class pair decides it
        {"To", 0},   {"eA", 0},   {"oo", 0},   // no pair
    };
    for (const Case& c : cases) {
        FT_Vector kerning = {0, 0};
        EXPECT_EQ(FT_Get_Kerning(face, FT_Get_Char_Index(face, c.pair[0]), FT_Get_Char_Index(face, c.pair[1]),
                                 FT_KERNING_UNSCALED, &kerning),
                  0);
        EXPECT_EQ(kerning.x, c.units) << c.pair;
    }
    FT_Done_Face(face);
}

// A clear failure and no output: not a face, and a face that has a kern table already (the output of
// an earlier run), whose GPOS kerning would otherwise be added twice by readers of both.
TEST_F(FontKernTest, RefusesWhatItCannotConvert) {
    const std::string notAFace = (work / "notAFace.ttf").string();
    std::ofstream(notAFace, std::ios::binary) << std::string("\0\1\0\0 truncated", 14);
    const std::string once = (work / "once.ttf").string();
    ASSERT_EQ(fontkern(source + "/tests/text/fixtures/kernPairs.ttf", once), 0);
    const std::string inputs[] = {notAFace, once, (work / "absent.ttf").string()};
    for (const std::string& input : inputs) {
        const std::filesystem::path output = work / "out.ttf";
        EXPECT_EQ(fontkern(input, output.string()), 1) << input;
        EXPECT_FALSE(std::filesystem::exists(output)) << input;
    }
}
