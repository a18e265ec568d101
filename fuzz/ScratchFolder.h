#pragma once
// A private folder under the system's temporary folder for readers that open more than one file by
// name (a ".gltf" document and the ".bin" beside it), made on first use and removed at exit.
#include <cstddef>
#include <cstdint>
#include <string>

class ScratchFolder {
public:
    std::string path; // empty when the folder could not be made

    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes the bytes to name inside the folder and returns the file's path (empty on failure).
    std::string write(const std::string& name, const uint8_t* data, size_t size) const;
};
