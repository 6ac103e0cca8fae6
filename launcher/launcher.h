// The launcher's own routines beside main.
#ifndef SK_LAUNCHER_H
#define SK_LAUNCHER_H

#include <stdio.h>

// A new null-terminated vector with one slot per string of argv: each slot
// is either the string itself (nothing in it needs quoting) or a new quoted
// copy that the Windows command-line splitting gives back unchanged.
// Neither the vector nor its new strings are meant to be freed.
char **quote_spawn_args(char *const *argv);

// Writes every byte of the launcher's script text to out and flushes it.
// Returns 0, or -1 when a write or the flush failed (errno tells why).
int write_script_text(FILE *out);

#endif
