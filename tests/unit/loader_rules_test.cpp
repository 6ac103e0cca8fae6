// The loader's rules of the diagnosis against tables: which names it maps
// itself, which it takes from the system, and the directories in order.
#include "walk/loader_rules.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Both questions are put to each name, and no row answers yes to both: an API set name is not a
// known DLL as well. "api" and "apix.dll" show that the hyphen belongs to the prefix,
// "libapi-1.dll" that the prefix has to stand first, and "kernel32" that a known name is compared
// with its extension.
TEST(LoaderRules, NamesTheLoaderMapsOrTakesFromTheSystem)
{
    struct row {
        const char *name;
        int api_set, known;
    } rows[] = {
        {"api-ms-win-crt-runtime-l1-1-0.dll", 1, 0},
        {"API-MS-Win-Core-Synch-L1-2-0.dll", 1, 0},
        {"ext-ms-win-ntuser-window-l1-1-0.dll", 1, 0},
        {"api", 0, 0},
        {"apix.dll", 0, 0},
        {"libapi-1.dll", 0, 0},
        {"kernel32.dll", 0, 1},
        {"KERNEL32.DLL", 0, 1},
        {"msvcrt.dll", 0, 1},
        {"Ws2_32.Dll", 0, 1},
        {"kernel32", 0, 0},
        {"kernel32.dll.bak", 0, 0},
        {"msvcrt20.dll", 0, 0},
        {"libdx-1.dll", 0, 0},
        {"", 0, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(sk_is_api_set(r.name, strlen(r.name)), r.api_set);
        EXPECT_EQ(sk_is_known_dll(r.name, strlen(r.name)), r.known);
    }
    // The length counts, not a NUL: a name is a (pointer, length) pair.
    EXPECT_EQ(sk_is_known_dll("user32.dllXYZ", 10), 1);
    // Three bytes leave "api", which the table above has as no API set name; the hyphen is in
    // memory but lies past the length.
    EXPECT_EQ(sk_is_api_set("api-", 3), 0);
}

// Lets a row be written once with '/' and still match on both kinds of platform. s is taken by
// value, so the rewriting touches a copy alone.
std::string native(std::string s)
{
    if (sk_dos_paths)
        for (char &c : s)
            if (c == '/')
                c = '\\';
    return s;
}

TEST(LoaderRules, SearchOrder)
{
    // Arrays rather than literals, since the rows hold the system directories as char *, to which
    // a string literal does not convert.
    char sys0[] = "C:\\windows\\system32", sys1[] = "C:\\windows\\System",
         sys2[] = "C:\\windows";
    struct row {
        const char *note, *program;
        std::vector<char *> system;
        const char *cwd, *path;
        std::vector<std::string> dirs;
        // The half-open range of the system's directories within dirs. In the first row 1 and 4
        // stand for the indexes 1 to 3, that is sys0 to sys2; with no system directory both are 1
        // and the range is empty.
        int system_from, system_to;
    } rows[] = {
        {"the program's directory, the system's, the current one, then PATH",
         "Z:/t/bin/.libs/p.exe", {sys0, sys1, sys2}, "C:\\work", "/a;/b\\c",
         {native("Z:/t/bin/.libs"), sys0, sys1, sys2, "C:\\work", native("/a"), sk_dos_paths ? "\\b\\c" : "/b\\c"}, 1, 4},
        {"empty elements of PATH add nothing", "Z:/x/p.exe", {sys0}, "C:\\w", ";;/a;;",
         {native("Z:/x"), sys0, "C:\\w", native("/a")}, 1, 2},
        {"no system directory, no current one, no PATH", "Z:/x/p.exe", {}, nullptr, nullptr,
         {native("Z:/x")}, 1, 1},
        {"a system directory the system did not name", "Z:/x/p.exe", {nullptr, sys2}, "C:\\w",
         "", {native("Z:/x"), sys2, "C:\\w"}, 1, 2},
        // Under DOS in any case and with or without a last separator; the
        // program's and the system's own are kept whatever comes after.
        {"a directory already listed is searched and told once", "Z:/x/p.exe", {sys0, sys2},
         "C:\\windows", sk_dos_paths ? "C:\\WINDOWS\\System32\\;/a;Z:\\x;/a/;/b" : "/a;/a/;/b;/a",
         sk_dos_paths ? std::vector<std::string>{native("Z:/x"), sys0, sys2, "\\a", "\\b"}
                      : std::vector<std::string>{native("Z:/x"), sys0, sys2, "/a", "/b"},
         1, 3},
    };
    for (row &r : rows) {
        SCOPED_TRACE(r.note);
        std::string path = r.path ? r.path : "";
        // Rows write ';' between the elements of PATH; the copy gets the running platform's
        // separator before the call.
        for (char &c : path)
            if (c == ';')
                c = sk_list_sep;
        sk_search_dirs dirs = {};
        // A null PATH is passed on as null; the empty string held in path for that row is not
        // used, so absent and empty stay two cases.
        ASSERT_EQ(sk_fill_search_dirs(&dirs, r.program, r.system.data(), (int)r.system.size(),
                                      r.cwd, r.path ? path.c_str() : nullptr),
                  0);
        // Compares contents and order at once, so a directory too many, one too few or one out of
        // place fails the row.
        EXPECT_EQ(std::vector<std::string>(dirs.dir, dirs.dir + dirs.count), r.dirs);
        EXPECT_EQ(dirs.system_from, r.system_from);
        EXPECT_EQ(dirs.system_to, r.system_to);

        // What each kind of name is looked for in.
        int from, to;
        // An ordinary name is looked for in the whole list, the lengths here being those of the
        // names without their NUL.
        sk_dirs_for_dll(&dirs, "libdx-1.dll", 11, &from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, dirs.count);
        // A known DLL is looked for among the system's directories alone, so a copy beside the
        // program does not come into it; upper case makes no difference.
        sk_dirs_for_dll(&dirs, "KERNEL32.dll", 12, &from, &to);
        EXPECT_EQ(from, dirs.system_from);
        EXPECT_EQ(to, dirs.system_to);
        // An API set has no directory to be looked for in: from equals to, an empty range. Where
        // that range lies is left open.
        sk_dirs_for_dll(&dirs, "api-ms-win-core-l1-1-0.dll", 26, &from, &to);
        EXPECT_EQ(from, to);
        sk_free_search_dirs(&dirs);
        EXPECT_EQ(dirs.count, 0);
    }
}

TEST(LoaderRules, AFullListTakesNoMore)
{
    std::string path;
    // Ten elements more than the list can hold, all different, so that none is dropped as a
    // duplicate.
    for (int i = 0; i < sk_max_search_dirs + 10; i++)
        path += "d" + std::to_string(i) + sk_list_sep;
    sk_search_dirs dirs = {};
    // No system directories are given. The result is still 0: what does not fit is left out and is
    // no error.
    ASSERT_EQ(sk_fill_search_dirs(&dirs, "Z:/x/p.exe", nullptr, 0, "C:\\w", path.c_str()), 0);
    EXPECT_EQ(dirs.count, sk_max_search_dirs);
    // The program's directory takes index 0 and the current one index 1, so d0 is at 2 and d253 at
    // 255. The literal therefore holds for a limit of 256 and has to change with it.
    EXPECT_STREQ(dirs.dir[sk_max_search_dirs - 1], "d253");
    sk_free_search_dirs(&dirs);
}

} // namespace

