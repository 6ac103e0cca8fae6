// What the fuzzed routines need of the platform layer, an object of each
// fuzz target, so that the layer's library on the link line is never
// taken: the checks hold the path routines to the DOS rules, the ones the
// Windows deliverables run by.
#include "platform/platform.h"

#include <stdio.h>

const int sk_dos_paths = 1;

void sk_os_vdiag(const char *fmt, va_list ap)
{
    vfprintf(stderr, fmt, ap);
}

void sk_os_fatal_told(void) {}
