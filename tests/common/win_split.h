// How the C runtime of a started Windows program splits its one command line
// into argv, written from the published rules and independent of the
// launcher's quoting, so that each can check the other.
#ifndef SK_FUZZ_WIN_SPLIT_H
#define SK_FUZZ_WIN_SPLIT_H

#include <string>
#include <vector>

struct win_split_result {
    std::vector<std::string> args;
    // An unescaped double quote directly after another inside a quoted
    // stretch: runtimes of different ages read that differently, so a
    // command line that needs it cannot be trusted anywhere.
    bool ambiguous = false;
};

// Splits line by the argument rules: runs of spaces and tabs outside quoted
// stretches separate arguments; 2k backslashes before a double quote give k
// backslashes and open or close a quoted stretch, 2k + 1 give k backslashes
// and a literal quote; other backslashes are literal.
win_split_result win_split_args(const std::string &line);

// The program name, which the runtime reads by simpler rules: a leading
// double quote runs to the next one with every backslash literal, otherwise
// the name ends at the first space or tab. *rest receives what follows it.
std::string win_split_program_name(const std::string &line, std::string *rest);

#endif
