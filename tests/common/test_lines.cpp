/*
 * Takes captured output apart for the tests' checks. stderr_lines builds on split_lines and adds
 * the check of line ends, and diag_message then reads one line of the result. The last two report
 * a mismatch by returning false.
 */
#include "test_lines.h"

namespace sk_test {

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\n\nb" gives "a", "" and "b", while "a\n" gives only "a": a final LF starts no further
    // line, and empty text has none.
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

bool stderr_lines(const std::string &err, std::vector<std::string> *lines, std::string *why)
{
    const std::vector<std::string> all = split_lines(err);
    // split_lines drops this difference, so it is taken from the raw text.
    const bool terminated = err.empty() || err.back() == '\n';
    lines->clear();
    for (size_t i = 0; i < all.size(); i++) {
        std::string line = all[i];
        if (i + 1 == all.size() && !terminated) {
            *why = "unterminated last line: " + line;
            return false;
        }
#ifdef _WIN32
        if (line.empty() || line.back() != '\r') {
            *why = "line without CR LF: " + line;
            return false;
        }
        line.pop_back();
#endif
        lines->push_back(line);
    }
    return true;
}

bool diag_message(const std::string &line, const std::string &prog, const std::string &tag,
                  int *line_no, std::string *message)
{
    std::string head = prog + ":" + tag + ":";
    if (line.compare(0, head.size(), head) != 0)
        return false;
    // For "tool:src:42: bad" the head is 9 long, the digits span 9 to 11, and the message starts
    // at 13. Both outputs stay untouched unless the whole form matches.
    size_t p = head.size(), digits = p;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        digits++;
    if (digits == p || line.compare(digits, 2, ": ") != 0)
        return false;
    *line_no = std::stoi(line.substr(p, digits - p));
    *message = line.substr(digits + 2);
    return true;
}

} // namespace sk_test
