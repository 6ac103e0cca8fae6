// sk-launcher's arguments before its options are read, against tables: the
// lines of an arguments file, the file a link command names, the one
// reading of the options with the directories resolved from it, the walk's
// words read by the same parse, and the enums' values from the table.
#include "launcher_args.h"
#include "launcher_dirs.h"
#include "link_args.h"
#include "stamp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sk_stamp;

namespace {

typedef std::vector<std::string> words;

// Brackets keep word boundaries and empty words visible in a failure message: {"a", ""} gives
// "[a][]", while {"a"} gives "[a]".
std::string joined(const words &w)
{
    std::string out;
    for (const std::string &s : w)
        out += "[" + s + "]";
    return out;
}

TEST(LinkArgs, LinesAreArguments)
{
    // A line feed ends an argument rather than separating two: "-o\n" is one word and "\n" is one
    // empty word, while an empty text gives none. A last line counts without its line feed, and
    // the CR of a CR LF is dropped.
    struct row {
        const char *note, *text;
        words lines;
    } rows[] = {
        {"nothing", "", {}},
        {"one, ended", "-o\n", {"-o"}},
        {"the last unended", "-o\nx", {"-o", "x"}},
        {"an empty argument", "--exe-path-var\n\n-o\nx\n", {"--exe-path-var", "", "-o", "x"}},
        {"spaces and quotes stay", " a 'b' \"c\"\n", {" a 'b' \"c\""}},
        {"CR LF", "-o\r\nx\r\n", {"-o", "x"}},
        {"a lone empty line", "\n", {""}},
    };
    for (const row &r : rows) {
        // Names the row in a failure, since EXPECT_EQ goes on to the next one.
        SCOPED_TRACE(r.note);
        EXPECT_EQ(joined(arg_lines(r.text)), joined(r.lines));
    }
}

TEST(LinkArgs, TheFileOfTheLinkCommand)
{
    // Only the form with '=' names a file: a bare --sk-args gives the empty name, as if it were
    // absent. Of two, the later wins.
    struct row {
        const char *note;
        words command;
        const char *file;
    } rows[] = {
        {"among the linker's words", {"--link", "/usr/bin/cc", "-O2", "--sk-args=/b/sk/x-.args", "-o", "x"}, "/b/sk/x-.args"},
        {"the last of two", {"--sk-args=/a", "--sk-args=/b"}, "/b"},
        {"none", {"--link", "cc", "-o", "x", "--sk-args"}, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        EXPECT_EQ(sk_args_file(r.command), r.file);
    }
}

// A list's blocks: '=' then the argument, an empty line after each block;
// an empty argument is "=", and the end of the text ends a last block.
TEST(LinkArgs, TheLaunchersOfAList)
{
    struct row {
        const char *note;
        const char *text;
        std::vector<words> blocks;
        const char *why;
    } rows[] = {
        {"two blocks", "=-o\n=a\n\n=-o\n=b\n\n", {{"-o", "a"}, {"-o", "b"}}, ""},
        {"an empty argument, an '=' in one", "=--x\n=\n==y\n\n", {{"--x", "", "=y"}}, ""},
        {"no empty line at the end, CRLF", "=-o\r\n=a", {{"-o", "a"}}, ""},
        {"empty lines between", "\n\n=a\n\n\n=b\n", {{"a"}, {"b"}}, ""},
        {"nothing", "", {}, ""},
        {"a line without '='", "=a\nb\n", {}, "line 2 is neither an argument ('=' and its text) nor empty"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        std::vector<words> blocks;
        std::string why;
        // An empty why in the row means the list must be accepted. Blocks are compared only then,
        // so what a refused list leaves in them is not fixed here.
        EXPECT_EQ(list_blocks(r.text, blocks, why), *r.why == '\0');
        EXPECT_EQ(why, r.why);
        if (!*r.why)
            EXPECT_EQ(blocks, r.blocks);
    }
    EXPECT_EQ(sk_each_file({"--link", "cc", "--sk-each=/b/sk/launchers-.list", "-o", "x"}), "/b/sk/launchers-.list");
    EXPECT_EQ(sk_each_file({"--link", "cc", "--sk-args=/a"}), "");
}

// The one reading of the words and the directories resolved from it: what
// resolve_args did as a pass of its own before the options were read.
TEST(LinkArgs, ReadAndResolved)
{
    struct row {
        const char *note;
        words args;
        parsed read;
        words exe, lib; // resolved
        const char *output, *exe_var, *why;
    } rows[] = {
        {"nothing to resolve", {"--target", "p.exe", "-o", "/b/t/p"}, parsed::whole, {}, {}, "/b/t/p", "", ""},
        {"libraries' directories, once each, in order",
         {"-o", "/b/t/p", "--relative-within", "/b", "--lib-dir-of=/b/lib/a.dll", "--lib-dir-of=/usr/lib/c.dll",
          "--lib-dir-of=/b/lib/b.dll", "--lib-dir-of", "/b/t/d.dll"},
         parsed::whole, {}, {"../lib", "/usr/lib", "."}, "/b/t/p", "", ""},
        {"an empty library file names none", {"--lib-dir-of=", "--lib-dir-of=/x/a.so", "-o", "/b/p"},
         parsed::whole, {}, {"/x"}, "/b/p", "", ""},
        {"a library's directory counts apart from the given ones",
         {"--lib-path-dir", "/x", "--lib-dir-of=/x/a.so", "--lib-dir-of=/x/b.so", "-o", "/b/p"},
         parsed::whole, {}, {"/x", "/x"}, "/b/p", "", ""},
        {"given directories too, the tree given after them",
         {"--exe-path-dir", "/b/bin", "--lib-path-dir=/b/t", "--output", "/b/t/p", "--relative-within=/b"},
         parsed::whole, {"../bin"}, {"."}, "/b/t/p", "", ""},
        {"without a tree, absolute", {"--lib-dir-of=/b/lib/a.so", "-o", "/b/t/p"}, parsed::whole, {}, {"/b/lib"},
         "/b/t/p", "", ""},
        {"a relative output, from the current directory",
         {"--relative-within", "/b", "-o", "t/p", "--lib-dir-of=/b/lib/a.so"}, parsed::whole, {}, {"../lib"}, "t/p",
         "", ""},
        {"without an output, no tree", {"--relative-within", "/b", "--lib-path-dir", "/b/lib"}, parsed::whole, {},
         {"/b/lib"}, "", "", ""},
        {"a value that looks like an option is a value", {"--exe-path-var", "--lib-dir-of", "-o", "/b/p"},
         parsed::whole, {}, {}, "/b/p", "--lib-dir-of", ""},
        {"the last value wins", {"-o", "/b/a", "--output=/b/p", "--exe-path-var", "X", "--exe-path-var=Y"},
         parsed::whole, {}, {}, "/b/p", "Y", ""},
        {"flags take none, what follows is still read", {"--help", "--lib-dir-of=/x/a.so"}, parsed::help, {}, {"/x"},
         "", "", ""},
        {"the first of the flags and faults wins", {"--version", "--frobnicate", "--help"}, parsed::version, {}, {},
         "", "", ""},
        {"an option without its value", {"-o", "/b/p", "--lib-path-dir"}, parsed::refused, {}, {}, "/b/p", "",
         "option --lib-path-dir needs a value"},
        {"--relative-within without a value", {"-o", "/b/p", "--relative-within"}, parsed::refused, {}, {}, "/b/p",
         "", "option --relative-within needs a value"},
        {"--lib-dir-of without a value", {"--lib-dir-of"}, parsed::refused, {}, {}, "", "",
         "option --lib-dir-of needs a value"},
        // An option no one knows takes no value: what follows is read as
        // words of their own, so -o after it is still found.
        {"an unknown option, -o after it", {"--frobnicate", "x", "-o", "/b/p"}, parsed::refused, {}, {}, "/b/p", "",
         "unknown option '--frobnicate' (--help lists them)"},
        {"the first fault is the one said", {"extra", "--frobnicate", "--help"}, parsed::refused, {}, {}, "", "",
         "unexpected argument 'extra' (--help lists the options)"},
        {"a flag given a value is no flag", {"--help=x"}, parsed::refused, {}, {}, "", "",
         "unknown option '--help=x'; did you mean --help? (--help lists them)"},
        {"a form of the command is none of a launcher's options", {"--link-each", "a", "b"}, parsed::refused, {}, {},
         "", "", "--link-each is a form of the command of its own, only as its first argument (--help lists them)"},
        {"an option of the walk's is named as its", {"--into=/d", "-o", "/b/p"}, parsed::refused, {}, {}, "/b/p", "",
         "--into belongs to --needed-dlls, not to a launcher's options (--help lists them)"},
        {"only a long name takes '='", {"-o=x"}, parsed::refused, {}, {}, "", "",
         "unknown option '-o=x' (--help lists them)"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        launcher_args args;
        std::string why;
        EXPECT_EQ((int)parse_launcher_args(r.args, args, why), (int)r.read);
        EXPECT_EQ(why, r.why);
        EXPECT_EQ(args.output, r.output);
        EXPECT_EQ(args.exe_var, r.exe_var);
        resolve_dirs(args, "/b");
        EXPECT_EQ(joined(args.exe_dirs), joined(r.exe));
        EXPECT_EQ(joined(args.lib_dirs), joined(r.lib));
    }
}

// The walk's words, read by the same parse as a launcher's: the same '=',
// suggestions and refusals, the programs besides.
TEST(LinkArgs, TheWalksWordsReadByTheSameParse)
{
    struct row {
        const char *note;
        words args;
        parsed read;
        std::string into;
        words search, system, programs;
        std::string why;
    } rows[] = {
        {"each option, as the next word or after '='",
         {"--into", "/i", "--search-dir=/a", "p.exe", "--search-dir", "/b", "--system-dir=/s", "q.exe"},
         parsed::whole, "/i", {"/a", "/b"}, {"/s"}, {"p.exe", "q.exe"}, ""},
        {"the last --into wins", {"--into=/a", "--into=/b", "p.exe"}, parsed::whole, "/b", {}, {}, {"p.exe"}, ""},
        {"after --, every word a program", {"--", "--into", "-", "p.exe"}, parsed::whole, "", {}, {},
         {"--into", "-", "p.exe"}, ""},
        {"a lone dash is a program", {"-"}, parsed::whole, "", {}, {}, {"-"}, ""},
        {"no program", {"--into", "/i"}, parsed::refused, "/i", {}, {}, {}, "--needed-dlls needs at least one program"},
        {"a slip in a name", {"--serch-dir", "/a", "p.exe"}, parsed::refused, "", {}, {}, {"/a", "p.exe"},
         "unknown option '--serch-dir'; did you mean --search-dir? (--help lists them)"},
        {"a name with a word left out", {"--dir=/a", "p.exe"}, parsed::refused, "", {}, {}, {"p.exe"},
         "unknown option '--dir=/a'; did you mean --search-dir or --system-dir? (--help lists them)"},
        {"a launcher's option is named as one", {"--lib-path-dir", "/a", "p.exe"}, parsed::refused, "", {}, {},
         {"/a", "p.exe"},
         "--lib-path-dir belongs to a launcher's options, not to --needed-dlls, which takes --into, --search-dir "
         "and --system-dir"},
        {"a form of the command", {"--link", "p.exe"}, parsed::refused, "", {}, {}, {"p.exe"},
         "--link is a form of the command of its own, only as its first argument (--help lists them)"},
        {"an empty directory, as a word", {"--search-dir", "", "p.exe"}, parsed::refused, "", {}, {}, {"p.exe"},
         "option --search-dir needs a directory, not an empty word"},
        {"an empty directory after '='", {"--into=", "p.exe"}, parsed::refused, "", {}, {}, {"p.exe"},
         "option --into needs a directory, not an empty word"},
        {"no value", {"p.exe", "--system-dir"}, parsed::refused, "", {}, {}, {"p.exe"},
         "option --system-dir needs a value"},
        {"help first, without a program", {"--help", "--frobnicate"}, parsed::help, "", {}, {}, {}, ""},
        {"the first fault is the one said", {"--frobnicate", "--help"}, parsed::refused, "", {}, {}, {},
         "unknown option '--frobnicate' (--help lists them)"},
        {"a flag given a value is no flag", {"--version=1", "p.exe"}, parsed::refused, "", {}, {}, {"p.exe"},
         "unknown option '--version=1'; did you mean --version? (--help lists them)"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        walk_args args;
        std::string why;
        EXPECT_EQ((int)parse_walk_args(r.args, args, why), (int)r.read);
        EXPECT_EQ(why, r.why);
        EXPECT_EQ(args.into, r.into);
        EXPECT_EQ(joined(args.search), joined(r.search));
        EXPECT_EQ(joined(args.system), joined(r.system));
        EXPECT_EQ(joined(args.programs), joined(r.programs));
    }
}

// Each enum's values in one place: the synopsis and --help name each, the
// check refuses any other, and --windows-form's index is the form.
TEST(LinkArgs, EnumValuesFromTheTable)
{
    const std::string help = usage_text();
    int enums = 0;
    for (size_t i = 0; i < launcher_option_count; i++) {
        const option_spec &o = launcher_options[i];
        if (!o.values)
            continue;
        enums++;
        std::string synopsis = "[" + std::string(o.name) + " ";
        for (const char *const *v = o.values; *v; v++) {
            SCOPED_TRACE(std::string(o.name) + " " + *v);
            synopsis += (v == o.values ? "" : "|") + std::string(*v);
            EXPECT_NE(std::string(o.help).find(*v), std::string::npos);
            EXPECT_EQ(enum_index(o.name, *v), (int)(v - o.values));
        }
        EXPECT_NE(help.find(synopsis + "]"), std::string::npos) << synopsis;
        EXPECT_EQ(enum_index(o.name, "none-such"), -1);
    }
    EXPECT_EQ(enums, 3);
    EXPECT_EQ(enum_index("--windows-form", "wine"), (int)windows_form::wine);
    EXPECT_EQ(enum_index("--windows-form", "msys"), (int)windows_form::msys);
    EXPECT_EQ(enum_index("--windows-form", "given"), (int)windows_form::given);
    EXPECT_EQ(enum_refusal(*option_named("--platform"), "vms"), "--platform is windows or native, not 'vms'");
    EXPECT_EQ(enum_refusal(*option_named("--windows-form"), "x"), "--windows-form is wine, msys or given, not 'x'");
    EXPECT_EQ(mode_named("--target"), nullptr);
    ASSERT_NE(mode_named("--needed-dlls"), nullptr);
    EXPECT_EQ((int)mode_named("--needed-dlls")->starts, (int)command_form::needed_dlls);
    EXPECT_EQ(form_usage_text(command_form::needed_dlls),
              "usage: sk-launcher --needed-dlls [--into DIR] [--search-dir DIR]...\n"
              "                   [--system-dir DIR]... PROGRAM...\n");
}

} // namespace
