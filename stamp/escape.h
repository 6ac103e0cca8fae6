// The escaping of sk-launcher's lists, whose fields come from files that
// anyone may have made, and of its messages.
#ifndef SK_STAMP_ESCAPE_H
#define SK_STAMP_ESCAPE_H

#include <string>

// s with each backslash written \\, each tab \t, line feed \n, carriage
// return \r, and every other control byte (below 0x20, and 0x7f) \xHH in
// upper-case hex: no tab or line ending is left in it, and every byte of s
// can be read back. Other bytes stay as they are.
std::string sk_escape_field(const std::string &s);

// s as one line of a message: each control byte written as sk_escape_field
// writes it, a backslash as it is, so that a Windows path reads as one.
std::string sk_escape_line(const std::string &s);

#endif
