// Starts one program the way a shell or a build tool would, with exactly the
// arguments, current directory, environment and standard output asked for,
// waits for it and collects what it wrote.
#ifndef SK_FAULTS_RUNNER_H
#define SK_FAULTS_RUNNER_H

#include <string>
#include <vector>

enum class out_to {
    file,        // captured into run_result::out
    full_device, // a device on which every write fails for want of space
    closed_pipe, // a pipe whose reading end is already closed
    closed,      // natively: no descriptor 1 at all
};

struct run_request {
    std::string program;           // the file to start
    std::vector<std::string> argv; // argv[0] included
    // Windows: the exact command line; empty means argv quoted by the usual
    // rules. Ignored natively, where argv goes over as it is.
    std::string command_line;
    std::string cwd;               // empty: the test's own
    // Changes to the test's environment: "NAME=value" sets, "NAME" removes.
    std::vector<std::string> env;
    out_to out = out_to::file;
    bool err_to_full_device = false; // standard error goes where no write succeeds
    // Natively the child starts with SIGPIPE at its default action unless
    // this asks for it to be ignored (an ignored signal is inherited).
    bool sigpipe_ignored = false;
};

struct run_result {
    bool started = false;
    int status = -1;  // the exit status; -1 when ended by a signal
    int signal = 0;   // natively, the signal that ended it
    std::string out;  // standard output, when captured
    std::string err;  // standard error
    std::string error; // why it could not be started
};

run_result run_program(const run_request &req);

// The command line that the Windows runtime splits back into exactly args.
std::string win_command_line(const std::vector<std::string> &args);

#endif
