// Diagnostics, display substitutes, allocation and the string routines.
#include "unit_util.h"

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// Read before any test changes it.
const char *const initial_program_name = program_name;

// The rows cross a null, empty or filled base with both sides. With "old" and "new",
// sk_added_after gives "oldnew" and sk_added_before gives "newold".
TEST(SkConcat, JoinsInTheChosenOrderIntoANewBlock)
{
    struct row {
        const char *base, *added;
        sk_concat_side side;
        const char *result;
    } rows[] = {
        {"old", "new", sk_added_after, "oldnew"},
        {"old", "new", sk_added_before, "newold"},
        {nullptr, "new", sk_added_after, "new"}, // no base: a copy of added
        {nullptr, "new", sk_added_before, "new"},
        {"", "new", sk_added_after, "new"},
        {"", "new", sk_added_before, "new"},
        {nullptr, "", sk_added_after, ""},
        {"old", "", sk_added_before, "old"},
        {"old", "", sk_added_after, "old"},
    };
    for (const row &r : rows) {
        // The base can be null, which std::string can't be built from, so it goes through
        // display_str; added is a real string in each row.
        SCOPED_TRACE(std::string(display_str(r.base)) + " + " + r.added + " / " + std::to_string(r.side));
        char *got = sk_concat(r.base, r.added, r.side);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, r.result);
        // These two compare addresses, not text: handing back an input when the other is empty
        // would pass the text check, yet the free below would then hit a string literal.
        EXPECT_NE(got, r.base);
        EXPECT_NE(got, r.added);
        expect_usable_block(got, strlen(r.result) + 1);
        free(got);
    }
}

// Null is passed through as null, while an empty string still yields a block of its own, one byte
// for the terminator.
TEST(MustStrdup, CopiesIntoANewBlock)
{
    EXPECT_EQ(must_strdup(nullptr), nullptr);
    for (const char *s : {"", "a", "C:\\work dir/tool.exe"}) {
        SCOPED_TRACE(s);
        char *copy = must_strdup(s);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, s);
        EXPECT_STREQ(copy, s);
        expect_usable_block(copy, strlen(s) + 1);
        free(copy);
    }
}

TEST(Display, SubstitutesOnlyForNothingToShow)
{
    // Held in variables because the identity checks at the end compare pointers, and two equal
    // literals need not share one address.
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
        // Lives for one row, so its destructor restores the name, flag and tag before the next row
        // sets its own.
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

// The DeathTest suffix makes googletest run this suite ahead of the ordinary ones. The message is
// passed without a full stop; the expected line ends in one, whether debugging is on or off.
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
        // Set ahead of EXPECT_EXIT so that the child process, where fatal_exit runs, already has
        // this row's name and tag.
        diag_state state(r.name, r.enabled, "./.libs/sk-t");
        EXPECT_EXIT(fatal_exit(42, "couldn't find %s %d", "x", 7),
                    testing::ExitedWithCode(1), r.pattern);
    }
}

// Writes to stderr because that is the stream whose text the death test matches.
void say_goodbye()
{
    fputs("exit handlers ran\n", stderr);
}

TEST(FatalExitDeathTest, EndsThroughTheOrdinaryExitPath)
{
    diag_state state("u", 0, "t");
    // Registering the handler inside the statement keeps it in the child, so the test process
    // doesn't print it on its own exit. The anchored pattern needs the fatal line first and the
    // handler's text after it; ending by abort or _exit would skip the handler and fail the match.
    EXPECT_EXIT(
        {
            atexit(say_goodbye);
            fatal_exit(1, "memory exhausted");
        },
        testing::ExitedWithCode(1), "^u:t:1: FATAL: memory exhausted\\.\r?\nexit handlers ran\r?\n$");
}

} // namespace
