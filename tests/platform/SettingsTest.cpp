// The settings file: what survives a restart, what a damaged file gives, and that a failed write
// never costs the file already there.
#include "engine/platform/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads in binary so that two contents compare byte for byte. A file that cannot be opened gives
// an empty string, so a lost file differs from the non-empty text saved before.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next load. It does not create folders: the parent must exist already.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Hidden files are kept, so that a leftover temporary file with a leading dot shows up too. The
// names are sorted because readdir promises no order, and a folder that cannot be opened gives an
// empty list.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Counts newline characters, so a message that lacks its final newline is not counted as a line.
long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

void expectDefaults(const Settings& s, const std::string& why) {
    EXPECT_EQ(s.bestSaved, 0) << why;
    EXPECT_FALSE(s.fullscreen) << why;
    EXPECT_EQ(s.volumePercent, 100) << why;
    EXPECT_FALSE(s.muted) << why;
}

// A temporary folder of the test's own, with the environment pointed at it.
class SettingsTest : public ::testing::Test {
protected:
    std::string root;
    std::string folder; // where the settings live
    std::string path;

    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "settingsXXXXXX";
        // mkdtemp replaces the X's inside the string itself, so the pattern holds the real folder
        // name afterwards. Neither config nor config/cendrak is created here: saveSettings has to
        // make them, or the test calls makeFolder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        folder = root + "/config/cendrak";
        path = folder + "/settings";
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
    }
    void TearDown() override {
        // A test that stops early can leave the folder read-only, and rm could not then delete
        // what is in it. Where the folder was never made, chmod fails without effect.
        chmod(folder.c_str(), 0700);
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // The capture spans the load alone. GoogleTest allows one stderr capture at a time, so this
    // must not be called while another is open.
    Settings loadCapturingStderr(const std::string& from, std::string& stderrText) {
        ::testing::internal::CaptureStderr();
        Settings s = loadSettings(from);
        stderrText = ::testing::internal::GetCapturedStderr();
        return s;
    }
    void makeFolder() { ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0); }
};

TEST_F(SettingsTest, WhatIsSavedLoadsBackUnchanged) {
    // The first case differs from the default in all four fields, so a field that is not written
    // or not read shows up. From the second case on, each save also replaces an existing file.
    const Settings cases[] = {
        {1812, true, 40, true},
        {0, false, 0, false},
        {2147483647, false, 100, true},
    };
    for (const Settings& saved : cases) {
        ASSERT_TRUE(saveSettings(saved, path));
        std::string err;
        Settings loaded = loadCapturingStderr(path, err);
        EXPECT_EQ(loaded.bestSaved, saved.bestSaved);
        EXPECT_EQ(loaded.fullscreen, saved.fullscreen);
        EXPECT_EQ(loaded.volumePercent, saved.volumePercent);
        EXPECT_EQ(loaded.muted, saved.muted);
        EXPECT_EQ(err, "");
    }
    // Only the file itself is left: no temporary file beside it.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"settings"});
}

TEST_F(SettingsTest, NewFoldersArePrivate) {
    ASSERT_TRUE(saveSettings(Settings(), path));
    // Only root exists beforehand, so both levels below it are made by the save and each has to be
    // checked. The mask drops the file type bits and leaves the permissions.
    for (const std::string& created : {root + "/config", folder}) {
        struct stat info = {};
        ASSERT_EQ(stat(created.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << created;
    }
}

TEST_F(SettingsTest, AnAbsentFileGivesTheDefaultsAndOneLineNamingIt) {
    std::string err;
    expectDefaults(loadCapturingStderr(path, err), "absent");
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
}

struct DamagedCase {
    const char* name;
    std::string content;
    Settings expected; // what is damaged falls back alone; the rest is kept
};

TEST_F(SettingsTest, ADamagedFileGivesTheDefaultsForWhatIsDamagedAndOneLine) {
    // A bad value costs only its own field: "best=12x" gives 0, not 12, while fullscreen=1 beside
    // it is kept. In the last two cases the whole file is refused, so even their well-formed best
    // lines are lost. The binary text needs an explicit length because it would otherwise end at
    // its zero byte.
    const DamagedCase cases[] = {
        {"garbage", "this is not a settings file\n", Settings()},
        {"bad numbers", "best=12x\nfullscreen=1\nvolume=ten\nmuted=yes\n", {0, true, 100, false}},
        {"empty values", "best=\nvolume=\n", Settings()},
        {"sign and spaces", "best=+5\nvolume= 50\n", Settings()},
        {"volume out of range", "best=7\nvolume=101\n", {7, false, 100, false}},
        {"negative volume", "volume=-10\n", Settings()},
        {"negative best", "best=-1\nmuted=1\n", {0, false, 100, true}},
        {"best overflows", "best=99999999999999999999\n", Settings()},
        {"truncated", "best=1812\nfullscreen=1\nvolu", {1812, true, 100, false}},
        {"binary junk", std::string("best=9\n\x00\xff\x13\x37volume=5\n", 18), Settings()},
        {"too large", "best=3\n" + std::string(100000, '#') + "\n", Settings()},
    };
    makeFolder();
    for (const DamagedCase& c : cases) {
        writeText(path, c.content);
        std::string err;
        Settings s = loadCapturingStderr(path, err);
        EXPECT_EQ(s.bestSaved, c.expected.bestSaved) << c.name;
        EXPECT_EQ(s.fullscreen, c.expected.fullscreen) << c.name;
        EXPECT_EQ(s.volumePercent, c.expected.volumePercent) << c.name;
        EXPECT_EQ(s.muted, c.expected.muted) << c.name;
        // One line per file, not per damaged entry: "bad numbers" has three bad values and still
        // gives a single message.
        EXPECT_EQ(lineCount(err), 1) << c.name << ": " << err;
        EXPECT_NE(err.find(path), std::string::npos) << c.name << ": " << err;
    }
}

TEST_F(SettingsTest, UnknownKeysCommentsAndCarriageReturnsAreNoDamage) {
    makeFolder();
    // Each line ends in a carriage return, which must be dropped before the number is parsed, or
    // "42\r" would be as bad as "12x". An unknown key with an equals sign is accepted, unlike the
    // bare "volu" of the truncated case.
    writeText(path, "# written by a later version\r\ncolour=blue\r\nbest=42\r\n\r\nmuted=true\r\n");
    std::string err;
    Settings s = loadCapturingStderr(path, err);
    EXPECT_EQ(s.bestSaved, 42);
    EXPECT_TRUE(s.muted);
    EXPECT_EQ(err, "");
}

TEST_F(SettingsTest, ADirectoryInThePlaceOfTheFile) {
    // The last part of the path, settings, becomes a directory itself, so the name exists but can
    // be neither read nor replaced as a file.
    ASSERT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
    std::string err;
    expectDefaults(loadCapturingStderr(path, err), "directory");
    EXPECT_EQ(lineCount(err), 1) << err;

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(saveSettings(Settings{5, false, 100, false}, path));
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"settings"}) << "a temporary file was left";
}

