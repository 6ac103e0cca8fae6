// The fuzz tree links no platform layer, only the routines it fuzzes; what
// they need of one is here. The checks hold the path routines to the DOS
// rules, the ones the Windows deliverables run by.
#include "platform/platform.h"

#include <stdio.h>

const int sk_dos_paths = 1;

void sk_os_vdiag(const char *fmt, va_list ap)
{
    vfprintf(stderr, fmt, ap);
}

void sk_os_fatal_told(void) {}
