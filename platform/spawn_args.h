// The Windows command line of a started program. Windows hands a program
// one line, which its runtime splits into argv again (backslashes are
// literal except in a run that ends at a double quote; spaces and tabs
// outside a quoted stretch separate arguments), so the spawning side has to
// quote each string for that splitting.
//
// Pure logic, built on every host so it can be tested and fuzzed anywhere;
// only the Windows start uses it.
#ifndef SK_SPAWN_ARGS_H
#define SK_SPAWN_ARGS_H

#include <stddef.h>

// A new null-terminated vector with one slot per string of argv: each slot
// is either the string itself (nothing in it needs quoting) or a new quoted
// copy that the splitting gives back unchanged, never with a doubled quote
// inside a quoted stretch, which runtimes of different ages read
// differently. Free the vector, and each slot that is not argv's own, with
// free. Null when memory ran out.
char **quote_spawn_args(char *const *argv);

// The command line that starts a program with argv (argv[0] its own name):
// the strings of quote_spawn_args(argv) joined with single spaces, as the
// runtime's own spawn joins them, in a new string; null when memory ran
// out.
char *sk_command_line(char *const *argv);

// The other way: the words of a command line that a user wrote, in a new
// null-terminated vector held with its strings in one allocation (free the
// vector alone). Blanks before the first word are skipped; a line of blanks
// has no words. Null when memory ran out (*unclosed 0), or when a quote is
// left open (*unclosed 1).
//
// As msvcrt splits a program's command line into argv, the first word
// included (wine's msvcrt reads argv[0] by the arguments' rules too; for a
// program's path, which holds no double quote, Windows' simpler rule for
// the name gives the same): spaces and tabs outside a quoted stretch
// separate words; 2k backslashes before a double quote give k and open or
// close a stretch, 2k + 1 give k and a literal quote; a doubled quote
// inside a stretch is a literal one; an unclosed stretch runs to the end;
// other backslashes are literal.
char **sk_split_windows_line(const char *line, int *unclosed);
// As a POSIX shell splits a simple command into words, with nothing
// expanded: space, tab and line feed separate; single quotes keep
// everything; double quotes keep everything but a backslash before $, `, ",
// \ or a line feed; a backslash outside quotes keeps the next byte; a
// backslash and a line feed are removed. A final lone backslash stays.
char **sk_split_shell_words(const char *line, int *unclosed);

#endif
