#include "runner.h"

// Quotes an argument only when it needs it; the rules are those of the
// runtime's splitting: backslashes are literal except before a double quote.
static std::string win_quote(const std::string &arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            slashes++;
        } else if (c == '"') {
            out.append(slashes + 1, '\\');
            slashes = 0;
        } else {
            slashes = 0;
        }
        out += c;
    }
    out.append(slashes, '\\');
    return out + "\"";
}

std::string win_command_line(const std::vector<std::string> &args)
{
    std::string line;
    for (size_t i = 0; i < args.size(); i++)
        line += (i ? " " : "") + win_quote(args[i]);
    return line;
}
