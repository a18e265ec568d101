#pragma once
// The file readers that the fuzzers drive and the corpus test replays. Each entry hands one file's
// bytes to a reader, as a file where the reader takes a path, and checks what the reader promises
// about an accepted file: buffers as large as the sizes it reports (every byte is read, so that
// AddressSanitizer sees a short one), indices within the vertices, a defined empty state on refusal.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct ReadOutcome {
    bool accepted = false; // the reader took the file
    std::string fault;     // the first broken promise, empty when none
};

struct CorpusReader {
    const char* name; // also the folder of its seeds and of its regression files
    ReadOutcome (*read)(const uint8_t* data, size_t size);
};

std::span<const CorpusReader> corpusReaders();
// Null for an unknown name.
const CorpusReader* findCorpusReader(std::string_view name);
