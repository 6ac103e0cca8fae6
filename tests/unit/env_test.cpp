// sk_setenv and the two search-path updates on the real process environment.
#include "locate/locate.h"
#include "platform/platform.h"
#include "unit_util.h"

#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
// POSIX leaves the declaration of this array to the program. environment() walks it because
// reading single variables by name could not show an unexpected entry.
extern char **environ;
#else
// The Windows runtime calls its array _environ; with one name for both, environment() needs no
// second form.
#define environ _environ
#endif

namespace {

const char var[] = "SK_UNIT_VAR";

// '|' in a row stands for the platform's list separator; null stays null.
std::optional<std::string> sep(const char *s)
{
    // Unset and empty are different starting states in the tables, so null must not become "";
    // building a std::string from null would also be undefined.
    if (!s)
        return std::nullopt;
    std::string out(s);
    std::replace(out.begin(), out.end(), '|', sk_list_sep);
    return out;
}

// Holds copies, so a snapshot taken before a call keeps the old text after it. Sorting makes two
// snapshots differ only by their entries, not by the order in which the runtime keeps them.
std::vector<std::string> environment()
{
    std::vector<std::string> entries;
    for (char **e = environ; *e; e++)
        entries.push_back(*e);
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(SkSetenv, SetsTheVariableForLaterReads)
{
    saved_var saved(var);
    diag_state state("unit", 1);
    keep_env_entries kept;
    struct row {
        const char *note, *old, *value;
    } rows[] = {
        {"new variable", nullptr, "v"},
        {"replaces the old value", "old", "new"},
        {"value with = and separators", "old", "a=b|c|"},
        {"empty value", "old", ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        write_var(var, sep(r.old));
        // The dereference relies on no row having a null value; only old may be null.
        const std::string value = *sep(r.value);
        std::string trace = stderr_of([&] { sk_setenv(var, value.c_str()); });
        EXPECT_EQ(read_var(var), as_stored(value));
        // The message carries the value exactly as passed, while the variable itself is compared
        // through as_stored. Comparing whole vectors also rules out a second message.
        EXPECT_EQ(debug_messages(trace),
                  std::vector<std::string>{"(sk_setenv) setting 'SK_UNIT_VAR' to '" + value + "'"});
    }
}

// The two forms differ in whose trailing separators go. The exe form strips the end of the joined
// text: "a|" before "p|||" gives "a|p". The lib form leaves the old content as it was, giving
// "a|p|||", and strips only when the value stands alone.
TEST(SkUpdatePath, PutsTheValueInFront)
{
    saved_var saved(var);
    diag_state state("unit", 1);
    keep_env_entries kept;
    struct row {
        const char *note, *old, *value, *exe, *lib;
    } rows[] = {
        // Alone, the lib form's value gives no empty element at its end either.
        {"unset", nullptr, "a|b|", "a|b", "a|b"},
        {"empty", "", "a|b|", "a|b", "a|b"},
        {"old content follows the value", "p", "a|b|", "a|b|p", "a|b|p"},
        {"one trailing separator of the old content", "p|", "a|", "a|p", "a|p|"},
        {"several trailing separators", "p|||", "a|", "a|p", "a|p|||"},
        {"old content of separators only", "||", "a|", "a", "a|||"},
        {"leading separators stay", "|p", "a|", "a||p", "a||p"},
        {"value without a trailing separator joins directly", "p", "a", "ap", "ap"},
        {"value of separators only, unset", nullptr, "||", "", ""},
        {"value of separators only, old content", "p", "||", "||p", "||p"},
    };
    // The pointer to member selects the column of expected results, so both routines run through
    // the same rows.
    struct routine {
        const char *name;
        void (*update)(const char *, const char *);
        const char *row::*expected;
    } routines[] = {
        {"sk_update_exe_path", sk_update_exe_path, &row::exe},
        {"sk_update_lib_path", sk_update_lib_path, &row::lib},
    };
    for (const routine &u : routines) {
        for (const row &r : rows) {
            SCOPED_TRACE(std::string(u.name) + ": " + r.note);
            write_var(var, sep(r.old));
            const std::string value = *sep(r.value);
            const std::string expected = *sep(r.*u.expected);
            std::string trace = stderr_of([&] { u.update(var, value.c_str()); });
            EXPECT_EQ(read_var(var), as_stored(expected));
            // Two messages in this order: the routine's own with the value as given, then the one
            // from sk_setenv with the joined result. For the unset row they show "a|b|" and then
            // "a|b".
            EXPECT_EQ(debug_messages(trace),
                      (std::vector<std::string>{
                          "(" + std::string(u.name) + ") modifying 'SK_UNIT_VAR' by prepending '"
                              + value + "'",
                          "(sk_setenv) setting 'SK_UNIT_VAR' to '" + expected + "'"}));
        }
    }
}

TEST(SkUpdatePath, NothingToPrependChangesNothing)
{
    saved_var saved(var);
    diag_state state("unit", 1);
    keep_env_entries kept;
    write_var(var, std::string("p"));
    struct row {
        const char *name, *value;
    } rows[] = {
        {nullptr, "a"}, {"", "a"}, {var, nullptr}, {var, ""}, {nullptr, nullptr}, {"", ""},
    };
    for (auto update : {sk_update_exe_path, sk_update_lib_path}) {
        for (const row &r : rows) {
            SCOPED_TRACE(std::string(display_str(r.name)) + " / " + display_str(r.value));
            // The whole environment is compared, since a null or empty name could leave its mark
            // on some entry other than var.
            const std::vector<std::string> before = environment();
            std::string trace = stderr_of([&] { update(r.name, r.value); });
            EXPECT_EQ(environment(), before);
            // Only the routine's own note, with "(null)" for a null argument.
            std::vector<std::string> notes = debug_messages(trace);
            // Prepending "" to "p" and storing it again would leave the environment equal, so only
            // the count reveals a call of sk_setenv. It must be an ASSERT because notes[0] is read
            // next.
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find(std::string(") modifying '") + display_str(r.name)
                                    + "' by prepending '" + display_str(r.value) + "'"),
                      std::string::npos)
                << notes[0];
        }
    }
}

} // namespace
