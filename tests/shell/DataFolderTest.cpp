// Which folder the programs take their data from: the first of the candidates that holds a folder
// data/Cendrak/, each candidate looked in once, and, when none has it, a message naming every one.
#include "engine/platform/DataFolder.h"
#include "tests/shell/ProgramProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folders of a fixture tree, by what they hold.
enum Holds { Nothing, TheData, DataWithoutCendrak, CendrakAsAFile, Missing };

class DataFolderTest : public ::testing::Test {
protected:
    TemporaryFolder root;

    // The folder `name` under the root, made to hold what `holds` says.
    std::string folder(const std::string& name, Holds holds) {
        const fs::path path = fs::path(root.path) / name;
        if (holds != Missing)
            fs::create_directories(path);
        if (holds == TheData)
            fs::create_directories(path / "data" / "Cendrak");
        if (holds == DataWithoutCendrak)
            fs::create_directories(path / "data");
        if (holds == CendrakAsAFile) {
            fs::create_directories(path / "data");
            std::ofstream(path / "data" / "Cendrak") << "not a folder";
        }
        return path.string();
    }
};

TEST_F(DataFolderTest, TheFirstFolderHoldingTheDataWinsAndTheSearchStopsThere) {
    ASSERT_FALSE(root.path.empty());
    const std::string empty = folder("empty", Nothing), gone = folder("gone", Missing),
                      noCendrak = folder("noCendrak", DataWithoutCendrak), file = folder("file", CendrakAsAFile),
                      first = folder("first", TheData), second = folder("second", TheData);
    struct Case {
        const char* what;
        std::vector<std::string> candidates;
        std::string found;
        std::vector<std::string> lookedIn;
    };
    const Case cases[] = {
        {"the first candidate has it", {first, second}, first, {first}},
        {"a later one has it", {empty, gone, first, second}, first, {empty, gone, first}},
        {"data/ without Cendrak/, or Cendrak a file, does not count",
         {noCendrak, file, second},
         second,
         {noCendrak, file, second}},
        {"none has it", {empty, gone, noCendrak}, "", {empty, gone, noCendrak}},
        {"no candidate at all", {}, "", {}},
        {"empty candidates are skipped", {"", first}, first, {first}},
        {"the same folder spelt three ways is looked in once",
         {empty, empty + "/", empty + "/./", second},
         second,
         {empty, second}},
        {"a folder reached through .. is named plainly", {first + "/../second"}, second, {second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFolder data = DataFolder::search(c.candidates);
        EXPECT_EQ(data.found, c.found);
        EXPECT_EQ(data.lookedIn, c.lookedIn);
    }
}

TEST_F(DataFolderTest, ARelativeCandidateIsTakenFromTheWorkingFolderAndNamedInFull) {
    ASSERT_FALSE(root.path.empty());
    const std::string data = folder("here", TheData);
    const fs::path before = fs::current_path();
    fs::current_path(root.path);
    const DataFolder result = DataFolder::search({"here"});
    fs::current_path(before);
    EXPECT_EQ(result.found, data);
}

// When nothing is found the player is told every folder looked in and how the game is started.
TEST_F(DataFolderTest, TheMessageNamesEveryFolderLookedInAndTheLauncher) {
    ASSERT_FALSE(root.path.empty());
    const std::vector<std::string> folders = {folder("a", Nothing), folder("b", Missing)};
    const std::string message = DataFolder::search(folders).notFoundMessage();
    for (const std::string& said : {folders[0], folders[1], std::string("data/Cendrak"), std::string("cendrak")})
        EXPECT_NE(message.find(said), std::string::npos) << "\"" << said << "\" not in:\n" << message;
}

// The programs' own list: the working folder first, so that a folder of one's own always wins; then
// the installed folder; then the program's folder (the install seen from it is tried by
// tests/install/installAndLaunch.sh, which installs under a prefix of its own).
TEST(DataFolderCandidates, TheWorkingFolderComesFirstThenTheInstalledOneThenTheProgramsOwn) {
    const std::vector<std::string> candidates = DataFolder::candidates();
    ASSERT_GE(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], fs::current_path().string());
    EXPECT_EQ(candidates[1], installedDataFolder());
    EXPECT_TRUE(fs::path(installedDataFolder()).is_absolute()) << installedDataFolder();
    EXPECT_EQ(candidates[2], fs::canonical("/proc/self/exe").parent_path().string());
}

} // namespace
