// A start-up driver of the tests' own that speaks UTF-16 to Windows, as a
// caller using the wide API does: CreateProcessW with a wide application
// name, command line, current directory and environment block
// (CREATE_UNICODE_ENVIRONMENT), so that text outside the ANSI code page,
// unpaired surrogates included, reaches the child unit for unit.
//
// The wait is limited: a child still running at the limit is terminated,
// with all it started, and the result says timed_out. The same engine as
// run_child's (run_engine_win32.h), in the other request form.
#ifndef SK_TESTS_RUN_WIDE_H
#define SK_TESTS_RUN_WIDE_H

#include <string>
#include <vector>

namespace sk_test {

struct wide_request {
    std::u16string application; // lpApplicationName; empty: from the command line
    std::u16string command_line; // exact, argv[0] included
    std::u16string cwd;          // empty: the caller's
    std::vector<std::u16string> env; // the whole environment, "NAME=value" each
    unsigned long timeout_ms = 60000;
    // When not empty: the child is terminated as soon as this file exists
    // (a harness that kills what it started), and the result says so.
    std::u16string terminate_when;
};

struct wide_result {
    bool started = false; // false: CreateProcessW failed, see error
    std::string error;
    bool timed_out = false;   // the limit passed; the child was terminated
    bool terminated = false;  // terminated because terminate_when appeared
    unsigned long code = 0;   // the full 32-bit exit code
    std::string out, err;     // standard output and error bytes
};

wide_result run_wide(const wide_request &req);

// The caller's own environment in UTF-16, "NAME=value" each.
std::vector<std::u16string> wide_environment();
// Sets or removes NAME (ASCII, compared without regard to case).
void wide_env_set(std::vector<std::u16string> &env, const std::u16string &name,
                  const std::u16string &value);
void wide_env_unset(std::vector<std::u16string> &env, const std::u16string &name);

// The command line that the runtime's splitting turns back into exactly
// args (args[0] included), quoted only where needed.
std::u16string wide_command_line(const std::vector<std::u16string> &args);

// ASCII or UTF-8 text as UTF-16 (for names and paths the tests spell).
std::u16string u16(const std::string &utf8);
// UTF-16 as UTF-8, an unpaired surrogate as "\uXXXX" (for messages only).
std::string show(const std::u16string &w);

} // namespace sk_test

#endif
