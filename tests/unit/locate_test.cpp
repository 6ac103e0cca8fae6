// find_executable and check_executable on a scratch directory, with a chosen
// PATH and current directory; the candidates tried are read from the trace.
#include "locate/locate.h"
#include "platform/platform.h"
#include "unit_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// msvcrt derives the execute bits from the file name's extension.
const bool owner_bit_settable = false;
#else
// Decides three things together: whether make_file sets a mode, whether SetUp makes bin/script,
// bin/group.exe and noexec/tool.exe, and whether rows with needs_owner_bit run. A row that relies
// on one of those files has to carry that flag.
const bool owner_bit_settable = true;
#endif

// A scratch tree, entered as the current directory:
//   bin/tool.exe bin/UP.EXE other/tool.exe work/tool.exe work/sub/tool.exe
//   executable; bin/tool not (no owner bit, no program extension); and where
//   the owner bit can be set apart from the name: bin/script executable,
//   noexec/tool.exe, bin/group.exe (group and others only) not.
class Locate : public testing::Test {
protected:
    // Builds the tree first and enters work last. A failed ASSERT here ends SetUp; googletest then
    // leaves out the test's body but still calls TearDown.
    void SetUp() override
    {
        std::error_code ec;
        const fs::path tmp = fs::temp_directory_path(ec);
        ASSERT_FALSE(ec) << ec.message();
        // create_directory returns false without an error when the directory already exists, so a
        // name in use is passed over and the next i is tried. A real error ends SetUp instead of
        // looping on.
        for (int i = 0; root_.empty(); i++) {
            fs::path p = tmp / ("sk-unit-" + std::to_string(rand()) + "-" + std::to_string(i));
            if (fs::create_directory(p, ec))
                root_ = p;
            ASSERT_FALSE(ec) << ec.message();
        }
        // work has no entry of its own: create_directories makes it as the parent of work/sub.
        for (const char *d : {"bin", "other", "noexec", "work/sub"}) {
            fs::create_directories(root_ / d, ec);
            ASSERT_FALSE(ec) << ec.message();
        }
        const fs::perms x = fs::perms::owner_all, no_x = fs::perms::owner_read | fs::perms::owner_write;
        make_file("bin/tool.exe", x);
        make_file("bin/UP.EXE", x);
        make_file("bin/tool", no_x);
        make_file("other/tool.exe", x);
        make_file("work/tool.exe", x);
        make_file("work/sub/tool.exe", x);
        if (owner_bit_settable) {
            make_file("bin/script", x);
            make_file("noexec/tool.exe", no_x);
            // Execute for group and others but not for the owner, to tell a test of the owner's
            // bit from one of any execute bit.
            make_file("bin/group.exe", no_x | fs::perms::group_exec | fs::perms::others_exec);
        }
        fs::current_path(root_ / "work", ec);
        ASSERT_FALSE(ec) << ec.message();
        // Read back rather than put together from root_, since the platform may report another
        // spelling, for example when the temporary directory is reached through a symbolic link.
        // The expected candidates under {C} need the reported one.
        cwd_ = fs::current_path().u8string();
    }

    void TearDown() override
    {
        std::error_code ec;
        // Back out of the tree before it is removed: Windows does not delete a directory that is a
        // process's current one. The overloads with an error code keep a failure here from
        // throwing.
        fs::current_path(saved_cwd_, ec);
        fs::remove_all(root_, ec);
    }

    void make_file(const char *rel, fs::perms mode)
    {
        // The core takes UTF-8 (Windows: WTF-8) paths; the standard
        // library on Windows would take a std::string in the ANSI code page.
        const fs::path p = root_ / rel;
        // The temporary stream creates an empty file and closes it at the end of the statement,
        // before the mode is set.
        ASSERT_TRUE(std::ofstream(p, std::ios::binary)) << p.u8string();
        std::error_code ec;
        // Without a settable owner bit the mode is ignored and ec stays clear, so the check below
        // passes.
        if (owner_bit_settable)
            fs::permissions(p, mode, ec);
        ASSERT_FALSE(ec) << ec.message();
    }

    // {R} the scratch root, {C} the current directory as the platform
    // reports it, '|' the list separator.
    std::string expand(const char *s) const
    {
        // s must not be null, so callers with an optional string test it first.
        std::string out;
        for (; *s; s++) {
            if (!strncmp(s, "{R}", 3)) {
                out += root_.u8string();
                // Two here and one from the loop's own step make up the three characters of the
                // placeholder.
                s += 2;
            } else if (!strncmp(s, "{C}", 3)) {
                out += cwd_;
                s += 2;
            } else {
                out += *s == '|' ? sk_list_sep : *s;
            }
        }
        return out;
    }

    fs::path root_;
    // Taken when the fixture is constructed, which comes before SetUp changes the directory;
    // googletest constructs a new fixture for each test.
    fs::path saved_cwd_ = fs::current_path();
    std::string cwd_;
    saved_var saved_path_{"PATH"};
    diag_state state_{"unit", 1};
};

