// sk-launcher's arguments before its options are read, against tables: the
// lines of an arguments file, the file a link command names, and the one
// reading of the options with the directories resolved from it.
#include "launcher_args.h"
#include "launcher_dirs.h"
#include "link_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sk_stamp;

namespace {

typedef std::vector<std::string> words;

std::string joined(const words &w)
{
    std::string out;
    for (const std::string &s : w)
        out += "[" + s + "]";
    return out;
}

TEST(LinkArgs, LinesAreArguments)
{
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
        SCOPED_TRACE(r.note);
        EXPECT_EQ(joined(arg_lines(r.text)), joined(r.lines));
    }
}

TEST(LinkArgs, TheFileOfTheLinkCommand)
{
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
        {"nothing to resolve", {"--target", "p.exe", "-o", "/b/t/p"}, parsed::stamp, {}, {}, "/b/t/p", "", ""},
        {"libraries' directories, once each, in order",
         {"-o", "/b/t/p", "--relative-within", "/b", "--lib-dir-of=/b/lib/a.dll", "--lib-dir-of=/usr/lib/c.dll",
          "--lib-dir-of=/b/lib/b.dll", "--lib-dir-of", "/b/t/d.dll"},
         parsed::stamp, {}, {"../lib", "/usr/lib", "."}, "/b/t/p", "", ""},
        {"an empty library file names none", {"--lib-dir-of=", "--lib-dir-of=/x/a.so", "-o", "/b/p"},
         parsed::stamp, {}, {"/x"}, "/b/p", "", ""},
        {"a library's directory counts apart from the given ones",
         {"--lib-path-dir", "/x", "--lib-dir-of=/x/a.so", "--lib-dir-of=/x/b.so", "-o", "/b/p"},
         parsed::stamp, {}, {"/x", "/x"}, "/b/p", "", ""},
        {"given directories too, the tree given after them",
         {"--exe-path-dir", "/b/bin", "--lib-path-dir=/b/t", "--output", "/b/t/p", "--relative-within=/b"},
         parsed::stamp, {"../bin"}, {"."}, "/b/t/p", "", ""},
        {"without a tree, absolute", {"--lib-dir-of=/b/lib/a.so", "-o", "/b/t/p"}, parsed::stamp, {}, {"/b/lib"},
         "/b/t/p", "", ""},
        {"a relative output, from the current directory",
         {"--relative-within", "/b", "-o", "t/p", "--lib-dir-of=/b/lib/a.so"}, parsed::stamp, {}, {"../lib"}, "t/p",
         "", ""},
        {"without an output, no tree", {"--relative-within", "/b", "--lib-path-dir", "/b/lib"}, parsed::stamp, {},
         {"/b/lib"}, "", "", ""},
        {"a value that looks like an option is a value", {"--exe-path-var", "--lib-dir-of", "-o", "/b/p"},
         parsed::stamp, {}, {}, "/b/p", "--lib-dir-of", ""},
        {"the last value wins", {"-o", "/b/a", "--output=/b/p", "--exe-path-var", "X", "--exe-path-var=Y"},
         parsed::stamp, {}, {}, "/b/p", "Y", ""},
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
         "", "", "unknown option '--link-each'; did you mean --link-each? (--help lists them)"},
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

} // namespace
