// sk-launcher's routines against tables: the Windows forms of a directory,
// shell quoting, the script filler, the record and the
// launcher's reading of it, the limits of the image stamping, and the
// refusals of making a launcher from its description, in their order.
#include "escape.h"
#include "make.h"
#include "stamp.h"

#include "record/record_format.h"
#include "record/record_parse.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

using namespace sk_stamp;

namespace {

// A row with a null out expects a refusal, and then why must match as a whole. The text leaves out
// the directory, because the caller puts it in front: the MakeLauncher test expects "the directory
// '' is empty (the launcher's own directory is '.')".
TEST(WindowsDir, EachFormMapsOrRefuses)
{
    // What a refusal says after the directory's name.
    const char *const not_utf8 = "is not valid UTF-8, which a Windows launcher's list cannot hold";
    const char *const empty = "is empty (the launcher's own directory is '.')";
    const char *const not_absolute = "is not an absolute Windows directory";
    const char *const no_drive = "has no drive letter component (/c/...) for the msys form";
    // The same directory can give three results. "/c/Users" becomes "Z:\c\Users" for wine, while
    // msys turns "/c/Users/me" into "C:\Users\me", and the given form refuses "/x/y" since it
    // takes Windows directories only. A relative directory needs no drive in any form: wine and
    // msys turn its slashes, and "..\lib" passes the given form unchanged. The rows that are not
    // UTF-8 cover all three forms.
    struct row {
        const char *note;
        windows_form form;
        const char *dir, *out; // out null: refused, for the reason why
        const char *why = nullptr;
    } rows[] = {
        {"wine: the root is Z:", windows_form::wine, "/", "Z:\\"},
        {"wine: every slash turns", windows_form::wine, "/x/y", "Z:\\x\\y"},
        {"wine: a drive-like first component is a directory", windows_form::wine, "/c/Users", "Z:\\c\\Users"},
        {"wine: bytes beyond ASCII stay", windows_form::wine, "/opt/caf\xc3\xa9 x", "Z:\\opt\\caf\xc3\xa9 x"},
        {"wine: relative to the launcher", windows_form::wine, "../x/y", "..\\x\\y"},
        {"wine: the launcher's own directory", windows_form::wine, ".", "."},
        {"wine: empty", windows_form::wine, "", nullptr, empty},
        {"msys: drive letter component", windows_form::msys, "/c/Users/me", "C:\\Users\\me"},
        {"msys: the drive alone", windows_form::msys, "/d", "D:\\"},
        {"msys: the drive and a slash", windows_form::msys, "/d/", "D:\\"},
        {"msys: upper-case letter", windows_form::msys, "/E/x", "E:\\x"},
        {"msys: no drive letter component", windows_form::msys, "/usr/bin", nullptr, no_drive},
        {"msys: the root", windows_form::msys, "/", nullptr, no_drive},
        {"msys: relative, no drive taken from it", windows_form::msys, "c/x", "c\\x"},
        {"msys: empty", windows_form::msys, "", nullptr, empty},
        {"given: drive and backslash", windows_form::given, "C:\\x\\y", "C:\\x\\y"},
        {"given: drive and slash, kept as given", windows_form::given, "c:/x", "c:/x"},
        {"given: UNC", windows_form::given, "\\\\srv\\share\\x", "\\\\srv\\share\\x"},
        {"given: drive-relative", windows_form::given, "C:x", nullptr, not_absolute},
        {"given: rooted, no drive", windows_form::given, "\\x", nullptr, not_absolute},
        {"given: relative to the launcher", windows_form::given, "..\\lib", "..\\lib"},
        {"given: empty", windows_form::given, "", nullptr, empty},
        {"given: a POSIX directory", windows_form::given, "/x/y", nullptr, not_absolute},
        // Windows names are UTF-16: the list must be UTF-8 to reach them.
        {"wine: four-byte UTF-8", windows_form::wine, "/x\xf0\x9f\x98\x80", "Z:\\x\xf0\x9f\x98\x80"},
        {"wine: a byte of Latin-1", windows_form::wine, "/caf\xe9", nullptr, not_utf8},
        {"wine: a sequence cut short at the end", windows_form::wine, "/x\xc3", nullptr, not_utf8},
        {"wine: an overlong slash", windows_form::wine, "/x\xc0\xaf", nullptr, not_utf8},
        {"wine: a surrogate in three bytes", windows_form::wine, "/x\xed\xa0\x80", nullptr, not_utf8},
        {"wine: beyond U+10FFFF", windows_form::wine, "/x\xf4\x90\x80\x80", nullptr, not_utf8},
        {"wine: a continuation byte alone", windows_form::wine, "/x\x80", nullptr, not_utf8},
        {"msys: not UTF-8", windows_form::msys, "/c/\xff", nullptr, not_utf8},
        {"given: not UTF-8", windows_form::given, "C:\\\xfe", nullptr, not_utf8},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        std::string out, why;
        bool ok = windows_dir(r.dir, r.form, out, why);
        // The reason is printed when the outcome differs, so a row refused by mistake tells why.
        EXPECT_EQ(ok, r.out != nullptr) << why;
        // EXPECT_EQ above does not stop the row, so both pointers are guarded here: comparing a
        // std::string with a null r.out would be undefined behaviour.
        if (ok && r.out)
            EXPECT_EQ(out, r.out);
        if (!ok && !r.out)
            EXPECT_EQ(why, r.why);
    }
}

// This goes the opposite way to the msys form of windows_dir: the drive letter becomes a
// lower-case first component and backslashes become slashes.
TEST(PosixOfWindows, AsAWindowsHostedPosixLayerNamesIt)
{
    // "C:\x\y" gives "/c/x/y", and "C:\" keeps its last slash as "/c/". A UNC name has no drive to
    // move, so only its backslashes turn and the two leading ones stay two.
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

// Each value is checked in two shapes: as a word that stands outside quotes and brings its own
// where it needs them, and as text for the inside of double quotes that the surrounding script
// already has. The second shape therefore holds no enclosing quotes.
TEST(ShellQuoting, PlainValuesStandAsTheyAre)
{
    // In single quotes nothing is special except the quote itself, so "/it's" closes the quotes,
    // adds an escaped quote and opens them again: '/it'\''s'. Inside double quotes a blank, a
    // single quote, a tilde and a star stay as they are, while the double quote, the dollar sign,
    // the backtick and the backslash each get a backslash in front.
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

// Both variables are PATH unless a row says otherwise, so the rows get the case of one shared
// variable by default and name LD_LIBRARY_PATH where the two are to differ.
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
    // The quote in the second name tests the escaping, since the template writes the list between
    // single quotes. Each entry is put in with a blank before it, hence the blank that opens the
    // expected d=' ../lib/a.skl it'\''s.skl'.
    p.deplibs = {"../lib/a.skl", "it's.skl"};
    return p;
}

// A line mark decides whether its line is kept, and is itself removed. In these rows EXE needs
// program directories, LIB needs library directories, and PATH stays when there are directories of
// either kind. JOIN and APART exclude each other: JOIN is kept when both kinds share one variable,
// APART when library directories have a variable that no EXE line has set.
TEST(FillScript, MarksAndPlaceholders)
{
    // JOIN can append a plain ":$PATH" because the EXE line above it has just given PATH a value.
    // APART may meet an unset variable, so it uses ${VAR:+:$VAR}, which adds the colon only when
    // there is a value; an empty entry at the end of the list would mean the current directory. A
    // shared variable is exported once. Text between @ signs that is no SK_ placeholder, such as
    // @x@, is left alone, and a value once put in is not searched for placeholders again.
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
        // The script has made $thisdir its own absolute directory by then.
        {"relative directories, from the script's own", params({"../e 1", "/e2"}, {"l$1", "."}, "PATH", "LD_LIBRARY_PATH"),
         "p=prog f=prog.exe v=9.8.7\n"
         "d=' ../lib/a.skl it'\\''s.skl'\n"
         "PATH=\"$thisdir\"/'../e 1':/e2:$PATH\n"
         "LD_LIBRARY_PATH=\"$thisdir/l\\$1:$thisdir/.${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}\"\n"
         "lib\n"
         "export PATH LD_LIBRARY_PATH\n"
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
        // ASSERT leaves the whole test at the first row that fails to fill, so the rows after it
        // do not run; a wrong text below only marks its row as failed.
        ASSERT_TRUE(fill_script(mini, r.p, out, why)) << why;
        EXPECT_EQ(out, r.text);
    }
}

// Quoting could carry some of these values through the shell, but not through the lists they end
// up in. They are refused with a message that quotes the value, rather than written as something
// else.
TEST(FillScript, RefusesWhatTheTextCannotHold)
{
    // A ':' separates the entries of a path list, so "/a:b" would be read as two directories. The
    // empty directory and the colon are given as library directories and the line feed as a
    // program directory, so both lists are covered.
    struct row {
        const char *note;
        script_params p;
        const char *why;
    } rows[] = {
        {"a line feed in a directory", params({"/a\nb"}, {}),
         "the directory '/a\nb' holds a line feed, which the companion script cannot hold"},
        {"an empty directory", params({}, {""}), "an empty directory cannot stand in the companion script"},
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
    // The program's file name stands without quotes in the template, and a name with a blank is
    // refused instead of being quoted.
    script_params p = params({}, {});
    p.program_file = "pro g.exe";
    std::string out, why;
    EXPECT_FALSE(fill_script(mini, p, out, why));
    EXPECT_EQ(why, "the program name 'pro g.exe' cannot stand in the companion script");
    // The parameters are made anew because the bad program name is a fault of its own and could be
    // reported in place of the dependency's.
    p = params({}, {});
    // The dependencies are stored as one list separated by blanks, so "../my lib/a.skl" would come
    // back as two names.
    p.deplibs = {"../my lib/a.skl"};
    EXPECT_FALSE(fill_script(mini, p, out, why));
    EXPECT_EQ(why, "the dependency '../my lib/a.skl' holds a blank or a line feed, which the "
                   "companion script's list cannot hold");
    // From here on the values are good and the template is at fault. This template and the next
    // end with a line feed, so that the unknown mark or placeholder is their only fault.
    EXPECT_FALSE(fill_script("@?NOPE@x\n", params({}, {}), out, why));
    EXPECT_EQ(why, "the script template has an unknown line mark");
    EXPECT_FALSE(fill_script("@SK_NOPE@\n", params({}, {}), out, why));
    EXPECT_EQ(why, "the script template has an unknown placeholder");
    // The text has neither mark nor placeholder, so the missing line feed at its end is all there
    // is to refuse.
    EXPECT_FALSE(fill_script("x", params({}, {}), out, why));
    EXPECT_EQ(why, "the script template does not end with a line feed");
}

// The making of a launcher is pure: a description and a template's bytes
// in, a refusal out, the first of the faults in the order the command
// checks them. (An image that is no template gets as far as the stamping.)
TEST(MakeLauncher, RefusesTheFirstFault)
{
    // Each change edits a description that is otherwise good, so the refusal is due to that edit.
    // The first row changes nothing and still expects a refusal: it shows that the checks before
    // the stamping pass. The row with an empty directory and a relative base has two faults and
    // fixes which of them is told first. A Windows output name is refused only while the template
    // was not chosen; with chosen set, the same name gets as far as the stamping.
    struct row {
        const char *note;
        void (*change)(launcher_args &, template_image &);
        const char *why; // its start
    } rows[] = {
        {"every value can be held: the image is stamped", [](launcher_args &, template_image &) {},
         "the template 'T' "},
        {"a Windows form for a native launcher",
         [](launcher_args &a, template_image &) { a.form_name = "wine"; },
         "--windows-form applies to Windows launchers only"},
        {"a Windows name for the host's launcher, unasked",
         [](launcher_args &a, template_image &) { a.output = "/b/t/p.exe"; },
         "-o '/b/t/p.exe' is a Windows file name, but the launcher would be a native one"},
        {"a Windows name, the template chosen",
         [](launcher_args &a, template_image &t) { a.output = "/b/t/p.exe"; t.chosen = true; },
         "the template 'T' "},
        {"an empty directory before a relative base",
         [](launcher_args &a, template_image &) { a.lib_dirs = {""}; a.deplib_base = "rel"; },
         "the directory '' is empty (the launcher's own directory is '.')"},
        {"a relative base", [](launcher_args &a, template_image &) { a.deplib_base = "rel"; },
         "--deplib-base 'rel' is not an absolute directory"},
        {"a relative dependency", [](launcher_args &a, template_image &) { a.deplibs = {"x.skl"}; },
         "the dependency 'x.skl' is not an absolute file name"},
        {"a target without a name", [](launcher_args &a, template_image &) { a.target = "/"; },
         "the target '/' names no program"},
        {"a value the script cannot hold", [](launcher_args &a, template_image &) { a.exe_dirs = {"/a:b"}; },
         "the directory '/a:b' holds a ':', which would split the companion script's list"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        launcher_args args;
        args.target = "p.exe";
        args.output = "/b/t/p";
        // The image bytes are plain text, neither PE nor ELF, so the stamping refuses them under
        // the name 'T'. The script template has to be fillable, with known placeholders and a line
        // feed at its end, or the filler's refusal would come up instead.
        template_image tmpl = {"T", "no launcher template", false, "@SK_PROGRAM@ @SK_EXE_PATH_DIRS@\n", "1.0"};
        r.change(args, tmpl);
        std::string image = "unchanged", script, why;
        EXPECT_FALSE(make_launcher(args, tmpl, "/b/t/p", image, script, why));
        // Only the start is compared, because for the rows that reach the stamping the expected
        // text stops after the template's name. A why shorter than r.why also compares unequal.
        EXPECT_EQ(why.compare(0, strlen(r.why), r.why), 0) << why;
        EXPECT_FALSE(why.empty());
    }
}

// The record is 8 bytes of magic, a 64-bit little-endian count, and then for each field a 64-bit
// little-endian length, the bytes and a NUL that the length does not count. Writer and reader must
// agree on this, so a change here needs one in sk_parse_record too.
TEST(Record, LayoutByteForByte)
{
    std::string r = build_record({"ab", "", "c"});
    // The lengths are passed explicitly because a std::string made from a literal alone would end
    // at the first NUL. The field "ab" takes 8 + 2 + 1 = 11 bytes, the empty one 9 and "c" 10,
    // which with the 16 bytes in front makes 46.
    const std::string want = std::string("SK-REC-1") + std::string("\x03\0\0\0\0\0\0\0", 8) +
                             std::string("\x02\0\0\0\0\0\0\0" "ab\0", 11) +
                             std::string("\0\0\0\0\0\0\0\0\0", 9) +
                             std::string("\x01\0\0\0\0\0\0\0" "c\0", 10);
    EXPECT_EQ(r, want);
}

// Valid sequences pass unchanged and each byte that belongs to none is written as \x and two
// lower-case digits. A surrogate in three bytes is invalid as a whole, so all three are shown in
// hex and the z after them stays.
TEST(Utf8Shown, InvalidBytesInHex)
{
    EXPECT_EQ(utf8_shown("/caf\xc3\xa9"), "/caf\xc3\xa9");
    EXPECT_EQ(utf8_shown("/a\xff\xc3"), "/a\\xff\\xc3");
    EXPECT_EQ(utf8_shown("\xed\xa0\x80z"), "\\xed\\xa0\\x80z");
}

// The launcher's reader takes back every record that sk-launcher writes.
TEST(Record, TheLauncherReadsWhatIsWritten)
{
    // The loop below indexes this list up to sk_record_fields, so it needs at least that many
    // entries. The 70000 bytes of the last value do not fit a 16-bit length, which shows that the
    // higher bytes of the length are read as well.
    std::vector<std::string> values = {"p.exe", "Z:\\x;", "PATH", "", "PATH", "./.libs/sk-p",
                                       std::string(70000, 's')};
    // Up to two fields are added behind the known ones. The reader must accept such a record and
    // hand back the fields it knows, so new fields can only be appended, not put between the
    // others.
    for (size_t extra = 0; extra < 3; extra++) {
        SCOPED_TRACE(extra);
        std::vector<std::string> fields = values;
        fields.resize(values.size() + extra, "later");
        const std::string r = build_record(fields);
        const char *field[sk_record_fields];
        ASSERT_TRUE(sk_parse_record((const unsigned char *)r.data(), r.size(), field));
        for (size_t i = 0; i < sk_record_fields; i++)
            EXPECT_EQ(field[i], values[i]);
    }
}

// r with the 8 bytes at at holding v, little-endian.
std::string with_u64(std::string r, size_t at, uint64_t v)
{
    // r is passed by value, so the caller's record stays as it was and can serve for the next row.
    // Nothing checks the offset: r must hold at least at + 8 bytes.
    for (int i = 0; i < 8; i++, v >>= 8)
        r[at + i] = (char)(v & 0xff);
    return r;
}

TEST(Record, TheLauncherRefusesADamagedRecord)
{
    const std::string good = build_record({"a", "bb", "", "ccc", "", "t", "script\n"});
    // The last field holds "script\n", 7 bytes, with its 8-byte length before it and a NUL after
    // it, so its length starts 16 bytes before the end: at offset 77 of 93.
    const size_t last = good.size() - (8 + 7 + 1); // the script field's length
    // Offset 8 is the count, right after the magic. A last length of 8 instead of 7 takes in the
    // field's NUL and leaves no byte for another. The length ~0 - 4 is 2^64 - 5: with 9 added for
    // the length and the NUL it wraps round to 4, so a check on that sum would let it through. The
    // last row's length is 2^46, far more than the record holds but less than what 8 - 9 wraps to.
    struct row {
        const char *note;
        std::string record;
        bool whole;
    } rows[] = {
        {"as written", good, true},
        {"bytes after the last field are no field", good + "xyz", true},
        {"magic changed", "SK-REC-2" + good.substr(8), false},
        {"only the magic and the count", good.substr(0, 16), false},
        {"shorter than the magic and the count", good.substr(0, 15), false},
        {"fewer fields than the launcher knows", with_u64(good, 8, sk_record_fields - 1), false},
        {"more fields counted than held", with_u64(good, 8, sk_record_fields + 1), false},
        {"a count near 2^64", with_u64(good, 8, ~0ull), false},
        {"the last field one byte longer than the record", with_u64(good, last, 8), false},
        {"a length near 2^64", with_u64(good, last, ~0ull - 4), false},
        {"a field without its NUL", good.substr(0, good.size() - 1) + "x", false},
        {"cut inside the last field", good.substr(0, good.size() - 3), false},
        // One more field counted, of which only 8 bytes are there: read as
        // its length, which the bytes left minus 9 must not wrap under.
        {"8 bytes left where a field begins",
         with_u64(good, 8, sk_record_fields + 1) + std::string("\0\0\0\0\0\x40\0\0", 8), false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        // A block of exactly the record's size: a read beyond it is the
        // sanitizer's to see.
        std::vector<unsigned char> bytes(r.record.begin(), r.record.end());
        const char *field[sk_record_fields];
        EXPECT_EQ(sk_parse_record(bytes.data(), bytes.size(), field), r.whole ? 1 : 0);
    }
    const char *field[sk_record_fields];
    // The record is well formed, but its last field alone has sk_record_max_size bytes, so the
    // magic, the count and the other fields take it over the limit. The size is thus the only
    // reason for the refusal.
    std::string big = build_record({"a", "", "", "", "", "", std::string(sk_record_max_size, 'x')});
    EXPECT_EQ(sk_parse_record((const unsigned char *)big.data(), big.size(), field), 0)
        << "larger than a launcher reads";
}

// The first bytes decide which format's checks an image gets, and each row stops at the earliest
// refusal on its way.
TEST(StampImage, RefusesWhatIsNoTemplate)
{
    // The ELF magic is written as two literals because E is also a hex digit and would be read as
    // part of the \x7f escape.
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
        // stamp_image works on the image in place, so it gets a copy, and the row keeps the
        // original to show that a refusal leaves every byte alone.
        std::string image = r.image, why;
        EXPECT_FALSE(stamp_image(image, build_record({"x"}), why));
        EXPECT_EQ(why, r.why);
        EXPECT_EQ(image, r.image);
    }
}

TEST(StampImage, RefusesBeyondItsLimits)
{
    std::string why;
    // Two bytes and max_template_size - 1 more make one byte over the limit, the smallest size
    // that must be refused.
    std::string image = "MZ" + std::string(max_template_size - 1, '\0');
    EXPECT_FALSE(stamp_image(image, build_record({"x"}), why));
    EXPECT_EQ(why, "is larger than 16777216 bytes, more than a template may be");
    // "MZ" alone is also too short for a PE image, as the test above shows. That the record's size
    // is named here instead means it is checked before the image is looked into.
    image = "MZ";
    EXPECT_FALSE(stamp_image(image, std::string(max_record_size + 1, 'r'), why));
    EXPECT_EQ(why, "cannot take a record of 1048577 bytes (at most 1048576)");
    // An empty record is refused with the same message as one that is too large, so the text names
    // the upper limit here too.
    EXPECT_FALSE(stamp_image(image, "", why));
    EXPECT_EQ(why, "cannot take a record of 0 bytes (at most 1048576)");
    EXPECT_EQ(image, "MZ");
}

} // namespace

// The result has to stay one field of one line, so tabs and line feeds in a name cannot start a
// new field or entry. The backslash is doubled to keep the escaping reversible.
TEST(EscapeField, OneLineWhateverTheBytes)
{
    struct row {
        const char *comment;
        std::string in, out;
    };
    // A real line feed becomes \n, while a backslash followed by an n becomes \\n, so the two can
    // be told apart when read back. Other control bytes, 0x7f among them, get two upper-case hex
    // digits. The string with a NUL is built with its length, or it would end there.
    const row rows[] = {
        {"a plain path", "/usr/lib/libfoo.dll", "/usr/lib/libfoo.dll"},
        {"spaces, quotes, $ and letters beyond ASCII stay", "a b'\"$\xc3\xbc", "a b'\"$\xc3\xbc"},
        {"a line of the list injected", "x\nfound\tz\t/etc\n", "x\\nfound\\tz\\t/etc\\n"},
        {"a backslash, so that an escape can be read back", "a\\n", "a\\\\n"},
        {"a carriage return", "a\rb", "a\\rb"},
        {"other control bytes in hex", std::string("\x01\x1f\x7f\0", 4), "\\x01\\x1F\\x7F\\x00"},
        {"empty", "", ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.comment);
        EXPECT_EQ(sk_escape_field(r.in), r.out);
    }
}

// A message's line: the same control bytes escaped, a backslash left as it
// is, so that a Windows path reads as itself.
TEST(EscapeLine, OneLineAndWindowsPathsAsTheyAre)
{
    struct row {
        const char *comment;
        std::string in, out;
    };
    // The NUL counts as the sixth byte of the third row, so the length has to be given. Of the
    // terminal sequence only the escape byte is replaced; "[2J" is harmless text without it.
    const row rows[] = {
        {"a Windows path", "C:\\a\\b;c", "C:\\a\\b;c"},
        {"a line feed, a tab and a carriage return", "a\nb\tc\r", "a\\nb\\tc\\r"},
        {"a terminal's escape and other control bytes", std::string("\x1b[2J\x7f\0", 6), "\\x1B[2J\\x7F\\x00"},
        {"letters beyond ASCII stay", "\xc3\xbc", "\xc3\xbc"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.comment);
        EXPECT_EQ(sk_escape_line(r.in), r.out);
    }
}
