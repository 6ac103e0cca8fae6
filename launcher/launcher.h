// The launcher's own routines beside main.
#ifndef SK_LAUNCHER_H
#define SK_LAUNCHER_H

#include <stdio.h>

// The launcher's own main, called by its entry point (entry_<os>.cpp) with
// the arguments in the core's form (argv[argc] is null).
int sk_main(int argc, char **argv);

// Writes every byte of the launcher's script text to out and flushes it.
// Returns 0, or -1 when a write or the flush failed (errno tells why).
int write_script_text(FILE *out);

#endif
