// Diagnostics, allocation and the string routines that are no inline
// ones (support.h).
#include "support.h"

#include "platform/platform.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

const char *program_name = "stagekit-wrapper";
int debug_enabled = 0;
// The launcher's source_tag once it has read its record; empty before.
static const char *diag_tag = "";

// The platform writes the text, so that a console shows what a pipe carries.
static void diag(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void diag(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    sk_os_vdiag(fmt, ap);
    va_end(ap);
}

void debug_note(int line, const char *fmt, ...)
{
    if (!debug_enabled)
        return;
    // Prefix and message are separate writes and no newline is added, so fmt must bring its own.
    diag("%s:%s:%d: ", program_name, diag_tag, line);
    va_list ap;
    va_start(ap, fmt);
    sk_os_vdiag(fmt, ap);
    va_end(ap);
}

[[noreturn]] static void fatal_end(int status, int line, const char *fmt, va_list ap)
{
    diag("%s:%s:%d: %s: ", program_name, diag_tag, line, "FATAL");
    sk_os_vdiag(fmt, ap);
    diag(".\n");
    sk_os_fatal_told();
    exit(status);
}

void fatal_exit(int line, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fatal_end(1, line, fmt, ap);
}

void fatal_status(int status, int line, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fatal_end(status, line, fmt, ap);
}

void sk_memory_exhausted(void)
{
    fatal_exit(__LINE__, "memory exhausted");
}

const char *display_str(const char *s)
{
    return s ? s : "(null)";
}

const char *display_path(const char *s)
{
    if (!s)
        return "(null)";
    return s[0] ? s : "(empty)";
}

void *must_alloc(size_t size)
{
    void *p = malloc(size);
    // Callers need no null check, since failure ends the process.
    if (!p)
        fatal_exit(__LINE__, "memory exhausted");
    return p;
}

char *must_strdup(const char *s)
{
    // A null result therefore means null input, not a failed allocation.
    if (!s)
        return NULL;
    size_t n = strlen(s) + 1;
    char *copy = (char *)must_alloc(n);
    memcpy(copy, s, n);
    return copy;
}

char *sk_concat(const char *base, const char *added, sk_concat_side side)
{
    // With no base, side does not matter and the result is a copy of added, null if added is null.
    // Past this point added must not be null.
    if (!base || !base[0])
        return must_strdup(added);
    size_t nb = strlen(base);
    size_t na = strlen(added);
    // For "tool" and ".exe" this is 4 + 4 + 1 = 9 bytes, with the terminator at out[8].
    char *out = (char *)must_alloc(nb + na + 1);
    if (side == sk_added_after) {
        memcpy(out, base, nb);
        memcpy(out + nb, added, na);
    } else {
        memcpy(out, added, na);
        memcpy(out + na, base, nb);
    }
    out[nb + na] = '\0';
    return out;
}

void sk_set_diag_tag(const char *tag)
{
    // Only the pointer is kept, so the string must stay valid and unchanged for as long as
    // diagnostics may be written.
    diag_tag = tag;
}

const char *sk_diag_tag(void)
{
    return diag_tag;
}

void sk_diag_vnote(int line, const char *fmt, va_list ap)
{
    // Unlike debug_note, this does not test debug_enabled; the caller decides, and also ends ap.
    diag("%s:%s:%d: ", program_name, diag_tag, line);
    sk_os_vdiag(fmt, ap);
}

void sk_diag_vmore(const char *fmt, va_list ap)
{
    sk_os_vdiag(fmt, ap);
}
