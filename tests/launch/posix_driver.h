// A start-up driver for the native process tests: posix_spawn with the
// exact argument vector (an empty one included), environment and current
// directory, the child in a process group of its own, a hook that runs once
// the started program has written its whole report (to send signals or look
// at the running process), and a wait limit after which the whole group is
// killed and the result says so.
#ifndef SK_TESTS_POSIX_DRIVER_H
#define SK_TESTS_POSIX_DRIVER_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace sk_test {

struct proc_request {
    std::string program;           // started as it is; an absolute path is safest
    std::vector<std::string> argv; // the exact vector; empty: no argument at all
    std::vector<std::string> env;  // the whole environment
    std::string cwd;               // empty: the test's own (inherited)
};

struct proc_result {
    bool started = false;
    std::string error;
    pid_t pid = -1;          // the started process, leader of its own group
    bool timed_out = false;  // the wait limit passed; the group was killed
    bool exited = false;     // WIFEXITED, with status
    int status = -1;
    bool signaled = false;   // WIFSIGNALED, with signal
    int signal = 0;
    bool group_left = false; // a process of the group was still there after the wait
    std::string out, err;
};

// Called once standard output holds a line "end": the report is complete and
// the program is running; pid is the started process.
using report_hook = std::function<void(pid_t pid)>;

// Starts the child with standard input on the null device and the default
// action for every signal the tests send, reads both outputs, waits for it
// at most limit_ms milliseconds in all.
proc_result run_proc(const proc_request &req, const report_hook &on_report = {},
                     int limit_ms = 10000);

} // namespace sk_test

#endif
