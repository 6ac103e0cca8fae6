// The path rules, both sets in every tree, and the running platform's.
#include "support/path.h"
#include "unit_util.h"

#include "platform/platform.h"

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// Each path read by both rule sets: where its last component begins, and
// whether it is absolute.
TEST(PathRules, BaseAndAbsoluteUnderBothRuleSets)
{
    struct row {
        const char *path;
        const char *posix_base, *dos_base;
        int posix_abs, dos_abs;
    } rows[] = {
        {"tool.exe", "tool.exe", "tool.exe", 0, 0},  // no separator: the whole path
        {"dir/", "", "", 0, 0},                      // trailing separator
        {"a/b/c", "c", "c", 0, 0},
        {"/tool", "tool", "tool", 1, 1},
        {"ab:c", "ab:c", "ab:c", 0, 0},              // a colon elsewhere is ordinary
        {"", "", "", 0, 0},
        {"C:tool.exe", "C:tool.exe", "tool.exe", 0, 1}, // a drive without a separator
        {"C:\\work\\tool.exe", "C:\\work\\tool.exe", "tool.exe", 0, 1},
        {"a/b\\c", "b\\c", "c", 0, 0},               // DOS: both separators count alike
        {"dir\\", "dir\\", "", 0, 0},
        {"C:", "C:", "", 0, 1},                      // a drive prefix alone
        {"z:x", "z:x", "x", 0, 1},                   // lower-case drive letter
        {"1:tool", "1:tool", "1:tool", 0, 0},        // a digit is no drive letter
        {"\xc3\x9c:x", "\xc3\x9c:x", "\xc3\x9c:x", 0, 0}, // nor a letter beyond ASCII
        {"dir/C:x", "C:x", "C:x", 0, 0},             // a drive prefix only counts first
        {"/a\\b/C:tool", "C:tool", "C:tool", 1, 1},
        {"\\\\server\\share\\p", "\\\\server\\share\\p", "p", 0, 1},
        {"\\", "\\", "", 0, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.path);
        const char *end = r.path + strlen(r.path);
        const char *posix = sk_base_by(r.path, 0);
        const char *dos = sk_base_by(r.path, 1);
        EXPECT_STREQ(posix, r.posix_base);
        EXPECT_STREQ(dos, r.dos_base);
        EXPECT_EQ(posix, end - strlen(r.posix_base)) << "not a position inside the path";
        EXPECT_EQ(dos, end - strlen(r.dos_base)) << "not a position inside the path";
        EXPECT_EQ(sk_absolute_by(r.path, 0), r.posix_abs);
        EXPECT_EQ(sk_absolute_by(r.path, 1), r.dos_abs);
        // The platform's routines are its rule set's.
        EXPECT_EQ(path_base(r.path), sk_dos_paths ? dos : posix);
        EXPECT_EQ(sk_is_absolute(r.path), sk_dos_paths ? r.dos_abs : r.posix_abs);
    }
}

TEST(PathRules, EndsInExeInAnyCaseAlone)
{
    const struct {
        const char *name;
        int expected;
    } rows[] = {
        {"a.exe", 1}, {"a.EXE", 1}, {"a.ExE", 1}, {".exe", 1}, {"dir.exe/a.exe", 1},
        {"exe", 0},   {"a.ex", 0},  {"", 0},      {"a.exe.txt", 0}, {"a_exe", 0},
        {"a.exf", 0}, {"a.eye", 0},
        {"a.\xc5XE", 0}, // a byte beyond ASCII folds onto no letter
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(sk_ends_in_exe(r.name), r.expected);
    }
}

// A program's file name and the separators rewritten: under DOS as the
// rows say, under POSIX never.
TEST(PathRules, ProgramFileAndSeparatorsByThePlatform)
{
    const struct {
        const char *name;
        sk_exe_match match;
        const char *dos_file;
    } files[] = {
        {"p", sk_exe_any_case, "p.exe"},
        {"p.exe", sk_exe_any_case, "p.exe"},
        {"p.EXE", sk_exe_any_case, "p.EXE"},       // the file system's comparison
        {"p.EXE", sk_exe_exact, "p.EXE.exe"},   // the bytes' own: a launcher X.EXE runs X.EXE.exe
        {"p.exe", sk_exe_exact, "p.exe"},
        {"p.exe.txt", sk_exe_any_case, "p.exe.txt.exe"},
        {"", sk_exe_any_case, ".exe"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(std::string(f.name) + (f.match == sk_exe_any_case ? " (any case)" : " (exact)"));
        char *got = sk_program_file(f.name, f.match);
        EXPECT_STREQ(got, sk_dos_paths ? f.dos_file : f.name);
        expect_usable_block(got, strlen(got) + 1);
        free(got);
    }

    const struct {
        const char *in, *dos_forward, *dos_native;
    } seps[] = {
        {"C:\\a/b\\c", "C:/a/b/c", "C:\\a\\b\\c"},
        {"\\\\s\\x", "//s/x", "\\\\s\\x"},
        {"plain", "plain", "plain"},
        {"", "", ""},
    };
    for (const auto &s : seps) {
        SCOPED_TRACE(s.in);
        std::string forward = s.in, native = s.in;
        sk_forward_slashes(&forward[0]);
        sk_native_slashes(&native[0]);
        EXPECT_EQ(forward, sk_dos_paths ? s.dos_forward : s.in);
        EXPECT_EQ(native, sk_dos_paths ? s.dos_native : s.in);
    }
}

} // namespace
