// The forms sk-launcher's arguments come in besides its command line: the
// file that a link command names (--link) and the blocks of a --link-each
// list. Pure string routines, but for link_words
// (stamp/link_command.cpp), which reads the file.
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

// The words of a launcher after --link: the lines of the file
// --sk-args=FILE among the link command's words. False, with why, when it
// names no file or the file cannot be read.
bool link_words(const std::vector<std::string> &command, std::vector<std::string> &words, std::string &why);

} // namespace sk_stamp

#endif
