// Helpers of the script suite: the launchers and shells under test, the
// suite's own environment and directories, and the helpers every suite
// shares (tests/common) in the suite's terms.
#ifndef SK_SCRIPT_TEST_SUPPORT_H
#define SK_SCRIPT_TEST_SUPPORT_H

#include "probe_report.h"
#include "run_child.h"
#include "test_files.h"
#include "test_host.h"
#include "test_lines.h"

#include <ostream>
#include <optional>
#include <string>
#include <vector>

struct launcher_info {
    const char *name;         // program name, and its file's
    const char *launcher;     // the native launcher
    const char *script_file;  // the filled text that the build wrote
    const char *dir;          // the launcher's directory in the build, holding .libs
    int lines;                // expected line count of the text
    // The text in front of the old PATH in the script's assignments, as
    // "PATH=<exe_line>$PATH" and "PATH=\"<lib_line>$PATH\"" (with only
    // lib-path directories, "PATH=\"<lib_line>${PATH:+:$PATH}\""); empty
    // when there is no such assignment.
    const char *exe_line;
    const char *lib_line;
    const char *deps;         // expected dependency entries, one a line
};

struct shell_info {
    const char *name;
    const char *path;         // empty when the shell is not installed
    const char *applet;       // first argument for a multi-call binary
};

// gtest names a parameter by this rather than by its bytes.
void PrintTo(const shell_info &shell, std::ostream *os);

using sk_test::child_result;
using sk_test::dir_of;
using sk_test::env_set;
using sk_test::env_unset;
using sk_test::is_directory;
using sk_test::is_regular_file;
using sk_test::probe_report;
using sk_test::read_file;
using sk_test::run_argv;
using sk_test::split_lines;
using sk_test::write_file;

// argv of "shell [applet] args...".
std::vector<std::string> shell_argv(const shell_info &shell, const std::vector<std::string> &args);

// The environment every child of the suite starts from, nothing inherited
// but the sanitizers' options; changed with env_set() and env_unset().
std::vector<std::string> base_env();

// A fresh empty directory for the running test, under the suite's work dir.
std::string fresh_work_dir();

const launcher_info &find_launcher(const std::string &name);

// The launcher's text as the launcher dumps it, written (once per process,
// atomically, since tests run in parallel) as <run>/<name>.sh and as
// <run>/.libs/<name>.sh beside a copy of the program, <run>/.libs/<name>,
// where <run> is the suite's own directory for the launcher: the build's
// directories hold only what the build puts there. Returns the text.
const std::string &installed_script(const launcher_info &l);
std::string run_dir(const launcher_info &l);
std::string script_in_dir(const launcher_info &l);
std::string script_in_libs(const launcher_info &l);
std::string program_path(const launcher_info &l);  // <run>/.libs/<name>

// A variable of a program's report; nullopt when it was unset.
std::optional<std::string> env_value(const probe_report &report, const std::string &name);

std::vector<std::string> lines_of(const char *one_a_line);

#endif
