// The report of a demo program (demo/probe.c documents the format), as
// every suite that starts one reads it.
#ifndef SK_TESTS_PROBE_REPORT_H
#define SK_TESTS_PROBE_REPORT_H

#include <map>
#include <string>
#include <vector>

namespace sk_test {

// A demo program's report (demo/probe.c documents the format).
struct probe_report {
    std::string name, lib;
    bool has_cmdline = false;
    std::string cmdline;
    std::vector<std::string> args;
    std::map<std::string, std::string> env; // unset variables are absent
    // Windows: the same in UTF-16 units, as the system handed them over.
    bool has_wcmdline = false;
    std::u16string wcmdline;
    std::vector<std::u16string> wargs;
    std::map<std::string, std::u16string> wenv; // unset variables are absent
    long pid = -1;                          // POSIX: the program's process id
};
// Parses a whole report, "end" line included; false with why on anything else.
bool parse_report(const std::string &out, probe_report *report, std::string *why);

} // namespace sk_test

#endif
