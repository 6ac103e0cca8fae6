// Helpers of the script suite: the launchers and shells under test, and
// the shared start-up driver and report parser in the suite's terms.
#ifndef SK_SCRIPT_TEST_SUPPORT_H
#define SK_SCRIPT_TEST_SUPPORT_H

#include "launch_support.h"
#include "run_child.h"

#include <map>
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
using sk_test::probe_report;
using sk_test::read_file;

// Environment of a child: the entries given, nothing inherited.
using env_map = std::map<std::string, std::string>;

// Starts argv[0] with argv and env through the tests' start-up driver,
// which kills it with all it started past timeout_ms, so a shell that
// hangs fails its test instead of holding the run.
child_result run_argv(const std::vector<std::string> &argv, const env_map &env,
                      const std::string &cwd = "", int timeout_ms = 20000);

// argv of "shell [applet] args...".
std::vector<std::string> shell_argv(const shell_info &shell, const std::vector<std::string> &args);

// The environment every child starts from.
env_map base_env();

std::vector<std::string> split_lines(const std::string &text);
void write_file(const std::string &path, const std::string &text, int mode = 0644);
std::string dir_of(const std::string &path);
bool is_regular_file(const std::string &path);
bool is_directory(const std::string &path);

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
