// quote_spawn_args and sk_command_line: the quoted forms, and the round trip
// of the line through the command-line splitting that the started program's
// runtime applies.
#include "platform/spawn_args.h"
#include "unit_util.h"
#include "win_split.h"

#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Spells a case in the short notation: Q a double quote, K a backslash,
// S a space, T a tab, N a line feed; other bytes stand for themselves.
std::string spell(const char *s)
{
    std::string out;
    for (; *s; s++) {
        switch (*s) {
        case 'Q': out += '"'; break;
        case 'K': out += '\\'; break;
        case 'S': out += ' '; break;
        case 'T': out += '\t'; break;
        case 'N': out += '\n'; break;
        default: out += *s;
        }
    }
    return out;
}

// A null-terminated vector over the strings of storage.
std::vector<char *> argv_of(std::vector<std::string> &storage)
{
    std::vector<char *> argv;
    for (std::string &s : storage)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    return argv;
}

// Quotes args and checks the result vector's shape: one slot per string,
// a final null, each slot the string itself or a new block. Returns
// the quoted strings and frees what the call allocated.
std::vector<std::string> quote(const std::vector<std::string> &args)
{
    std::vector<std::string> storage = args;
    std::vector<char *> argv = argv_of(storage);

    char **out = quote_spawn_args(argv.data());
    std::vector<std::string> quoted;
    if (!out) {
        ADD_FAILURE() << "out of memory";
        return quoted;
    }
    EXPECT_NE(out, argv.data());
    expect_usable_block(out, argv.size() * sizeof(char *));
    for (size_t i = 0; i < args.size(); i++) {
        EXPECT_EQ(storage[i], args[i]) << "input changed";
        quoted.push_back(out[i]);
        if (out[i] != argv[i]) {
            expect_usable_block(out[i], strlen(out[i]) + 1);
            free(out[i]);
        }
    }
    EXPECT_EQ(out[args.size()], nullptr);
    free(out);
    return quoted;
}

// The command line of args, in a new block of its own.
std::string command_line(const std::vector<std::string> &args)
{
    std::vector<std::string> storage = args;
    std::vector<char *> argv = argv_of(storage);
    char *line = sk_command_line(argv.data());
    if (!line) {
        ADD_FAILURE() << "out of memory";
        return "";
    }
    expect_usable_block(line, strlen(line) + 1);
    std::string out = line;
    free(line);
    EXPECT_EQ(storage, args) << "input changed";
    return out;
}

