#pragma once
// Where the game's files are: the folder that holds data/Cendrak/. Every file is read by a path relative
// to it ("data/Cendrak/grass.png", and the translations beside it), so the entry point makes it the
// working folder before anything is read, and the programs start from any folder.
//
// The folders looked in, first match wins:
//   1. the working folder, so that a folder of one's own (a test's, a modder's) always wins;
//   2. the installed folder chosen at configure time (CENDRAK_INSTALLED_DATA_DIR);
//   3. the program's own folder, as in a build tree (build/cendrak_gl beside build/data/);
//   4. the installed layout seen from the program's folder (games/../share/games/cendrak), for an
//      install whose prefix was given only at install time (cmake --install --prefix, a package).
// Only the folder data/Cendrak/ is looked for: which of its files are missing is said when they are read.
#include <string>
#include <vector>

struct DataFolder {
    std::vector<std::string> lookedIn; // absolute folders, in the order they were looked in, each once
    std::string found;                 // the first of them that holds data/Cendrak/; empty when none does

    // Looks in `candidates` in order; relative or repeated ones are made absolute and looked in once.
    static DataFolder search(const std::vector<std::string>& candidates);
    // The folders of the list above for this process; one that cannot be known (a deleted working
    // folder, no /proc) is left out.
    static std::vector<std::string> candidates();

    // For the player when nothing was found: where the program looked, and how to start the game.
    std::string notFoundMessage() const;
};

// The configure-time folder of item 2, "" when the build gave none.
const char* installedDataFolder();
// The folder of the running program's file, "" when it cannot be read.
std::string executableFolder();
