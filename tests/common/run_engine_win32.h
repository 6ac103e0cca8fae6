// The one Windows start-up engine behind both request forms of the driver
// (run_child.h in UTF-8, run_wide.h in UTF-16): CreateProcessW with the
// exact application name, command line, current directory and environment
// block, the child started suspended in a job of the driver's own, both
// output pipes read to their ends, a time limit past which the job goes.
#ifndef SK_TESTS_RUN_ENGINE_WIN32_H
#define SK_TESTS_RUN_ENGINE_WIN32_H

#include "run_child.h"

#include <string>

namespace sk_test {

struct engine_request {
    // empty: CreateProcess takes it from the command line; one of MAX_PATH
    // or more is given by its short form, as wine takes no longer one
    std::wstring application;
    std::wstring command_line; // exact, argv[0] included
    std::wstring cwd;          // empty: the caller's
    std::wstring env_block;    // "NAME=value" entries, each NUL-terminated, and one more NUL
    out_target out = out_target::capture;
    std::wstring out_file;     // for out_target::file
    unsigned long timeout_ms = 20000;
    // When not empty: the child alone is terminated as soon as this file
    // exists (a harness that kills what it started; nothing else it
    // started is touched), and the result says so.
    std::wstring terminate_when;
    std::string name;          // the program as messages name it
};

struct engine_result {
    bool started = false;    // CreateProcessW succeeded
    bool timed_out = false;  // the limit passed; the job was terminated
    bool terminated = false; // terminated because terminate_when appeared
    std::string error;
    unsigned long code = 0;  // the full 32-bit exit code
    std::string out, err;
};

engine_result run_engine(const engine_request &req);

} // namespace sk_test

#endif
