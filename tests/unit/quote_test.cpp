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
// a final null, each slot the string itself or a new exact block. Returns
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
    expect_block_size(out, argv.size() * sizeof(char *));
    for (size_t i = 0; i < args.size(); i++) {
        EXPECT_EQ(storage[i], args[i]) << "input changed";
        quoted.push_back(out[i]);
        if (out[i] != argv[i]) {
            expect_block_size(out[i], strlen(out[i]) + 1);
            free(out[i]);
        }
    }
    EXPECT_EQ(out[args.size()], nullptr);
    free(out);
    return quoted;
}

// The command line of args, in an exact block of its own.
std::string command_line(const std::vector<std::string> &args)
{
    std::vector<std::string> storage = args;
    std::vector<char *> argv = argv_of(storage);
    char *line = sk_command_line(argv.data());
    if (!line) {
        ADD_FAILURE() << "out of memory";
        return "";
    }
    expect_block_size(line, strlen(line) + 1);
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