// Separators of both systems and the drive colon are refused whatever the platform, as no row
// depends on sk_dos_paths. Bytes above 0x7f pass, while control characters do not.
TEST(LoaderRules, PlainDllNames)
{
    struct row {
        const char *comment;
        // A std::string, because one row has a NUL inside: measured with strlen, that name would
        // be just "y" and the NUL would go unnoticed.
        std::string name;
        int plain;
    };
    const row rows[] = {
        {"a DLL's name", "libfoo-1.dll", 1},
        {"letters beyond ASCII", "lib\xc3\xbc.dll", 1},
        {"no extension", "foo", 1},
        {"a space and dots inside", "my lib.v2.dll", 1},
        {"empty", "", 0},
        {"the parent directory", "..", 0},
        {"the directory itself", ".", 0},
        {"only dots", "...", 0},
        {"a relative path out", "../x/y.dll", 0},
        {"a subdirectory", "sub/y.dll", 0},
        {"a Windows separator", "sub\\y.dll", 0},
        {"a drive", "C:y.dll", 0},
        {"a stream", "y.dll:s", 0},
        {"a line feed", "a\nfound\tx", 0},
        {"a carriage return", "y\r.dll", 0},
        {"DEL", "y\x7f.dll", 0},
        {"wildcards and quotes", "*.dll", 0},
        {"a question mark", "y?.dll", 0},
        {"a quote", "\"y.dll", 0},
        {"angle brackets", "<y>.dll", 0},
        {"a pipe", "y|z.dll", 0},
        {"a NUL inside", std::string("y\0z.dll", 7), 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.comment);
        EXPECT_EQ(sk_is_plain_dll_name(r.name.data(), r.name.size()), r.plain);
    }
}

// The whole name decides, not its extension: "winspool.drv" counts and "zlib1.dll" does not. "a"
// and the empty name sort before "aclui.dll" and "zzzz.dll" after "XMLLITE.DLL", so a lookup by
// order would be taken past both ends.
TEST(LoaderRules, WindowsOwnDlls)
{
    struct row {
        const char *name;
        int windows;
    };
    const row rows[] = {
        // Every table's first and last, in any case, and the issue's own.
        {"aclui.dll", 1},
        {"XMLLITE.DLL", 1},
        {"bcrypt.dll", 1},
        {"VERSION.dll", 1},
        {"IPHLPAPI.DLL", 1},
        {"winspool.drv", 1},
        {"d3d10_1.dll", 1},
        {"wlanapi.dll", 1},
        {"wldap32.dll", 1},
        // Known DLLs count too.
        {"KERNEL32.dll", 1},
        {"msvcrt.dll", 1},
        // What wine or a toolchain has, but Windows not.
        {"zlib1.dll", 0},
        {"libstdc++-6.dll", 0},
        {"libgcc_s_seh-1.dll", 0},
        {"vcruntime140.dll", 0},
        {"msvcp140.dll", 0},
        // Prefixes, extensions and neighbours of names in the table.
        {"bcrypt", 0},
        {"bcrypt.dl", 0},
        {"bcrypt.dllx", 0},
        {"abcrypt.dll", 0},
        {"a", 0},
        {"zzzz.dll", 0},
        {"", 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(sk_is_windows_dll(r.name, strlen(r.name)), r.windows);
    }
}
