#include "engine/platform/Settings.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A settings file is a handful of short lines; anything bigger is not one of ours.
constexpr off_t maxFileSize = 4096;

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

bool parseInt(std::string_view text, int low, int high, int& value) {
    int parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool parseBool(std::string_view text, bool& value) {
    if (text == "0" || text == "false")
        value = false;
    else if (text == "1" || text == "true")
        value = true;
    else
        return false;
    return true;
}

// Reads one key=value line into `settings`; false when the line is damaged. Unknown keys are fine:
// a later version may write more.
bool readLine(std::string_view line, Settings& settings) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty() || line[0] == '#')
        return true;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "best")
        return parseInt(value, 0, INT_MAX, settings.bestSaved);
    if (key == "volume")
        return parseInt(value, 0, 100, settings.volumePercent);
    if (key == "fullscreen")
        return parseBool(value, settings.fullscreen);
    if (key == "muted")
        return parseBool(value, settings.muted);
    return true;
}

// Why a file that opened cannot be read as ours, or null when it can: `text` then holds all of it.
const char* readOpenFile(int fd, std::string& text) {
    struct stat info = {};
    if (fstat(fd, &info) != 0)
        return strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (info.st_size > maxFileSize)
        return "too large";
    char buffer[maxFileSize + 1];
    size_t length = 0;
    while (length < sizeof buffer) {
        ssize_t got = read(fd, buffer + length, sizeof buffer - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return strerror(errno);
        if (got == 0)
            break;
        length += size_t(got);
    }
    if (length > size_t(maxFileSize)) // grew since fstat
        return "too large";
    text.assign(buffer, length);
    return nullptr;
}

// The whole file, or false with why in `problem`.
bool readSmallFile(const std::string& path, std::string& text, std::string& problem) {
    // Non-blocking, so a FIFO put in its place cannot hang the start.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        problem = errno == ENOENT ? "not found" : strerror(errno);
        return false;
    }
    const char* failure = readOpenFile(fd, text);
    close(fd);
    if (failure)
        problem = failure;
    return failure == nullptr;
}

bool makeFolders(const std::string& folder) {
    // Each missing level is created 0700; levels that exist are left as they are.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string level = folder.substr(0, slash);
        if (!level.empty() && mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info = {};
    if (stat(folder.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool writeAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

std::string settingsText(const Settings& settings) {
    return "best=" + std::to_string(settings.bestSaved) + "\nfullscreen=" + (settings.fullscreen ? "1" : "0") +
           "\nvolume=" + std::to_string(settings.volumePercent) + "\nmuted=" + (settings.muted ? "1" : "0") + "\n";
}

bool saveFailed(const std::string& path, const char* what) {
    fprintf(stderr, "settings: could not write %s (%s: %s); they will not be remembered\n", path.c_str(), what,
            strerror(errno));
    return false;
}

} // namespace

std::string settingsPath() {
    const char* configHome = getenv("XDG_CONFIG_HOME");
    if (isAbsolute(configHome))
        return std::string(configHome) + "/cendrak/settings";
    const char* home = getenv("HOME");
    if (isAbsolute(home))
        return std::string(home) + "/.config/cendrak/settings";
    return "";
}

Settings loadSettings(const std::string& path) {
    Settings settings;
    if (path.empty()) {
        fprintf(stderr, "settings: no configuration folder (XDG_CONFIG_HOME and HOME unset), using the defaults\n");
        return settings;
    }
    std::string text, problem;
    if (!readSmallFile(path, text, problem)) {
        fprintf(stderr, "settings: %s: %s, using the defaults\n", path.c_str(), problem.c_str());
        return settings;
    }
    int firstDamaged = 0, lineNumber = 0;
    bool binary = text.find('\0') != std::string::npos;
    for (size_t begin = 0; !binary && begin < text.size(); lineNumber++) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        if (!readLine(std::string_view(text).substr(begin, end - begin), settings) && firstDamaged == 0)
            firstDamaged = lineNumber + 1;
        begin = end + 1;
    }
    if (binary) {
        fprintf(stderr, "settings: %s is not a text file, using the defaults\n", path.c_str());
        return Settings();
    }
    if (firstDamaged != 0)
        fprintf(stderr, "settings: %s: line %d is damaged, using the default for what it could not read\n",
                path.c_str(), firstDamaged);
    return settings;
}

bool saveSettings(const Settings& settings, const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return saveFailed("the settings", "no configuration folder");
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!makeFolders(folder))
        return saveFailed(path, "creating its folder");
    // In the same folder, so the rename replaces the old file in one step and a crash leaves either.
    std::string temporary = folder + "/.settings.XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return saveFailed(path, "creating a temporary file");
    bool written = writeAll(fd, settingsText(settings)) && fsync(fd) == 0;
    int savedErrno = errno;
    if (close(fd) != 0 && written)
        written = false, savedErrno = errno;
    if (written && rename(temporary.c_str(), path.c_str()) == 0) {
        // The rename itself lasts only once the folder is on disk; the file is whole either way.
        int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            fsync(folderFd);
            close(folderFd);
        }
        return true;
    }
    if (written)
        savedErrno = errno;
    unlink(temporary.c_str());
    errno = savedErrno;
    return saveFailed(path, written ? "replacing it" : "writing");
}