// The whole trace is compared, not just the result, so a candidate tried after the match fails a
// row as much as a missing one. For "tool" along none, bin and other there are four tries:
// bin/tool exists but is not executable, bin/tool.exe passes, and other is not asked.
TEST_F(Locate, FindExecutableTriesTheCandidatesInOrder)
{
    struct row {
        const char *note;
        const char *path; // null: unset
        const char *name;
        // In order, up to and including the one that passes. An absolute name that fails is
        // appended to the current directory after a '/', so under POSIX {C}/{R}/none/tool.exe has
        // two slashes in the middle.
        std::vector<const char *> tries;
        const char *found; // null: nothing passes
        bool needs_owner_bit = false;
    } rows[] = {
        {"absolute name that passes", "{R}/other", "{R}/bin/tool.exe",
         {"{R}/bin/tool.exe"}, "{R}/bin/tool.exe"},
        {"absolute name that fails: with its / only the current directory follows", "{R}/bin",
         "{R}/none/tool.exe", {"{R}/none/tool.exe", "{C}/{R}/none/tool.exe"}, nullptr},
        {"absolute name without .exe gains it", "{R}/other", "{R}/bin/tool",
         {"{R}/bin/tool", "{R}/bin/tool.exe"}, "{R}/bin/tool.exe"},
        {"absolute name without .exe that fails", "{R}/bin", "{R}/none/tool",
         {"{R}/none/tool", "{R}/none/tool.exe", "{C}/{R}/none/tool", "{C}/{R}/none/tool.exe"},
         nullptr},
        {"bare name along PATH, first match wins", "{R}/none|{R}/bin|{R}/other", "tool.exe",
         {"{R}/none/tool.exe", "{R}/bin/tool.exe"}, "{R}/bin/tool.exe"},
        {"bare name without .exe: each candidate, then it with .exe",
         "{R}/none|{R}/bin|{R}/other", "tool",
         {"{R}/none/tool", "{R}/none/tool.exe", "{R}/bin/tool", "{R}/bin/tool.exe"},
         "{R}/bin/tool.exe"},
        {"upper-case .EXE is not extended", "{R}/none|{R}/bin", "UP.EXE",
         {"{R}/none/UP.EXE", "{R}/bin/UP.EXE"}, "{R}/bin/UP.EXE"},
        {"mixed-case .ExE is not extended", "{R}/bin", "gone.ExE",
         {"{R}/bin/gone.ExE", "{C}/gone.ExE"}, nullptr},
        {"empty element: the current directory at that place", "{R}/none||{R}/bin", "tool.exe",
         {"{R}/none/tool.exe", "{C}/tool.exe"}, "{C}/tool.exe"},
        {"leading empty element, name without .exe", "|{R}/bin", "tool",
         {"{C}/tool", "{C}/tool.exe"}, "{C}/tool.exe"},
        {"one trailing separator adds no element", "{R}/none|", "gone.exe",
         {"{R}/none/gone.exe", "{C}/gone.exe"}, nullptr},
        {"PATH unset: the current directory only", nullptr, "tool.exe", {"{C}/tool.exe"},
         "{C}/tool.exe"},
        {"PATH empty: the current directory only", "", "gone.exe", {"{C}/gone.exe"}, nullptr},
        {"a name with / skips PATH", "{R}/bin", "sub/tool.exe", {"{C}/sub/tool.exe"},
         "{C}/sub/tool.exe"},
        {"./name without .exe", "{R}/bin", "./tool", {"{C}/./tool", "{C}/./tool.exe"},
         "{C}/./tool.exe"},
        {"found nowhere", "{R}/bin|{R}/other", "gone.exe",
         {"{R}/bin/gone.exe", "{R}/other/gone.exe", "{C}/gone.exe"}, nullptr},
        {"null name", "{R}/bin", nullptr, {}, nullptr},
        {"empty name", "{R}/bin", "", {}, nullptr},
        {"no owner-execute bit: passed over", "{R}/noexec|{R}/bin", "tool.exe",
         {"{R}/noexec/tool.exe", "{R}/bin/tool.exe"}, "{R}/bin/tool.exe", true},
        {"executable without an extension passes as it is", "{R}/bin", "script",
         {"{R}/bin/script"}, "{R}/bin/script", true},
    };
    for (const row &r : rows) {
        if (r.needs_owner_bit && !owner_bit_settable)
            continue;
        SCOPED_TRACE(r.note);
        // A null path becomes nullopt and an empty one an empty string, so that PATH unset and
        // PATH empty are set up as two different states.
        write_var("PATH", r.path ? std::optional<std::string>(expand(r.path)) : std::nullopt);
        const std::string name = r.name ? expand(r.name) : "";
        char *found = nullptr;
        std::string trace = stderr_of([&] { found = find_executable(r.name ? name.c_str() : nullptr); });

        // The first message is find_executable's own, with a word in brackets for a null or empty
        // name. Those two rows list no tries, so this message must be the whole trace: no
        // candidate is looked at.
        std::vector<std::string> expected{std::string("(find_executable): ")
                                          + (!r.name ? "(null)" : !r.name[0] ? "(empty)" : name)};
        for (const char *t : r.tries)
            expected.push_back("(check_executable): " + expand(t));
        EXPECT_EQ(debug_messages(trace), expected);
        if (r.found) {
            // An ASSERT, since the strlen below cannot take a null pointer.
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found, expand(r.found));
            expect_usable_block(found, strlen(found) + 1);
            // The result is a block of its own that the caller frees.
            free(found);
        } else {
            EXPECT_EQ(found, nullptr) << found;
        }
    }
}

