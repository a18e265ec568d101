// libFuzzer entry point for one file reader, chosen at build time by CENDRAK_FUZZ_READER (a name of
// CorpusReader.cpp's table). A broken promise aborts, so that libFuzzer keeps the input as a crash.
#include "fuzz/CorpusReader.h"

#include <cstdio>
#include <cstdlib>

namespace {
const CorpusReader* reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    reader = findCorpusReader(CENDRAK_FUZZ_READER);
    if (!reader) {
        std::fprintf(stderr, "fuzz: no reader named %s\n", CENDRAK_FUZZ_READER);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ReadOutcome outcome = reader->read(data, size);
    if (!outcome.fault.empty()) {
        std::fprintf(stderr, "fuzz: %s reader: %s\n", reader->name, outcome.fault.c_str());
        std::abort();
    }
    return 0;
}