TEST(QuoteSpawnArgs, QuotesEachStringByItsBytes)
{
    struct row {
        const char *in, *out;
    } rows[] = {
        {"", "QQ"},
        {"abc", "abc"},
        {"aSb", "QaSbQ"},
        {"aQb", "aKQb"},          // a quote alone needs no surrounding quotes
        {"aKQb", "aKKKQb"},
        {"aKb", "aKb"},           // unchanged, yet a new copy
        {"KK", "KK"},
        {"aSbK", "QaSbKKQ"},      // the run before the closing quote doubles
        {"aSbKQ", "QaSbKKKQQ"},
        {"aTb", "QaTbQ"},         // control bytes are quoted like a space
        {"aNb", "QaNbQ"},
        {"a\x01", "Qa\x01Q"},
        {"a\x1f", "Qa\x1fQ"},
        {"a\x7f\x80\xff", "a\x7f\x80\xff"}, // 0x7F and above are never special
        {"Q", "KQ"},
        {"KKQ", "KKKKKQ"},
        {"KaQ", "KaKQ"},          // a run broken by another byte is not doubled
        {"SKKQK", "QSKKKKKQKKQ"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(quote({spell(r.in)}), std::vector<std::string>{spell(r.out)});
    }
}

TEST(QuoteSpawnArgs, KeepsTheVectorsOrderAndLength)
{
    EXPECT_EQ(quote({}), std::vector<std::string>{});
    EXPECT_EQ(quote({"C:/w s/.libs/p.exe", "a", "", "b c"}),
              (std::vector<std::string>{"\"C:/w s/.libs/p.exe\"", "a", "\"\"", "\"b c\""}));
}

TEST(CommandLine, JoinsTheQuotedSlotsWithSingleSpaces)
{
    EXPECT_EQ(command_line({}), "");
    EXPECT_EQ(command_line({""}), "\"\"");
    EXPECT_EQ(command_line({"C:/w s/.libs/p.exe", "a", "", "b c", "x\\\"y"}),
              "\"C:/w s/.libs/p.exe\" a \"\" \"b c\" x\\\\\\\"y");
}

TEST(WinCmdline, SplitsTheDocumentedExamples)
{
    struct row {
        const char *line;
        std::vector<std::string> args;
    } rows[] = {
        {"QaSbScQ d e", {"a b c", "d", "e"}},
        {"QabKQcQ QKKQ d", {"abQc", "K", "d"}},
        {"aKKKb dQeSfQg h", {"aKKKb", "deSfg", "h"}},
        {"aKKKQb c d", {"aKQb", "c", "d"}},
        {"aKKKKQbScQ d e", {"aKKbSc", "d", "e"}},
        {"STSaTTbSS", {"a", "b"}},   // runs of blanks separate once
        {"QQ QQa", {"", "a"}},      // an empty quoted stretch is an argument
        {"", {}},
        {"SS", {}},
        {"QaTNb", {"aTNb"}},        // an unclosed stretch runs to the end
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        std::vector<std::string> expected;
        for (const std::string &a : r.args)
            expected.push_back(spell(a.c_str()));
        EXPECT_EQ(win_split_args(spell(r.line)).args, expected);
    }
}

TEST(CommandLine, RandomVectorsSurviveTheCommandLineSplitting)
{
    std::mt19937 rng(20240611u);
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    static const char alphabet[] = "   \t\t\"\"\"\\\\\\\\ab";
    for (int round = 0; round < 5000; round++) {
        std::vector<std::string> args(pick(7));
        for (std::string &a : args) {
            a.resize(pick(12));
            for (char &c : a)
                c = pick(4) ? alphabet[pick(sizeof alphabet - 1)] : char(1 + pick(255));
        }
        std::string line = command_line(args);
        win_split_result back = win_split_args(line);
        ASSERT_EQ(back.args, args) << "round " << round << ", line [" << line << "]";
        // Right by one runtime's reading only is not right: a doubled quote
        // inside a quoted stretch is read differently by runtimes of other ages.
        ASSERT_FALSE(back.ambiguous) << "round " << round << ", line [" << line << "]";
    }
}

} // namespace

namespace {

struct split_row {
    const char *comment;
    const char *line;
    std::vector<std::string> words;
};

// The words of one split, the whole vector freed at once as its contract
// says (a leak or a stray block shows under the sanitizers).
std::vector<std::string> split_by(char **(*split)(const char *, int *), const std::string &line,
                                  int *unclosed)
{
    std::vector<std::string> out;
    char **words = split(line.c_str(), unclosed);
    for (char **w = words; w && *w; w++)
        out.push_back(*w);
    free(words);
    return out;
}

} // namespace

// A tool's command line, as msvcrt splits a program's command line.
TEST(ToolLine, WindowsRules)
{
    const split_row rows[] = {
        {"words at blanks", "gdbS--argsTx", {"gdb", "--args", "x"}},
        {"blanks before, between and after", "STgdbSSTaSS", {"gdb", "a"}},
        {"nothing", "", {}},
        {"blanks alone", "STS", {}},
        {"a quoted path holds blanks, its K literal", "QC:KPSFKtQSa", {"C:KPSFKt", "a"}},
        {"quotes inside a word open and close stretches", "aQbScQdSe", {"abScd", "e"}},
        {"the first word by the arguments' rules", "aKQbSQc", {"aQb", "c"}},
        {"2k K before Q: k K, a stretch", "tSQaSKKQSb", {"t", "aSK", "b"}},
        {"2k+1 K before Q: k K, a literal Q", "tSaKKKQb", {"t", "aKQb"}},
        {"K elsewhere literal", "tSaKbKK", {"t", "aKbKK"}},
        {"QQ inside a stretch: a literal Q", "tSQaQQbQ", {"t", "aQb"}},
        {"an empty stretch is a word", "tSQQSQQ", {"t", "", ""}},
        {"an unclosed stretch runs to the end", "tSQaSb", {"t", "aSb"}},
        {"a line feed is no blank", "tSaNb", {"t", "aNb"}},
        {"bytes above 0x7f are ordinary", "t\xc3\xbcS\xc3\xa9", {"t\xc3\xbc", "\xc3\xa9"}},
    };
    for (const split_row &r : rows) {
        SCOPED_TRACE(r.comment);
        std::vector<std::string> expected;
        for (const std::string &w : r.words)
            expected.push_back(spell(w.c_str()));
        int unclosed = -1;
        EXPECT_EQ(split_by(sk_split_windows_line, spell(r.line), &unclosed), expected);
        EXPECT_EQ(unclosed, 0);
    }
}

