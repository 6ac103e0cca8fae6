// Diagnostics, display substitutes, allocation and the string routines.
#include "unit_util.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// Read before any test changes it.
const char *const initial_program_name = program_name;

TEST(DropSuffix, CutsAnExactSuffixInPlace)
{
    struct row {
        const char *str, *pat, *result;
    } rows[] = {
        {"tool.exe", ".exe", "tool"},
        {"tool.EXE", ".exe", "tool.EXE"},       // case matters
        {"x.exe.exe", ".exe", "x.exe"},         // one occurrence only
        {".exe", ".exe", ""},                   // the whole string
        {"exe", ".exe", "exe"},                 // shorter than the suffix
        {"tool.exe", "", "tool.exe"},           // empty suffix
        {"", "", ""},
        {"", ".exe", ""},
        {"tool.exe.bak", ".exe", "tool.exe.bak"}, // not at the end
        {"dir/tool.exe", "tool.exe", "dir/"},   // down to the directory
        {"C:tool.exe", "tool.exe", "C:"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.str) + " - " + r.pat);
        std::string buf = std::string(r.str) + '\0' + "tail";
        drop_suffix(&buf[0], r.pat);
        EXPECT_STREQ(buf.c_str(), r.result);
        EXPECT_EQ(buf.substr(strlen(r.str) + 1), "tail") << "wrote past the string";
    }
}

// The assertion of drop_suffix names the condition that failed and aborts;
// the test of str comes first.
class names_condition : public testing::MatcherInterface<const std::string &> {
public:
    names_condition(const char *named, const char *unnamed) : named_(named), unnamed_(unnamed) {}
    bool MatchAndExplain(const std::string &err, testing::MatchResultListener *) const override
    {
        return err.find(named_) != std::string::npos && err.find(unnamed_) == std::string::npos
            && err.find("support.cpp") != std::string::npos;
    }
    void DescribeTo(std::ostream *os) const override
    {
        *os << "names \"" << named_ << "\" and support.cpp, not \"" << unnamed_ << "\"";
    }

private:
    const char *named_, *unnamed_;
};

TEST(DropSuffixDeathTest, NullArgumentAbortsNamingTheCondition)
{
#ifdef _WIN32
    const auto aborted = testing::ExitedWithCode(3); // msvcrt's abort
#else
    const auto aborted = testing::KilledBySignal(SIGABRT);
#endif
    char str[] = "tool.exe";
    struct row {
        char *str;
        const char *pat, *named, *unnamed;
    } rows[] = {
        {nullptr, ".exe", "str != NULL", "pat != NULL"},
        {str, nullptr, "pat != NULL", "str != NULL"},
        {nullptr, nullptr, "str != NULL", "pat != NULL"}, // only the first test fires
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.named);
        testing::Matcher<const std::string &> m(new names_condition(r.named, r.unnamed));
        EXPECT_EXIT(drop_suffix(r.str, r.pat), aborted, m);
    }
}

TEST(SkConcat, JoinsInTheChosenOrderIntoANewExactBlock)
{
    struct row {
        const char *base, *added;
        int to_end;
        const char *result;
    } rows[] = {
        {"old", "new", 1, "oldnew"},
        {"old", "new", 7, "oldnew"},   // any non-zero flag
        {"old", "new", -1, "oldnew"},
        {"old", "new", 0, "newold"},
        {nullptr, "new", 1, "new"},    // no base: a copy of added
        {nullptr, "new", 0, "new"},
        {"", "new", 1, "new"},
        {"", "new", 0, "new"},
        {nullptr, "", 1, ""},
        {"old", "", 0, "old"},
        {"old", "", 1, "old"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(display_str(r.base)) + " + " + r.added + " / " + std::to_string(r.to_end));
        char *got = sk_concat(r.base, r.added, r.to_end);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, r.result);
        EXPECT_NE(got, r.base);
        EXPECT_NE(got, r.added);
        expect_block_size(got, strlen(r.result) + 1);
        free(got);
    }
}

