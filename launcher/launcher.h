// The launcher's own routines beside main.
#ifndef SK_LAUNCHER_H
#define SK_LAUNCHER_H

#include <stdio.h>

// Writes every byte of the launcher's script text to out and flushes it.
// Returns 0, or -1 when a write or the flush failed (errno tells why).
int write_script_text(FILE *out);

#endif
