/*
 * Makes one uniquely named folder, writes files into it and deletes it with its contents on
 * destruction; when making it fails, path stays empty and both writing and removal do nothing.
 */
#include "fuzz/ScratchFolder.h"

#include <cstdio>
#include <filesystem>
#include <vector>

ScratchFolder::ScratchFolder() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "cendrak-corpus-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy.
    name.push_back('\0');
    if (!error && mkdtemp(name.data()))
        path = name.data();
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

std::string ScratchFolder::write(const std::string& name, const uint8_t* data, size_t size) const {
    if (path.empty())
        return "";
    const std::string file = path + "/" + name;
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return "";
    const bool written = std::fwrite(data, 1, size, out) == size;
    // fclose flushes, so a full disk may show only here.
    return std::fclose(out) == 0 && written ? file : "";
}
