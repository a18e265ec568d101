#pragma once
// A run of bytes behind a file path, for readers that take only a path: an anonymous in-memory file
// (memfd_create) reached as /proc/self/fd/N. Nothing touches the disk per input and nothing is left
// behind when a fuzzer stops in the middle of a run.
#include <cstddef>
#include <cstdint>
#include <string>

class MemoryFile {
public:
    int fd = -1;
    std::string path; // empty when the file could not be made

    MemoryFile(const uint8_t* data, size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
};
