// The committed corpus and every case the fuzzing ever found, replayed
// through the same checks in the ordinary trees.
#include "fuzz_checks.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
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

struct target {
    const char *name;
    std::string (*check)(const uint8_t *, size_t);
};

// Each fuzz target's corpus, by the target's name.
const target targets[] = {
    {"quote", check_quote_input}, {"split", check_split_input}, {"paths", check_paths_input},
    {"wtf8", check_wtf8_input},   {"record", check_record_input}, {"image", check_image_input},
    {"pe", check_pe_input},       {"names", check_names_input},
};

// The test's name in ctest's list: the target's, not its bytes.
void PrintTo(const target &t, std::ostream *os)
{
    *os << t.name;
}

class FuzzCorpus : public testing::TestWithParam<target> {};

TEST_P(FuzzCorpus, InputsPass)
{
    replay((std::string(SK_CORPUS_DIR "/") + GetParam().name).c_str(), GetParam().check);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(targets),
                         [](const testing::TestParamInfo<target> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
