/*
 * Rebuilds a probe_report from a demo program's printed text, taking each line as a key and up to
 * two values. Command lines, arguments and variable values arrive as hex digits, which unhex turns
 * into bytes and unhex4 into UTF-16 units. The first line that fits no rule ends the parse, and a
 * closing check turns down a report cut short or with argument counts that disagree. The result is
 * reset at the start and may be partly filled on failure.
 */
#include "probe_report.h"

#include <sstream>

namespace sk_test {

// Takes lower-case digits only: "4a" gives 4 * 16 + 10 = 74, and "4A" fails. Empty input gives an
// empty string.
static bool unhex(const std::string &hex, std::string *out)
{
    if (hex.size() % 2)
        return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (size_t j = i; j < i + 2; j++) {
            char c = hex[j];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        out->push_back((char)v);
    }
    return true;
}

static bool unhex4(const std::string &hex, std::u16string *out)
{
    if (hex.size() % 4)
        return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 4) {
        unsigned v = 0;
        for (size_t j = i; j < i + 4; j++) {
            char c = hex[j];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0)
                return false;
            v = v * 16 + (unsigned)d;
        }
        out->push_back((char16_t)v);
    }
    return true;
}

bool parse_report(const std::string &out, probe_report *r, std::string *why)
{
    *r = probe_report();
    std::istringstream in(out);
    std::string line;
    size_t argc = 0;
    bool have_argc = false, ended = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, a, b, extra;
        // Words the line lacks stay empty, which the tests on a and b below rely on.
        words >> key >> a >> b >> extra;
        std::string value;
        bool good = extra.empty();
        if (ended) {
            good = false;
        } else if (key == "probe" && b.empty()) {
            r->name = a;
        } else if (key == "lib" && b.empty()) {
            r->lib = a;
        } else if (key == "cmdline" && b.empty()) {
            r->has_cmdline = true;
            good = unhex(a, &r->cmdline);
        } else if (key == "argc" && b.empty() && !a.empty()) {
            argc = std::stoul(a);
            have_argc = true;
        } else if (key == "arg" && a == std::to_string(r->args.size())) {
            // The index equals the number of arguments so far, so a gap or a repeat falls to the
            // last branch.
            good = unhex(b, &value);
            r->args.push_back(value);
        } else if (key == "env" && !a.empty() && b == "unset") {
        } else if (key == "env" && !a.empty()) {
            // An empty b means a variable set to nothing; "unset" cannot be mistaken for a value,
            // as 'u' is no hex digit.
            good = unhex(b, &value);
            r->env[a] = value;
        } else if (key == "wcmdline" && b.empty()) {
            r->has_wcmdline = true;
            good = unhex4(a, &r->wcmdline);
        } else if (key == "warg" && a == std::to_string(r->wargs.size())) {
            std::u16string w;
            good = unhex4(b, &w);
            r->wargs.push_back(w);
        } else if (key == "wenv" && !a.empty() && b == "unset") {
        } else if (key == "wenv" && !a.empty()) {
            std::u16string w;
            good = unhex4(b, &w);
            r->wenv[a] = w;
        } else if (key == "pid" && b.empty() && !a.empty() && r->pid < 0) {
            r->pid = std::stol(a);
        } else if (key == "end" && a.empty()) {
            ended = true;
        } else {
            good = false;
        }
        if (!good) {
            *why = "unexpected report line: " + line;
            return false;
        }
    }
    // wargs are counted only if a wcmdline line came, since a report may lack the wide part.
    if (!ended || !have_argc || argc != r->args.size() || r->name.empty() ||
        (r->has_wcmdline && r->wargs.size() != argc)) {
        *why = "incomplete report:\n" + out;
        return false;
    }
    return true;
}

} // namespace sk_test
