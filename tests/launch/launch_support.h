// What the end-to-end tests know about the tree they test: where its
// launchers, programs and library stand, in the form the tested programs
// see paths (Windows: Z:\...), how to read a demo program's report and a
// launcher's diagnostic lines.
#ifndef SK_TESTS_LAUNCH_SUPPORT_H
#define SK_TESTS_LAUNCH_SUPPORT_H

#include "probe_report.h"
#include "test_files.h"

#include <map>
#include <string>
#include <vector>

namespace sk_test {

#ifdef _WIN32
constexpr char dir_sep = '\\';
constexpr char list_sep = ';';
constexpr const char *launcher_suffix = ".exe";
// A program's file: Windows names carry the suffix, POSIX ones none.
constexpr const char *program_suffix = ".exe";
#else
constexpr char dir_sep = '/';
constexpr char list_sep = ':';
constexpr const char *launcher_suffix = "";
constexpr const char *program_suffix = "";
#endif

// A POSIX path of the build host as the tested programs name it.
std::string host_path(const std::string &posix_path);
std::string join(const std::string &dir, const std::string &name);
// Every backslash turned into a slash, as the launcher writes derived paths.
std::string forward_slashes(std::string s);

// What a program's narrow view (its argv, GetCommandLineA) shows of text
// given in UTF-8: on Windows the bytes of the ANSI code page, where a
// tree's non-ASCII letters differ; elsewhere the text itself.
std::string narrow_view(const std::string &utf8);

std::string launcher_dir();
std::string lib_dir(); // L, the library output directory
// The launcher file of a deliverable, its program under .libs, and the file
// holding the companion script text it carries.
std::string launcher_file(const std::string &name);
std::string program_file(const std::string &name);
std::string script_file(const std::string &name);

// Copies a file, keeping its permissions; creates the target's directory.
void copy_to(const std::string &from, const std::string &to);
// An empty directory of the running test's own, emptied afresh on each call.
std::string scratch_dir();

// The variables that the launchers and the demo programs react to.
const std::vector<std::string> &reacted_variables();
// The environment the tests start from: the caller's own, less what the
// launchers and programs react to, with PATH set to path_value.
std::vector<std::string> base_env(const std::string &path_value);
// A PATH of the host's system directories, for base_env().
std::string system_path();

// Standard error split into lines. On Windows stderr is in text mode, so
// every line must end in CR LF; why names the first line that does not.
bool stderr_lines(const std::string &err, std::vector<std::string> *lines, std::string *why);

// The message of a diagnostic line "<prog>:<tag>:<N>: <message>", with N
// in *line_no; false when the line does not have that form.
bool diag_message(const std::string &line, const std::string &prog, const std::string &tag,
                  int *line_no, std::string *message);

} // namespace sk_test

#endif
