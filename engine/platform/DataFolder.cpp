#include "engine/platform/DataFolder.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

// Set by cmake/install.cmake: the absolute folder the install puts data/ in, and the same folder seen
// from the folder the programs are installed in.
#ifndef CENDRAK_INSTALLED_DATA_DIR
#define CENDRAK_INSTALLED_DATA_DIR ""
#endif
#ifndef CENDRAK_DATA_FROM_PROGRAMS
#define CENDRAK_DATA_FROM_PROGRAMS ""
#endif

static const char* const dataSubfolder = "data/Cendrak";

const char* installedDataFolder() { return CENDRAK_INSTALLED_DATA_DIR; }

std::string executableFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

std::vector<std::string> DataFolder::candidates() {
    std::vector<std::string> folders;
    std::error_code error;
    const fs::path working = fs::current_path(error);
    if (!error)
        folders.push_back(working.string());
    if (installedDataFolder()[0])
        folders.push_back(installedDataFolder());
    const std::string programFolder = executableFolder();
    if (!programFolder.empty()) {
        folders.push_back(programFolder);
        if (CENDRAK_DATA_FROM_PROGRAMS[0])
            folders.push_back((fs::path(programFolder) / CENDRAK_DATA_FROM_PROGRAMS).string());
    }
    return folders;
}

DataFolder DataFolder::search(const std::vector<std::string>& candidates) {
    DataFolder result;
    for (const std::string& candidate : candidates) {
        if (candidate.empty())
            continue;
        std::error_code error;
        fs::path path = fs::absolute(candidate, error).lexically_normal();
        if (path.has_relative_path() && path.filename().empty()) // "/a/b/": the same folder as "/a/b"
            path = path.parent_path();
        const std::string folder = path.string();
        if (error || std::find(result.lookedIn.begin(), result.lookedIn.end(), folder) != result.lookedIn.end())
            continue;
        result.lookedIn.push_back(folder);
        if (fs::is_directory(path / dataSubfolder, error)) {
            result.found = folder;
            break;
        }
    }
    return result;
}

std::string DataFolder::notFoundMessage() const {
    std::string text = "The game's files (" + std::string(dataSubfolder) + "/) are in none of these folders:\n";
    for (const std::string& folder : lookedIn)
        text += "    " + folder + "\n";
    text += "Start the game with the command cendrak, which is installed with it.";
    return text;
}
