// sk-launcher's description of the launcher to make (and of the walk of
// --needed-dlls), and its one reading of the arguments into it: the options
// table below is the grammar of every form of the command, the source of
// its dispatch, of --help, of the enums' values and of the names that a
// mistyped option is matched against. Every form of a launcher's arguments
// (the command line, the file of --link's --sk-args=FILE, a block of a
// --link-each list) is read by parse_launcher_args, the walk's by the same
// parse. Pure routines; the host's calls stay in stamp/main.cpp.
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
// not given. resolve_dirs (stamp/launcher_dirs.h) fills exe_dirs and
// lib_dirs from what was given.
struct launcher_args {
    std::string target, exe_var, lib_var, platform, form_name, template_file, output, script_file,
        deplib_base, subsystem;
    std::string tree; // --relative-within
    std::vector<std::string> given_exe_dirs, deplibs;
    std::vector<lib_entry> given_lib;
    std::vector<std::string> exe_dirs, lib_dirs; // resolved, in the launcher's order
};

// The forms of the command, each but the launcher's chosen by its first
// argument. --link and --link-each read their launchers' words as the
// launcher form does.
enum class command_form {
    launcher,    // the words describe one launcher to make
    link,        // --link: a link command whose --sk-args=FILE holds the words
    link_each,   // --link-each LIST DONE: the launchers of a list
    needed_dlls, // --needed-dlls: no launcher, the DLLs that programs load
};

constexpr unsigned form_bit(command_form form)
{
    return 1u << (unsigned)form;
}

// What --needed-dlls walks, as its options give it.
struct walk_args {
    std::string into;                 // --into: the programs' directory
    std::vector<std::string> search;  // --search-dir, in the order given
    std::vector<std::string> system;  // --system-dir
    std::vector<std::string> programs; // the operands
};

enum class option_kind {
    value,   // a string, the last given wins
    list,    // a list, repeatable
    lib_dir, // --lib-path-dir: an entry of given_lib
    tree,    // --relative-within: resolved into the directories
    library, // --lib-dir-of: resolved into a --lib-path-dir
    help,
    version,
    mode,    // only as the first argument: a form of the command of its own
};

// A row of the table: an option of one form or more, or a form's first
// argument. The members not named in a row are empty.
struct option_spec {
    const char *name = nullptr;
    option_kind kind = option_kind::value;
    // The forms whose words take it (form_bit); a mode's, the form it starts.
    unsigned forms = 0;
    command_form starts = command_form::launcher;
    // Where its value goes: a launcher's (value and tree; list) or a walk's.
    std::string launcher_args::*value = nullptr;
    std::vector<std::string> launcher_args::*list = nullptr;
    std::string walk_args::*walk_value = nullptr;
    std::vector<std::string> walk_args::*walk_list = nullptr;
    // An enum's values, null-ended, in the order of the type they name
    // (windows_form's for --windows-form); null for any value.
    const char *const *values = nullptr;
    bool directory = false; // the value is a directory: an empty word is refused
    // Its words in the usage line: an enum's are made from its values; a
    // mode's are what follows its name and its form's options.
    const char *synopsis = nullptr;
    bool line_after = false; // the usage line breaks after it
    const char *help = nullptr; // its lines in --help, or null
    bool suggested = true;      // among the names a mistyped option is matched against
};

// The options in the order --help lists them.
extern const option_spec launcher_options[];
extern const size_t launcher_option_count;

// The row of the option name, of any form, or null.
const option_spec *option_named(const std::string &name);

// The mode whose first argument is word, or null: the command's forms are
// dispatched on it.
const option_spec *mode_named(const std::string &word);

// The index of value among the values of the enum option name (a row with
// values), or -1.
int enum_index(const char *name, const std::string &value);

// The refusal of value, not one of the enum option's: "--platform is
// windows or native, not 'x'".
std::string enum_refusal(const option_spec &option, const std::string &value);

// The text of --help, made from the table.
std::string usage_text();

// The usage line of a mode's form ("usage: sk-launcher --needed-dlls ...").
std::string form_usage_text(command_form form);

enum class parsed {
    whole,   // the words read whole: args describe the work
    help,    // --help or -h came first
    version, // --version came first
    refused, // why says what, args holds what could be read all the same
};

// words (the arguments, without a program name or the form's first
// argument) read into args, left to right, by the one grammar of every
// form: an option takes its value after '=' (for "--" names) or as the
// next word; one of another form is named as that form's. The first fault,
// --help or --version ends the reading of meaning, but the words after it
// are still read, so that a caller may name the launcher (-o) and remove
// its old file.
parsed parse_launcher_args(const std::vector<std::string> &words, launcher_args &args, std::string &why);

// The same for --needed-dlls, whose words besides its options are the
// programs ("--" ends the options); none at all is refused.
parsed parse_walk_args(const std::vector<std::string> &words, walk_args &args, std::string &why);

// The refusal of an unknown option arg (its name before any '=') in the
// words of form, naming the form's options (three at most) that hold all
// its words, else the one it is nearest to when a slip or two of typing
// explains the difference.
std::string unknown_option_why(command_form form, const std::string &arg, const std::string &name);

} // namespace sk_stamp

#endif
