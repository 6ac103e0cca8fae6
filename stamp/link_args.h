// sk-launcher's arguments before its options are read: the file that a
// link command names (--link), the runtime libraries' directories
// (--lib-dir-of) and the directories recorded relative to the launcher
// (--relative-within). Pure string routines; stamp/link_command.cpp reads
// the file.
//
// The file, --sk-args=FILE: one argument of sk-launcher per line, as it
// would stand on its command line ("\n" ends each line, an empty line is an
// empty argument). sk_add_launcher writes one per launcher and
// configuration: its options, then a --lib-dir-of=FILE line per runtime
// library.
#ifndef SK_STAMP_LINK_ARGS_H
#define SK_STAMP_LINK_ARGS_H

#include <string>
#include <vector>

namespace sk_stamp {

// The lines of an arguments file, each an argument; a last line need not
// end in "\n", and a "\r" before one is dropped.
std::vector<std::string> arg_lines(const std::string &text);

// FILE of the last --sk-args=FILE among a link command's words, or empty:
// the rest of the command is the linker's, never run.
std::string sk_args_file(const std::vector<std::string> &words);

// FILE of the last --sk-each=FILE among a link command's words, or empty:
// the list of a directory's launchers, whose link is --link-each's run.
std::string sk_each_file(const std::vector<std::string> &words);

// The launchers of a list (sk-launcher --link-each LIST): each launcher's
// arguments, one a line, each line '=' and the argument, and an empty line
// after the last one. Without the '=' an empty argument could not be told
// from the end. False, with why, for any other line.
bool list_blocks(const std::string &text, std::vector<std::vector<std::string>> &blocks, std::string &why);

// The directory of a library's file: "." when it names none, the root when
// it lies in the root.
std::string library_dir(const std::string &file);

// dir as the launcher in launcher_dir (absolute) records it: relative to
// launcher_dir when dir is absolute and both lie in tree; else, or when
// tree is empty, dir as it is.
std::string recorded_dir(const std::string &dir, const std::string &tree,
                         const std::string &launcher_dir);

// args with --relative-within TREE applied to every --exe-path-dir and
// --lib-path-dir and dropped, and each --lib-dir-of FILE made the
// --lib-path-dir of its directory (once; an empty FILE names none). The
// launcher's directory is that of -o, taken from cwd when relative; output
// is set to -o's value. Every other argument stays as it is; every option
// but --help, -h and --version takes a value, given after it or after '='.
// False, with why, for --relative-within or --lib-dir-of without a value.
bool resolve_args(const std::vector<std::string> &args, const std::string &cwd,
                  std::vector<std::string> &out, std::string &output, std::string &why);

// sk-launcher's arguments as its options are read (args, their strings in
// held, ending in a null pointer, argv[0] first): argv's own, or after
// --link the lines of the file --sk-args=FILE, resolved by resolve_args.
// After --link the output is removed first. False, with why, when the file
// cannot be read or resolve_args refuses. (stamp/link_command.cpp)
bool command_args(int argc, char **argv, std::vector<std::string> &held, std::vector<char *> &args,
                  std::string &why);

} // namespace sk_stamp

#endif