TEST(MustStrdup, CopiesIntoANewExactBlock)
{
    EXPECT_EQ(must_strdup(nullptr), nullptr);
    for (const char *s : {"", "a", "C:\\work dir/tool.exe"}) {
        SCOPED_TRACE(s);
        char *copy = must_strdup(s);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, s);
        EXPECT_STREQ(copy, s);
        expect_block_size(copy, strlen(s) + 1);
        free(copy);
    }
}

TEST(Display, SubstitutesOnlyForNothingToShow)
{
    const char *text = "x";
    const char *empty = "";
    struct row {
        const char *in, *str, *path;
    } rows[] = {
        {nullptr, "(null)", "(null)"},
        {empty, "", "(empty)"},   // only display_path shows an empty string
        {text, "x", "x"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_STREQ(display_str(r.in), r.str);
        EXPECT_STREQ(display_path(r.in), r.path);
    }
    // A string with something to show is handed back itself.
    EXPECT_EQ(display_str(empty), empty);
    EXPECT_EQ(display_str(text), text);
    EXPECT_EQ(display_path(text), text);
}

TEST(DebugNote, WritesPrefixAndMessageOnlyWhileEnabled)
{
    struct row {
        const char *note;
        int enabled;
        const char *name, *tag;
        int line;
        const char *expected;
    } rows[] = {
        {"disabled: nothing", 0, "unit.exe", "./.libs/sk-unit", 12, ""},
        {"enabled", 1, "probe_alder_mt.exe", "./.libs/sk-probe_alder_mt", 12,
         "probe_alder_mt.exe:./.libs/sk-probe_alder_mt:12: (main) argv[0]: X 3\n"},
        {"any non-zero value enables", 2, "u", "t", 0, "u:t:0: (main) argv[0]: X 3\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        diag_state state(r.name, r.enabled, r.tag);
        EXPECT_EQ(stderr_of([&] { debug_note(r.line, "(main) argv[0]: %s %d\n", "X", 3); }),
                  r.expected);
    }
}

TEST(DebugNote, AddsNothingAfterTheMessage)
{
    diag_state state("u", 1, "t");
    // A format without a line end leaves the line open for the next note.
    EXPECT_EQ(stderr_of([] {
                  debug_note(1, "a");
                  debug_note(2, "b\n");
              }),
              "u:t:1: au:t:2: b\n");
}

TEST(FatalExitDeathTest, WritesTheFatalLineAndExitsWithOne)
{
    struct row {
        const char *note, *name;
        int enabled;
        const char *pattern;
    } rows[] = {
        {"debug off", "probe_alder.exe", 0,
         "^probe_alder\\.exe:\\./\\.libs/sk-t:42: FATAL: couldn't find x 7\\.\r?\n$"},
        {"debug on", "u", 1, "^u:\\./\\.libs/sk-t:42: FATAL: couldn't find x 7\\.\r?\n$"},
        {"before main names itself", initial_program_name, 0,
         "^stagekit-wrapper:\\./\\.libs/sk-t:42: FATAL: couldn't find x 7\\.\r?\n$"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        diag_state state(r.name, r.enabled, "./.libs/sk-t");
        EXPECT_EXIT(fatal_exit(42, "couldn't find %s %d", "x", 7),
                    testing::ExitedWithCode(1), r.pattern);
    }
}

void say_goodbye()
{
    fputs("exit handlers ran\n", stderr);
}

TEST(FatalExitDeathTest, EndsThroughTheOrdinaryExitPath)
{
    diag_state state("u", 0, "t");
    EXPECT_EXIT(
        {
            atexit(say_goodbye);
            fatal_exit(1, "memory exhausted");
        },
        testing::ExitedWithCode(1), "^u:t:1: FATAL: memory exhausted\\.\r?\nexit handlers ran\r?\n$");
}

} // namespace
