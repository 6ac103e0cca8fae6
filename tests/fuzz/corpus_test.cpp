// The committed corpus and every case the fuzzing ever found, replayed
// through the same checks in the ordinary trees.
#include "fuzz_checks.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

void replay(const char *dir, std::string (*check)(const uint8_t *, size_t))
{
    size_t count = 0;
    // The checkout's own path may hold any letter: UTF-8 both ways.
    for (const auto &entry : std::filesystem::directory_iterator(sk_test::fs_path(dir))) {
        const std::string name = sk_test::utf8_of(entry.path());
        const std::string data = sk_test::read_file(name);
        SCOPED_TRACE(name);
        // An input that could not be read would pass as an empty one.
        ASSERT_EQ(data.size(), std::filesystem::file_size(entry.path()));
        EXPECT_EQ(check(reinterpret_cast<const uint8_t *>(data.data()), data.size()), "");
        count++;
    }
    EXPECT_GT(count, 0u) << "no inputs in " << dir;
}

TEST(FuzzCorpus, QuoteInputsPass)
{
    replay(SK_CORPUS_DIR "/quote", check_quote_input);
}

TEST(FuzzCorpus, SplitInputsPass)
{
    replay(SK_CORPUS_DIR "/split", check_split_input);
}

TEST(FuzzCorpus, PathInputsPass)
{
    replay(SK_CORPUS_DIR "/paths", check_paths_input);
}

TEST(FuzzCorpus, Wtf8InputsPass)
{
    replay(SK_CORPUS_DIR "/wtf8", check_wtf8_input);
}

TEST(FuzzCorpus, RecordInputsPass)
{
    replay(SK_CORPUS_DIR "/record", check_record_input);
}

TEST(FuzzCorpus, ImageInputsPass)
{
    replay(SK_CORPUS_DIR "/image", check_image_input);
}

TEST(FuzzCorpus, PeInputsPass)
{
    replay(SK_CORPUS_DIR "/pe", check_pe_input);
}

} // namespace
