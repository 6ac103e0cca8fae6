// sk-launcher's arguments before its options are read, against tables: the
// lines of an arguments file, the file a link command names, a library's
// directory, the directories recorded relative to the launcher, and the
// options that resolve into plain ones.
#include "link_args.h"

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

TEST(LinkArgs, LibraryDirectory)
{
    // One separator is cut off with the file name and the rest stays as spelled, so
    // "/b/lib//libx.so" gives "/b/lib/". A root keeps its separator, and a bare name gives "."
    // rather than an empty directory.
    struct row {
        const char *file, *dir;
    } rows[] = {
        {"/b/lib/libx.so", "/b/lib"},
        {"/b/lib//libx.so", "/b/lib/"},
        {"/libx.so", "/"},
        {"libx.so", "."},
        {"lib/libx.so", "lib"},
#ifdef _WIN32
        {"C:\\b\\bin\\x.dll", "C:\\b\\bin"},
        {"C:\\x.dll", "C:\\"},
#endif
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.file);
        EXPECT_EQ(library_dir(r.file), r.dir);
    }
}

TEST(LinkArgs, RecordedRelativeInsideTheTree)
{
    // A directory becomes relative only when it and the launcher's directory both lie in the tree,
    // judged by whole components: "/bx/lib" is not inside "/b". For "/b/lib/x" seen from
    // "/b/tests/unit" the shared part is "/b", so two steps up and then "lib/x" give
    // "../../lib/x".
    struct row {
        const char *note, *dir, *tree, *launcher_dir, *out;
    } rows[] = {
        {"beside", "/b/tests", "/b", "/b/tests", "."},
        {"below", "/b/tests/lib", "/b", "/b/tests", "lib"},
        {"up and down", "/b/lib/x", "/b", "/b/tests/unit", "../../lib/x"},
        {"the tree's root", "/b", "/b", "/b/tests", ".."},
        {"outside the tree", "/usr/lib", "/b", "/b/tests", "/usr/lib"},
        {"a name the tree's begins", "/bx/lib", "/b", "/b/tests", "/bx/lib"},
        {"the launcher outside the tree", "/b/lib", "/b", "/elsewhere", "/b/lib"},
        {"no tree", "/b/lib", "", "/b/tests", "/b/lib"},
        {"relative stays", "../lib", "/b", "/b/tests", "../lib"},
        {"normalised first", "/b/./x/../lib/", "/b/", "/b//tests", "../lib"},
        {"the tree ends in a slash", "/b/lib", "/b/", "/b/tests", "../lib"},
        {"the root as the tree", "/usr/lib", "/", "/b/tests", "../../usr/lib"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        EXPECT_EQ(recorded_dir(r.dir, r.tree, r.launcher_dir), r.out);
    }
}

TEST(LinkArgs, ResolvedIntoPlainOptions)
{
    // In the row with four libraries the launcher's directory is "/b/t": a.dll gives "../lib",
    // c.dll is outside the tree and stays "/usr/lib", b.dll repeats "../lib" and adds nothing, and
    // d.dll gives ".". The tree and the output may come after the directories, so none can be made
    // relative until all the arguments are read. An option that takes a value takes the next word
    // even when that looks like an option, which is why "--lib-dir-of" after --exe-path-var is
    // left alone.
    struct row {
        const char *note;
        words args;
        words out; // empty with why set: refused
        const char *output, *why;
    } rows[] = {
        {"nothing to resolve", {"--target", "p.exe", "-o", "/b/t/p"}, {"--target", "p.exe", "-o", "/b/t/p"}, "/b/t/p", ""},
        {"libraries' directories, once each, in order",
         {"-o", "/b/t/p", "--relative-within", "/b", "--lib-dir-of=/b/lib/a.dll", "--lib-dir-of=/usr/lib/c.dll",
          "--lib-dir-of=/b/lib/b.dll", "--lib-dir-of", "/b/t/d.dll"},
         {"-o", "/b/t/p", "--lib-path-dir", "../lib", "--lib-path-dir", "/usr/lib", "--lib-path-dir", "."},
         "/b/t/p", ""},
        {"an empty library file names none", {"--lib-dir-of=", "--lib-dir-of=/x/a.so", "-o", "/b/p"},
         {"--lib-path-dir", "/x", "-o", "/b/p"}, "/b/p", ""},
        {"given directories too, the tree given after them",
         {"--exe-path-dir", "/b/bin", "--lib-path-dir=/b/t", "--output", "/b/t/p", "--relative-within=/b"},
         {"--exe-path-dir", "../bin", "--lib-path-dir", ".", "--output", "/b/t/p"}, "/b/t/p", ""},
        {"without a tree, absolute", {"--lib-dir-of=/b/lib/a.so", "-o", "/b/t/p"},
         {"--lib-path-dir", "/b/lib", "-o", "/b/t/p"}, "/b/t/p", ""},
        {"a relative output, from the current directory",
         {"--relative-within", "/b", "-o", "t/p", "--lib-dir-of=/b/lib/a.so"},
         {"-o", "t/p", "--lib-path-dir", "../lib"}, "t/p", ""},
        {"a value that looks like an option is a value",
         {"--exe-path-var", "--lib-dir-of", "-o", "/b/p"}, {"--exe-path-var", "--lib-dir-of", "-o", "/b/p"}, "/b/p", ""},
        {"flags take none", {"--help", "--lib-dir-of=/x/a.so"}, {"--help", "--lib-path-dir", "/x"}, "", ""},
        {"an option without its value is left to the parser", {"-o", "/b/p", "--lib-path-dir"},
         {"-o", "/b/p", "--lib-path-dir"}, "/b/p", ""},
        {"--relative-within without a value", {"-o", "/b/p", "--relative-within"}, {}, "", "option --relative-within needs a value"},
        {"--lib-dir-of without a value", {"--lib-dir-of"}, {}, "", "option --lib-dir-of needs a value"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        words out;
        std::string output, why;
        // "/b" is passed as the current directory: the output "t/p" is taken as "/b/t/p" to find
        // the launcher's directory, yet is handed back as "t/p".
        bool ok = resolve_args(r.args, "/b", out, output, why);
        EXPECT_EQ(ok, std::string(r.why).empty());
        EXPECT_EQ(why, r.why);
        // A refused row is held to its message alone; the words and the output are compared only
        // on success.
        if (ok) {
            EXPECT_EQ(joined(out), joined(r.out));
            EXPECT_EQ(output, r.output);
        }
    }
}

} // namespace