// find_executable's trace shows this check being asked about each candidate; here it is called
// directly, also with the null and empty paths that the search does not hand on.
TEST_F(Locate, CheckExecutableAsksForTheOwnerExecuteBit)
{
    struct row {
        const char *path;
        int expected;
        bool needs_owner_bit = false;
    } rows[] = {
        {nullptr, 0},
        {"", 0},
        {"{R}/bin/tool.exe", 1},
        {"{R}/bin/UP.EXE", 1},
        {"{R}/bin/gone.exe", 0},   // missing
        {"{R}/bin", 0},            // a directory is never a candidate
        {"{R}/bin/tool", 0},
        {"{R}/noexec/tool.exe", 0, true},
        {"{R}/bin/group.exe", 0, true}, // other execute bits do not count
        {"{R}/bin/script", 1, true},
    };
    for (const row &r : rows) {
        if (r.needs_owner_bit && !owner_bit_settable)
            continue;
        const std::string path = r.path ? expand(r.path) : "";
        SCOPED_TRACE(display_str(r.path));
        // Neither of the two answers, so a result that was not stored cannot pass for a 0.
        int got = -1;
        std::string trace = stderr_of([&] { got = check_executable(r.path ? path.c_str() : nullptr); });
        EXPECT_EQ(got, r.expected);
        // Exactly one message for each call, whatever the answer, null and empty paths included.
        EXPECT_EQ(debug_messages(trace),
                  std::vector<std::string>{std::string("(check_executable): ")
                                           + (!r.path ? "(null)" : !r.path[0] ? "(empty)" : path)});
    }
}

} // namespace

namespace {

// sk_resolve_dirs: each relative entry taken from the launcher's directory,
// made absolute from the current directory when it is not; '|' the list
// separator, {C} the current directory. A null expectation: the value comes
// back as it is.
TEST_F(Locate, ResolveDirsTakesRelativeEntriesFromTheLaunchersDirectory)
{
    struct row {
        const char *why, *value, *dir, *expected;
    };
#ifdef _WIN32
    // Drive paths and \\server paths count as absolute. The launcher's directory is given with '/'
    // and comes out with '\' once an entry is joined to it; ".." is kept as written, not folded
    // away.
    const row rows[] = {
        {"a relative entry", "..\\lib|", "C:/t/bin/", "C:\\t\\bin\\..\\lib|"},
        {"absolute entries stay", "Z:\\x|\\\\srv\\s|", "C:/t/bin/", nullptr},
        {"only the relative one of two", "Z:\\x|lib|", "C:\\t\\bin\\", "Z:\\x|C:\\t\\bin\\lib|"},
        {"empty elements are no entries", "||", "C:/t/bin/", nullptr},
        {"nothing", "", "C:/t/bin/", nullptr},
        {"a relative directory of the launcher", "..\\lib|", "bin/", "{C}\\bin\\..\\lib|"},
    };
#else
    // An entry is absolute by its leading '/'. The directory already ends in a separator, so the
    // entry is simply put behind it: "/t/bin/" and "../lib" give "/t/bin/../lib". The list
    // separator at the end of the value survives.
    const row rows[] = {
        {"a relative entry", "../lib|", "/t/bin/", "/t/bin/../lib|"},
        {"absolute entries stay", "/x|/y z|", "/t/bin/", nullptr},
        {"only the relative one of two", "/x|lib|", "/t/bin/", "/x|/t/bin/lib|"},
        {"empty elements are no entries", "||", "/t/bin/", nullptr},
        {"nothing", "", "/t/bin/", nullptr},
        {"a relative directory of the launcher", "../lib|", "bin/", "{C}/bin/../lib|"},
        {"a backslash is a byte of a name", "a\\b|", "/t/", "/t/a\\b|"},
    };
#endif
    for (const row &r : rows) {
        SCOPED_TRACE(r.why);
        const std::string value = expand(r.value);
        char *got = sk_resolve_dirs(value.c_str(), r.dir);
        ASSERT_NE(got, nullptr);
        // With a null expectation the result has to equal the value passed in, empty elements and
        // last separator included.
        EXPECT_EQ(std::string(got), r.expected ? expand(r.expected) : value);
        // Freed for the unchanged values too: the caller owns the result in every row.
        free(got);
    }
    // Null in, null out, unlike the empty value, which comes back as an empty string.
    EXPECT_EQ(sk_resolve_dirs(nullptr, "/t/"), nullptr);
}

} // namespace
