// Text that the started programs write, taken apart into lines: any text,
// a standard error held to the platform's line ends, and the launcher's
// diagnostic lines.
#ifndef SK_TESTS_TEST_LINES_H
#define SK_TESTS_TEST_LINES_H

#include <string>
#include <vector>

namespace sk_test {

// The lines of text, without their LF; a last line without one is a line too.
std::vector<std::string> split_lines(const std::string &text);

// Standard error split into lines. On Windows stderr is in text mode, so
// every line must end in CR LF; why names the first line that does not.
bool stderr_lines(const std::string &err, std::vector<std::string> *lines, std::string *why);

// The message of a diagnostic line "<prog>:<tag>:<N>: <message>", with N
// in *line_no; false when the line does not have that form.
bool diag_message(const std::string &line, const std::string &prog, const std::string &tag,
                  int *line_no, std::string *message);

} // namespace sk_test

#endif