TEST_F(SettingsTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_TRUE(saveSettings(Settings{300, true, 70, false}, path));
    const std::string before = readText(path);
    // Without write permission on the folder no entry can be created, renamed or removed in it.
    // The old file could still be opened for writing if its own mode allows, so a save that wrote
    // straight into it would not fail here.
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(saveSettings(Settings{999, false, 10, true}, path));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(err), 1) << err;

    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(readText(path), before);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"settings"});
}

// A disk that fills up mid-write, as a file size limit: the write itself fails, even for root.
TEST_F(SettingsTest, AWriteCutShortLeavesTheOldFileWholeAndNoTemporaryFile) {
    ASSERT_TRUE(saveSettings(Settings{300, true, 70, false}, path));
    const std::string before = readText(path);
    rlimit saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tiny = saved;
    // Eight bytes are too few for four settings, so the write stops partway. Only the soft limit
    // is lowered: an unprivileged process could not raise the hard limit again.
    tiny.rlim_cur = 8;
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);

    // Not captured: the capture is a file too, which the limit would cut.
    bool written = saveSettings(Settings{999, false, 10, true}, path);
    // Both are put back before any check, since the limit holds for every file the process writes.
    // The limit goes first, so that the signal is never deadly while the limit is still low.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readText(path), before);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"settings"});
}

TEST_F(SettingsTest, AFolderThatCannotBeMadeIsAFailureNotACrash) {
    makeFolder();
    writeText(root + "/plain", "a file where a folder should be");
    ::testing::internal::CaptureStderr();
    // A path component that is a plain file makes creating the folder fail. The empty path below
    // is what settingsPath returns when neither variable is usable, so a save must cope with it.
    EXPECT_FALSE(saveSettings(Settings(), root + "/plain/cendrak/settings"));
    EXPECT_FALSE(saveSettings(Settings(), ""));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(err), 2) << err;
}

// An empty optional means the variable is unset, which is a different case from one set to an
// empty string.
struct PathCase {
    const char* name;
    std::optional<std::string> configHome, home;
    std::string expected;
};

TEST(SettingsPath, FollowsTheXdgRule) {
    // An empty or relative XDG_CONFIG_HOME counts as unset, and HOME with /.config takes over.
    // HOME must be absolute as well: with "xdg" and "ann" there is no path at all.
    const PathCase cases[] = {
        {"XDG set", "/tmp/xdg", "/home/ann", "/tmp/xdg/cendrak/settings"},
        {"XDG unset", std::nullopt, "/home/ann", "/home/ann/.config/cendrak/settings"},
        {"XDG relative", "xdg", "/home/ann", "/home/ann/.config/cendrak/settings"},
        {"XDG empty", "", "/home/ann", "/home/ann/.config/cendrak/settings"},
        {"XDG set, no HOME", "/tmp/xdg", std::nullopt, "/tmp/xdg/cendrak/settings"},
        {"neither", std::nullopt, std::nullopt, ""},
        {"XDG empty, HOME empty", "", "", ""},
        {"XDG relative, HOME relative", "xdg", "ann", ""},
    };
    const char* savedConfig = getenv("XDG_CONFIG_HOME");
    const char* savedHome = getenv("HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the variable is
    // changed.
    std::optional<std::string> keepConfig = savedConfig ? std::optional(std::string(savedConfig)) : std::nullopt;
    std::optional<std::string> keepHome = savedHome ? std::optional(std::string(savedHome)) : std::nullopt;
    auto put = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    for (const PathCase& c : cases) {
        put("XDG_CONFIG_HOME", c.configHome);
        put("HOME", c.home);
        // A failed EXPECT does not leave the test, so the loop finishes and the environment is
        // restored below.
        EXPECT_EQ(settingsPath(), c.expected) << c.name;
    }
    put("XDG_CONFIG_HOME", keepConfig);
    put("HOME", keepHome);
}

} // namespace
