/*
 * Makes one left-to-right pass: skip blanks, then build one argument until a blank outside quotes
 * or the end of the line.
 */
#include "win_cmdline.h"

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::vector<std::string> split_win_cmdline(const std::string &line)
{
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && is_blank(line[i]))
            i++;
        if (i == n)
            return args;
        std::string arg;
        bool quoted = false;
        // Quotes are dropped but still begin an argument, so "" gives an empty one; an unclosed
        // quote runs to the end of the line.
        while (i < n && (quoted || !is_blank(line[i]))) {
            if (line[i] == '\\') {
                size_t run = 0;
                while (i < n && line[i] == '\\') {
                    run++;
                    i++;
                }
                // With three backslashes before a quote, run / 2 appends one, and the odd one
                // makes the quote literal.
                if (i < n && line[i] == '"') {
                    arg.append(run / 2, '\\');
                    if (run % 2) {
                        arg += '"';
                        i++;
                    }
                    // An even run leaves the quote to toggle the stretch.
                } else {
                    arg.append(run, '\\');
                }
            } else if (line[i] == '"') {
                quoted = !quoted;
                i++;
            } else {
                arg += line[i++];
            }
        }
        args.push_back(arg);
    }
}
