// Replays every corpus file through its reader: the seeds the build writes (valid files, which must be
// accepted) and the inputs the fuzzers once broke a reader with, kept in fuzz/regressions/<reader>/
// (which may be accepted or refused, but must break no promise). Under the sanitizer build a read
// outside a buffer fails here as it did in the fuzzer.
#include "fuzz/CorpusReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

// Test names and failure messages show the reader's name rather than the struct's bytes.
void PrintTo(const CorpusReader& reader, std::ostream* out) { *out << reader.name; }

namespace {

namespace fs = std::filesystem;

const fs::path seedRoot = fs::path(CENDRAK_BINARY_DIR) / "fuzz" / "seeds";
const fs::path regressionRoot = fs::path(CENDRAK_SOURCE_DIR) / "fuzz" / "regressions";

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ReadOutcome replay(const CorpusReader& reader, const fs::path& path) {
    const std::vector<uint8_t> bytes = readBytes(path);
    return reader.read(bytes.data(), bytes.size());
}

class CorpusReplay : public testing::TestWithParam<CorpusReader> {};

TEST_P(CorpusReplay, EverySeedIsAccepted) {
    const std::vector<fs::path> seeds = filesIn(seedRoot / GetParam().name);
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << (seedRoot / GetParam().name);
    for (const fs::path& seed : seeds) {
        const ReadOutcome outcome = replay(GetParam(), seed);
        EXPECT_TRUE(outcome.accepted) << seed;
        EXPECT_EQ(outcome.fault, "") << seed;
    }
}

TEST_P(CorpusReplay, NoRegressionBreaksAPromise) {
    for (const fs::path& file : filesIn(regressionRoot / GetParam().name))
        EXPECT_EQ(replay(GetParam(), file).fault, "") << file;
}

INSTANTIATE_TEST_SUITE_P(Readers, CorpusReplay, testing::ValuesIn(corpusReaders().begin(), corpusReaders().end()),
                         [](const testing::TestParamInfo<CorpusReader>& info) { return std::string(info.param.name); });

// A folder named after no reader would never be replayed, and a missing root would replay nothing.
TEST(CorpusFolders, EveryRegressionFolderNamesAReader) {
    ASSERT_TRUE(fs::is_directory(regressionRoot)) << regressionRoot;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(regressionRoot, error)) {
        if (entry.is_directory()) {
            EXPECT_NE(findCorpusReader(entry.path().filename().string()), nullptr) << entry.path();
        }
    }
}

} // namespace
