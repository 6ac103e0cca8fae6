// DLL names as an import table may hold any bytes: the rule that takes a
// name only as a file name, held to a model of its own, and the escaping of
// sk-launcher's lists, which must keep every line one line of three fields
// and give every byte back.
#include "fuzz_checks.h"

#include "walk/loader_rules.h"
#include "walk/pe_read.h"
#include "escape.h"

#include <string.h>

namespace {

bool plain_model(const std::string &s)
{
    if (s.empty())
        return false;
    bool only_dots = true;
    for (unsigned char c : s) {
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
            c == '"' || c == '<' || c == '>' || c == '|')
            return false;
        if (c != '.')
            only_dots = false;
    }
    return !only_dots;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The escapes read back, as a reader of the list would; false on an escape
// that sk_escape_field never writes.
bool unescape(const std::string &s, std::string &out)
{
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size())
            return false;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            int hi = i + 1 < s.size() ? hex_digit(s[i + 1]) : -1;
            int lo = i + 2 < s.size() ? hex_digit(s[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return false;
            out += (char)(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

} // namespace

std::string check_names_input(const uint8_t *data, size_t size)
{
    if (size > sk_pe_max_name)
        size = sk_pe_max_name;
    const std::string name((const char *)data, size);
    int plain = sk_is_plain_dll_name(name.data(), name.size());
    if (plain != (plain_model(name) ? 1 : 0))
        return "sk_is_plain_dll_name gave " + std::to_string(plain) + " against the model";
    if (sk_is_windows_dll(name.data(), name.size()) && !plain)
        return "a name of Windows' own list is no plain name";
    const std::string escaped = sk_escape_field(name);
    for (unsigned char c : escaped)
        if (c < 32 || c == 127)
            return "a control byte left in the escaped field";
    std::string back;
    if (!unescape(escaped, back) || back != name)
        return "the escaped field does not read back to the name";
    // A line of the list, as --needed-dlls writes it: three fields, one line.
    const std::string line = "found\t" + escaped + "\t" + escaped + "\n";
    size_t tabs = 0, ends = 0;
    for (char c : line) {
        tabs += c == '\t';
        ends += c == '\n';
    }
    if (tabs != 2 || ends != 1)
        return "a line of the list with " + std::to_string(tabs) + " tabs and " +
               std::to_string(ends) + " line ends";
    return "";
}
