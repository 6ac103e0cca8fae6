// An independent model of how a Windows program's runtime splits its one
// command line into arguments, for checking what the launcher hands over.
#ifndef SK_TEST_WIN_CMDLINE_H
#define SK_TEST_WIN_CMDLINE_H

#include <string>
#include <vector>

// Splits line by the documented rules for every argument after the first:
// spaces and tabs outside a quoted stretch separate arguments; a backslash
// is literal unless its run ends at a double quote, where 2k + 1 backslashes
// give k backslashes and a literal double quote, and 2k give k backslashes
// and open or close a quoted stretch. Every other byte is literal.
std::vector<std::string> split_win_cmdline(const std::string &line);

#endif