// The quoting and the tool line's splitting are each other's inverse for
// every vector whose first string is a program's name (no Q or K).
TEST(ToolLine, WindowsSplitUndoesTheQuoting)
{
    std::mt19937 rng(20261220u);
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    static const char alphabet[] = "   \t\t\"\"\"\\\\\\\\ab";
    for (int round = 0; round < 3000; round++) {
        std::vector<std::string> args(1 + pick(6));
        for (std::string &a : args) {
            a.resize(pick(10));
            for (char &c : a)
                c = pick(4) ? alphabet[pick(sizeof alphabet - 1)] : char(1 + pick(255));
        }
        args[0] = "C:/a b/t" + std::to_string(round) + ".exe";
        std::string line = command_line(args);
        int unclosed = -1;
        ASSERT_EQ(split_by(sk_split_windows_line, line, &unclosed), args) << "line [" << line << "]";
    }
}

// A tool's command line natively: a shell's words, nothing expanded.
TEST(ToolLine, ShellRules)
{
    const split_row rows[] = {
        {"words at blanks", "valgrind --error-exitcode=9", {"valgrind", "--error-exitcode=9"}},
        {"space, tab and line feed separate, in runs", "  a \t b\n\nc  ", {"a", "b", "c"}},
        {"nothing", "", {}},
        {"blanks alone", " \t\n", {}},
        {"single quotes keep blanks and backslashes", "'a b' 'c\\d' '\"'", {"a b", "c\\d", "\""}},
        {"double quotes keep blanks", "\"a b\" \"'\"", {"a b", "'"}},
        {"in double quotes K escapes $ ` \" K only", "\"\\$\\`\\\"\\\\\\a\"", {"$`\"\\\\a"}},
        {"K outside quotes keeps the next byte", "a\\ b \\' \\\\ \\a", {"a b", "'", "\\", "a"}},
        {"quoted pieces join into one word", "a'b c'\"d\"e", {"ab cde"}},
        {"empty quotes are a word", "'' \"\"", {"", ""}},
        {"K and a line feed vanish, in a word", "a\\\nb", {"ab"}},
        {"K and a line feed vanish, between words", "a \\\n b", {"a", "b"}},
        {"K and a line feed vanish in double quotes", "\"a\\\nb\"", {"ab"}},
        {"nothing is expanded", "$HOME ~ * `x` ${a} a;b a|b", {"$HOME", "~", "*", "`x`", "${a}", "a;b", "a|b"}},
        {"a final lone K stays", "x\\", {"x\\"}},
        {"bytes above 0x7f are ordinary", "\xc3\xbc '\xc3\xa9 x'", {"\xc3\xbc", "\xc3\xa9 x"}},
    };
    for (const split_row &r : rows) {
        SCOPED_TRACE(r.comment);
        int unclosed = -1;
        EXPECT_EQ(split_by(sk_split_shell_words, r.line, &unclosed), r.words);
        EXPECT_EQ(unclosed, 0);
    }
    for (const char *open : {"'a", "a \"b", "\"a\\\"", "a 'b\"c"}) {
        SCOPED_TRACE(open);
        int unclosed = -1;
        EXPECT_EQ(sk_split_shell_words(open, &unclosed), nullptr);
        EXPECT_EQ(unclosed, 1);
    }
}
