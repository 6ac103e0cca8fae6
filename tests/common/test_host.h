// The host the tests run on, as the tested programs see it: the form of
// its paths (Windows: Z:\...), its separators and file names, the
// environments the tests start children with, and a child started with
// exactly a given argument vector and environment.
#ifndef SK_TESTS_TEST_HOST_H
#define SK_TESTS_TEST_HOST_H

#include "run_child.h"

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

// The variables that the launchers and the demo programs react to.
const std::vector<std::string> &reacted_variables();
// The environment the tests start from: the caller's own, less what the
// launchers and programs react to, with PATH set to path_value. Entries
// are changed with env_set() and env_unset() (run_child.h), which take
// Windows names in any case.
std::vector<std::string> base_env(const std::string &path_value);
// A PATH of the host's system directories, for base_env().
std::string system_path();

// Starts argv[0] with argv and the whole environment env (one "NAME=value"
// entry each) through the start-up driver, which kills it with all it
// started past timeout_ms, so a child that hangs fails its test instead of
// holding the run. On Windows argv is joined into the command line that
// splits back into it.
child_result run_argv(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                      const std::string &cwd = "", int timeout_ms = 20000);

} // namespace sk_test

#endif
