/*
 * Names itself and hex-encodes strings, exported on Windows because the macro precedes the
 * include.
 */
#define LIBPROBE_BUILDING
#include "libprobe.h"

const char *probe_lib_name(void)
{
    return "libprobe";
}

void probe_hex(const char *s, char *out)
{
    static const char digits[] = "0123456789abcdef";
    for (; *s; s++) {
        /* Unsigned, so that byte 0xe9 gives index 14, never a negative one. */
        unsigned char c = (unsigned char)*s;
        *out++ = digits[c >> 4];
        *out++ = digits[c & 15];
    }
    *out = '\0';
}
