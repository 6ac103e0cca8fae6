/*
 * Splits a Windows command line in two independent ways, one for arguments and one for the program
 * name. A caller with a whole line takes the name first and passes the rest on to win_split_args,
 * which skips the blanks left in front.
 */
#include "win_split.h"

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

win_split_result win_split_args(const std::string &line)
{
    win_split_result r;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        while (i < n && is_blank(line[i]))
            i++;
        if (i == n)
            return r;
        std::string arg;
        bool in_quotes = false;
        while (i < n && (in_quotes || !is_blank(line[i]))) {
            // Backslashes are counted first because their meaning depends on what follows: three
            // before a quote give one backslash and a literal quote.
            size_t slashes = 0;
            while (i < n && line[i] == '\\') {
                slashes++;
                i++;
            }
            if (i < n && line[i] == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2) {
                    arg += '"';
                } else {
                    // In "a""b" the second quote sets the flag; the quotes still just close and
                    // reopen, giving ab.
                    if (in_quotes && i + 1 < n && line[i + 1] == '"')
                        r.ambiguous = true;
                    in_quotes = !in_quotes;
                }
                i++;
            } else {
                arg.append(slashes, '\\');
                // The run of backslashes may have ended at a separating blank, which must stay for
                // the outer loop.
                if (i < n && (in_quotes || !is_blank(line[i])))
                    arg += line[i++];
            }
        }
        r.args.push_back(arg);
    }
}

std::string win_split_program_name(const std::string &line, std::string *rest)
{
    std::string name;
    size_t i = 0;
    if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        if (close == std::string::npos) {
            name = line.substr(1);
            i = line.size();
        } else {
            name = line.substr(1, close - 1);
            i = close + 1;
        }
    } else {
        while (i < line.size() && !is_blank(line[i]))
            name += line[i++];
    }
    *rest = line.substr(i);
    return name;
}
