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

#endif
