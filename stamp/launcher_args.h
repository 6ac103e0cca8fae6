// sk-launcher's description of the launcher to make, and its one reading
// of the arguments into it: the options table below is the grammar, the
// source of --help and of the names that a mistyped option is matched
// against. Every form of the arguments (the command line, the file of
// --link's --sk-args=FILE, a block of a --link-each list) is read by
// parse_launcher_args alone. Pure routines; the host's calls stay in
// stamp/main.cpp.
#ifndef SK_STAMP_LAUNCHER_ARGS_H
#define SK_STAMP_LAUNCHER_ARGS_H

#include <stddef.h>

#include <string>
#include <vector>

namespace sk_stamp {

// One entry of the lib-path list as given: a directory (--lib-path-dir),
// or the library whose directory it is (--lib-dir-of).
struct lib_entry {
    std::string value;
    bool of_library;
};

// The launcher to make, as the options give it; empty strings are options
// not given. resolve_dirs (stamp/launcher_dirs.h) fills exe_dirs and lib_dirs from what was given.
struct launcher_args {
    std::string target, exe_var, lib_var, platform, form_name, template_file, output, script_file,
        deplib_base, subsystem;
    std::string tree; // --relative-within
    std::vector<std::string> given_exe_dirs, deplibs;
    std::vector<lib_entry> given_lib;
    std::vector<std::string> exe_dirs, lib_dirs; // resolved, in the launcher's order
};

enum class option_kind {
    value,   // a string of launcher_args, the last given wins
    list,    // a list of launcher_args, repeatable
    lib_dir, // --lib-path-dir: an entry of given_lib
    tree,    // --relative-within: resolved into the directories
    library, // --lib-dir-of: resolved into a --lib-path-dir
    help,
    version,
    mode,    // only as the first argument: a form of the command of its own
    needed,  // an option of the --needed-dlls form (stamp/needed_dlls.cpp)
};

struct option_spec {
    const char *name;
    option_kind kind;
    std::string launcher_args::*value;             // value and tree
    std::vector<std::string> launcher_args::*list; // list
    const char *synopsis; // its words in the usage line, or a mode's own line
    bool line_after;      // the usage line breaks after it
    const char *help;     // its lines in --help, or null
    bool suggested;       // among the names a mistyped option is matched against
};

// The options in the order --help lists them.
extern const option_spec launcher_options[];
extern const size_t launcher_option_count;

// The text of --help, made from the table.
std::string usage_text();

enum class parsed {
    stamp,   // args describes a launcher to make
    help,    // --help or -h came first
    version, // --version came first
    refused, // why says what, args holds what could be read all the same
};

// words (the arguments, without a program name) read into args, left to
// right: an option takes its value after '=' (for "--" names) or as the
// next word. The first fault, --help or --version ends the reading of
// meaning, but the words after it are still read for -o, so that a caller
// may name the launcher and remove its old file.
parsed parse_launcher_args(const std::vector<std::string> &words, launcher_args &args, std::string &why);

// The refusal of an unknown option arg (its name before any '='), naming
// the known ones (three at most) that hold all its words, else the one it
// is nearest to when a slip or two of typing explains the difference.
std::string unknown_option_why(const std::string &arg, const std::string &name);

} // namespace sk_stamp

#endif
