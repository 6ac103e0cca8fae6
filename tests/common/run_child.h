// A start-up driver for tests that need to set exactly what a started
// program receives: its command line (Windows) or argument vector (POSIX),
// its current directory and its whole environment, with its standard
// output captured, sent to a given file, or left on a pipe nobody reads.
//
// Windows: CreateProcess; native: posix_spawn. The wait has a time limit,
// past which the child is killed with everything it started.
#ifndef SK_TESTS_RUN_CHILD_H
#define SK_TESTS_RUN_CHILD_H

#include <functional>
#include <string>
#include <vector>

namespace sk_test {

// Where the child's standard output goes.
enum class out_target {
    capture,     // a pipe read to its end into child_result::out
    closed_pipe, // a pipe whose read end is closed before the child starts
    file,        // the file child_request::out_file, opened for writing (truncated)
};

struct child_request {
    // The file to start. Windows: may be empty, then CreateProcess takes the
    // program from the command line's first token. POSIX: resolved by the
    // child after its change of directory, so an absolute path is safest.
    std::string program;
    // Windows: the exact command line (lpCommandLine, argv[0] included).
    // When empty, argv joined by windows_command_line() is used instead.
    std::string command_line;
    // Windows: how the command line's bytes are taken. false: UTF-8, as
    // every other text of a request (program, cwd, out_file, env) is, so
    // that paths of any letters reach the child as they are. true: bytes
    // of the ANSI code page, as a narrow CreateProcessA start takes them,
    // for tests that send arbitrary bytes through that start-up path and
    // see them come back byte for byte in the program's narrow argv.
    bool ansi_command_line = false;
    // POSIX: the exact argument vector, argv[0] included.
    std::vector<std::string> argv;
    // Current directory of the child; empty: the caller's.
    std::string cwd;
    // The child's whole environment, one "NAME=value" entry each; nothing
    // is inherited beyond it.
    std::vector<std::string> env;
    out_target out = out_target::capture;
    std::string out_file;
    // How long the driver waits for the child's end, in milliseconds. Past
    // it the child and all it started are killed (POSIX: its process group;
    // Windows: its job), so one that hangs fails its test rather than
    // holding the whole run.
    int timeout_ms = 20000;
    // POSIX: called once, with the child's process id, as soon as its
    // standard output holds a whole line "end" (a demo program's report is
    // complete and the program still runs): to signal it, or look at it.
    std::function<void(long pid)> on_report;
};

struct child_result {
    // false: the start itself failed, or the child was killed at the time
    // limit; error says which, naming the program.
    bool started = false;
    bool timed_out = false; // killed after child_request::timeout_ms
    std::string error;
    int status = -1;      // exit status; POSIX: 128 + signal for a killed child
    int signal = 0;       // POSIX: the signal that ended the child, else 0
    long pid = -1;        // POSIX: the child's process id, leader of its own group
    bool exited = false;  // POSIX: it ended by exit (WIFEXITED), status is its own
    bool signaled = false; // POSIX: a signal ended it (WIFSIGNALED), see signal
    bool group_left = false; // POSIX: a process of its group outlived it (then killed)
    std::string out;      // standard output bytes (out_target::capture only)
    std::string err;      // standard error bytes, always captured
};

// Starts the child that req describes, with standard input on the null
// device, reads its output, waits for it at most req.timeout_ms and reports.
child_result run_child(const child_request &req);

// The Windows command line that the runtime's splitting turns back into
// exactly args (args[0] included; a program name without double quotes).
std::string windows_command_line(const std::vector<std::string> &args);

// The error text of a child killed at the time limit.
std::string timeout_message(const std::string &program, int timeout_ms);

// The caller's own environment, one "NAME=value" entry each.
std::vector<std::string> current_environment();

// Sets or removes NAME in a list of entries; names compare without regard
// to case on Windows, as its environment does.
void env_set(std::vector<std::string> &env, const std::string &name, const std::string &value);
void env_unset(std::vector<std::string> &env, const std::string &name);

} // namespace sk_test

#endif
