// The committed corpus and every case the fuzzing ever found, replayed
// through the same checks in the ordinary trees.
#include "fuzz_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> read_file(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void replay(const char *dir, std::string (*check)(const uint8_t *, size_t))
{
    size_t count = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        std::vector<uint8_t> data = read_file(entry.path());
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(check(data.data(), data.size()), "");
        count++;
    }
    EXPECT_GT(count, 0u) << "no inputs in " << dir;
}

TEST(FuzzCorpus, QuoteInputsPass)
{
    replay(SK_CORPUS_DIR "/quote", check_quote_input);
}

TEST(FuzzCorpus, PathInputsPass)
{
    replay(SK_CORPUS_DIR "/paths", check_paths_input);
}

TEST(FuzzCorpus, Wtf8InputsPass)
{
    replay(SK_CORPUS_DIR "/wtf8", check_wtf8_input);
}

} // namespace
