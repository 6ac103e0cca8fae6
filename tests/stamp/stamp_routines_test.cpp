// sk-launcher's routines against tables: the Windows forms of a directory,
// relative paths, shell quoting, the script filler, the record.
#include "stamp.h"

#include "launcher/record_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sk_stamp;

namespace {

TEST(WindowsDir, EachFormMapsOrRefuses)
{
    struct row {
        const char *note;
        windows_form form;
        const char *dir, *out; // out null: refused
    } rows[] = {
        {"wine: the root is Z:", windows_form::wine, "/", "Z:\\"},
        {"wine: every slash turns", windows_form::wine, "/x/y", "Z:\\x\\y"},
        {"wine: a drive-like first component is a directory", windows_form::wine, "/c/Users", "Z:\\c\\Users"},
        {"wine: bytes beyond ASCII stay", windows_form::wine, "/opt/caf\xc3\xa9 x", "Z:\\opt\\caf\xc3\xa9 x"},
        {"wine: relative", windows_form::wine, "x/y", nullptr},
        {"wine: empty", windows_form::wine, "", nullptr},
        {"msys: drive letter component", windows_form::msys, "/c/Users/me", "C:\\Users\\me"},
        {"msys: the drive alone", windows_form::msys, "/d", "D:\\"},
        {"msys: the drive and a slash", windows_form::msys, "/d/", "D:\\"},
        {"msys: upper-case letter", windows_form::msys, "/E/x", "E:\\x"},
        {"msys: no drive letter component", windows_form::msys, "/usr/bin", nullptr},
        {"msys: the root", windows_form::msys, "/", nullptr},
        {"msys: relative", windows_form::msys, "c/x", nullptr},
        {"given: drive and backslash", windows_form::given, "C:\\x\\y", "C:\\x\\y"},
        {"given: drive and slash, kept as given", windows_form::given, "c:/x", "c:/x"},
        {"given: UNC", windows_form::given, "\\\\srv\\share\\x", "\\\\srv\\share\\x"},
        {"given: drive-relative", windows_form::given, "C:x", nullptr},
        {"given: a POSIX directory", windows_form::given, "/x/y", nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        std::string out, why;
        bool ok = windows_dir(r.dir, r.form, out, why);
        EXPECT_EQ(ok, r.out != nullptr) << why;
        if (ok && r.out)
            EXPECT_EQ(out, r.out);
        if (!ok)
            EXPECT_NE(why, "");
    }
}

TEST(PosixOfWindows, AsAWindowsHostedPosixLayerNamesIt)
{
    struct row {
        const char *in, *out;
    } rows[] = {
        {"C:\\x\\y", "/c/x/y"},
        {"d:/x", "/d/x"},
        {"C:\\", "/c/"},
        {"\\\\srv\\share", "//srv/share"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(posix_of_windows(r.in), r.out);
    }
}

TEST(RelativePath, FromTheLauncherDirectoryToTheFile)
{
    struct row {
        const char *dir, *file, *out;
    } rows[] = {
        {"/a/b/demo/bin", "/a/b/src/libprobe/libprobe.skl", "../../src/libprobe/libprobe.skl"},
        {"/a/b", "/a/b/c.skl", "c.skl"},
        {"/a/b", "/a/b/x/c.skl", "x/c.skl"},
        {"/", "/x/c.skl", "x/c.skl"},
        {"/a/b", "/c.skl", "../../c.skl"},
        {"/a/./b//c/..", "/a/b/d.skl", "d.skl"},
        {"/a/b", "/a/b", "."},
        {"/a/bc", "/a/b/d.skl", "../b/d.skl"},
#ifdef _WIN32
        {"C:\\t\\bin", "C:\\t\\lib\\a.skl", "../lib/a.skl"},
        {"c:/t/bin", "C:\\t\\lib\\a.skl", "../lib/a.skl"},
        {"C:\\t\\bin", "D:\\t\\a.skl", "D:/t/a.skl"},
#endif
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.dir) + " -> " + r.file);
        EXPECT_EQ(relative_path(r.dir, r.file), r.out);
    }
}

TEST(ShellQuoting, PlainValuesStandAsTheyAre)
{
    struct row {
        const char *in, *unquoted, *in_double_quotes;
    } rows[] = {
        {"/usr/local/lib", "/usr/local/lib", "/usr/local/lib"},
        {"/opt/a-b_c.d+e,f%g@h=i^j", "/opt/a-b_c.d+e,f%g@h=i^j", "/opt/a-b_c.d+e,f%g@h=i^j"},
        {"/opt/@name@/bin", "/opt/@name@/bin", "/opt/@name@/bin"},
        {"/My Projects/x", "'/My Projects/x'", "/My Projects/x"},
        {"/it's", "'/it'\\''s'", "/it's"},
        {"/a\"b", "'/a\"b'", "/a\\\"b"},
        {"/$HOME", "'/$HOME'", "/\\$HOME"},
        {"/`id`", "'/`id`'", "/\\`id\\`"},
        {"/a\\b", "'/a\\b'", "/a\\\\b"},
        {"/caf\xc3\xa9", "'/caf\xc3\xa9'", "/caf\xc3\xa9"},
        {"/~x/*", "'/~x/*'", "/~x/*"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(shell_unquoted(r.in), r.unquoted);
        EXPECT_EQ(shell_double_quoted(r.in), r.in_double_quotes);
    }
}

// A template of the marks and placeholders alone.
const char mini[] =
    "p=@SK_PROGRAM@ f=@SK_PROGRAM_FILE@ v=@SK_VERSION@\n"
    "d='@SK_NOTINST_DEPLIBS@'\n"
    "@?EXE@@SK_EXE_PATH_VAR@=@SK_EXE_PATH_DIRS@$@SK_EXE_PATH_VAR@\n"
    "@?JOIN@@SK_LIB_PATH_VAR@=\"@SK_LIB_PATH_DIRS@$@SK_LIB_PATH_VAR@\"\n"
    "@?APART@@SK_LIB_PATH_VAR@=\"@SK_LIB_PATH_LIST@${@SK_LIB_PATH_VAR@:+:$@SK_LIB_PATH_VAR@}\"\n"
    "@?LIB@lib\n"
    "@?PATH@export @SK_PATH_VARS@\n"
    "end @ @x@ a@b\n";

script_params params(std::vector<std::string> exe, std::vector<std::string> lib,
                     const char *exe_var = "PATH", const char *lib_var = "PATH")
{
    script_params p;
    p.program = "prog";
    p.program_file = "prog.exe";
    p.version = "9.8.7";
    p.exe_var = exe_var;
    p.lib_var = lib_var;
    p.exe_dirs = exe;
    p.lib_dirs = lib;
    p.deplibs = {"../lib/a.skl", "it's.skl"};
    return p;
}

TEST(FillScript, MarksAndPlaceholders)
{
    struct row {
        const char *note;
        script_params p;
        const char *text;
    } rows[] = {
        {"both kinds, one variable", params({"/e1", "/e 2"}, {"/l1"}),
         "p=prog f=prog.exe v=9.8.7\n"
         "d=' ../lib/a.skl it'\\''s.skl'\n"
         "PATH=/e1:'/e 2':$PATH\n"
         "PATH=\"/l1:$PATH\"\n"
         "lib\n"
         "export PATH\n"
         "end @ @x@ a@b\n"},
        {"both kinds, two variables", params({"/e1"}, {"/l1", "/l$2"}, "PATH", "LD_LIBRARY_PATH"),
         "p=prog f=prog.exe v=9.8.7\n"
         "d=' ../lib/a.skl it'\\''s.skl'\n"
         "PATH=/e1:$PATH\n"
         "LD_LIBRARY_PATH=\"/l1:/l\\$2${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}\"\n"
         "lib\n"
         "export PATH LD_LIBRARY_PATH\n"
         "end @ @x@ a@b\n"},
        {"lib-path directories alone", params({}, {"/l1"}),
         "p=prog f=prog.exe v=9.8.7\n"
         "d=' ../lib/a.skl it'\\''s.skl'\n"
         "PATH=\"/l1${PATH:+:$PATH}\"\n"
         "lib\n"
         "export PATH\n"
         "end @ @x@ a@b\n"},
        {"no directories", params({}, {}),
         "p=prog f=prog.exe v=9.8.7\n"
         "d=' ../lib/a.skl it'\\''s.skl'\n"
         "end @ @x@ a@b\n"},
        {"a value that looks like a placeholder stays", params({"/opt/@SK_PROGRAM@/bin"}, {"/opt/@name@"}),
         "p=prog f=prog.exe v=9.8.7\n"
         "d=' ../lib/a.skl it'\\''s.skl'\n"
         "PATH=/opt/@SK_PROGRAM@/bin:$PATH\n"
         "PATH=\"/opt/@name@:$PATH\"\n"
         "lib\n"
         "export PATH\n"
         "end @ @x@ a@b\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        std::string out, why;
        ASSERT_TRUE(fill_script(mini, r.p, out, why)) << why;
        EXPECT_EQ(out, r.text);
    }
}

TEST(FillScript, RefusesWhatTheTextCannotHold)
{
    struct row {
        const char *note;
        script_params p;
        const char *why;
    } rows[] = {
        {"a line feed in a directory", params({"/a\nb"}, {}),
         "the directory '/a\nb' holds a line feed, which the companion script cannot hold"},
        {"a colon in a directory", params({}, {"/a:b"}),
         "the directory '/a:b' holds a ':', which would split the companion script's list"},
        {"a variable that is no shell name", params({"/a"}, {}, "MY-PATH"),
         "the variable name 'MY-PATH' cannot stand in the companion script"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        std::string out, why;
        EXPECT_FALSE(fill_script(mini, r.p, out, why));
        EXPECT_EQ(why, r.why);
    }
    script_params p = params({}, {});
    p.program_file = "pro g.exe";
    std::string out, why;
    EXPECT_FALSE(fill_script(mini, p, out, why));
    EXPECT_EQ(why, "the program name 'pro g.exe' cannot stand in the companion script");
    p = params({}, {});
    p.deplibs = {"../my lib/a.skl"};
    EXPECT_FALSE(fill_script(mini, p, out, why));
    EXPECT_EQ(why, "the dependency '../my lib/a.skl' holds a blank or a line feed, which the "
                   "companion script's list cannot hold");
    EXPECT_FALSE(fill_script("@?NOPE@x\n", params({}, {}), out, why));
    EXPECT_EQ(why, "the script template has an unknown line mark");
    EXPECT_FALSE(fill_script("@SK_NOPE@\n", params({}, {}), out, why));
    EXPECT_EQ(why, "the script template has an unknown placeholder");
    EXPECT_FALSE(fill_script("x", params({}, {}), out, why));
    EXPECT_EQ(why, "the script template does not end with a line feed");
}

TEST(Record, LayoutByteForByte)
{
    std::string r = build_record({"ab", "", "c"});
    const std::string want = std::string("SK-REC-1") + std::string("\x03\0\0\0\0\0\0\0", 8) +
                             std::string("\x02\0\0\0\0\0\0\0" "ab\0", 11) +
                             std::string("\0\0\0\0\0\0\0\0\0", 9) +
                             std::string("\x01\0\0\0\0\0\0\0" "c\0", 10);
    EXPECT_EQ(r, want);
}

TEST(StampImage, RefusesWhatIsNoTemplate)
{
    struct row {
        const char *note;
        std::string image;
        const char *why;
    } rows[] = {
        {"text", "hello\n", "is neither a PE nor an ELF image: not a launcher template"},
        {"a short PE", "MZ", "is too short for a PE image"},
        {"a short ELF", "\x7f" "ELF", "is not a 64-bit little-endian ELF image"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        std::string image = r.image, why;
        EXPECT_FALSE(stamp_image(image, build_record({"x"}), why));
        EXPECT_EQ(why, r.why);
        EXPECT_EQ(image, r.image);
    }
}

} // namespace
