#include "escape.h"

namespace {

std::string escaped(const std::string &s, bool backslash)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        unsigned char c = (unsigned char)ch;
        if (c == '\\' && backslash)
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += ch;
    }
    return out;
}

} // namespace

std::string sk_escape_field(const std::string &s)
{
    return escaped(s, true);
}

std::string sk_escape_line(const std::string &s)
{
    return escaped(s, false);
}
