// Diagnostics, display substitutes, allocation, and the string routines
// that the rest of the launcher stands on (the path rules: path.h).
#ifndef SK_SUPPORT_H
#define SK_SUPPORT_H

#include <stdarg.h>
#include <stddef.h>

// The launcher's name as every diagnostic shows it; main replaces the
// initial constant with the last component of argv[0].
extern const char *program_name;
// The product, as the launcher's banner and sk-launcher's version line
// name it.
#define SK_PRODUCT "(Velk stagekit)"
// Set by "--sk-debug"; debug_note writes only while it is non-zero.
extern int debug_enabled;

// The tag that every diagnostic carries after program_name (empty until
// set): the launcher sets its source_tag once it has read its record.
void sk_set_diag_tag(const char *tag);
const char *sk_diag_tag(void);

// Writes "program_name:tag:line: " and the formatted message to standard
// error, only while debug_enabled is set. The format brings its own line end.
void debug_note(int line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The sink of what the launcher always tells, debug_enabled or not:
// sk_diag_vnote writes "program_name:tag:line: " and the message,
// sk_diag_vmore a message alone, which goes on with the line left open.
void sk_diag_vnote(int line, const char *fmt, va_list ap);
void sk_diag_vmore(const char *fmt, va_list ap);

// Writes "program_name:tag:line: FATAL: ", the message and ".\n" to standard
// error and ends the process with status 1.
[[noreturn]] void fatal_exit(int line, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));

// The same line, ending the process with status instead of 1.
[[noreturn]] void fatal_status(int status, int line, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Out of memory is handled one way: the layers below support answer it
// with null (or -1) and errno ENOMEM and never end the process; support and
// everything above it end the run here, with the fatal line "memory
// exhausted" and status 1, so that no caller ever receives null for it.
[[noreturn]] void sk_memory_exhausted(void);

// c with A to Z made a to z, and every other byte as it is: the one case
// folding of the launcher and of sk-launcher, the Windows file system's for
// ASCII names.
inline int sk_ascii_lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// c with a to z made A to Z, and every other byte as it is.
inline int sk_ascii_upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

// 1 when the first n bytes of a and b are equal but for ASCII case.
inline int sk_same_ascii_n(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (sk_ascii_lower((unsigned char)a[i]) != sk_ascii_lower((unsigned char)b[i]))
            return 0;
    return 1;
}

// 1 for A to Z and a to z: what isalpha answers in the C locale, which the
// launcher never leaves. Inline, so the process never reads the locale's
// tables (a page of libc touched for nothing else).
inline int sk_is_letter(unsigned char c)
{
    return (unsigned)(sk_ascii_lower(c) - 'a') < 26u;
}

// String tests the launcher makes, inline for the same reason: each of
// libc's routines lies on a page of its own, and the kernel maps 64 KiB
// around every page touched.
inline int sk_streq(const char *a, const char *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

// 1 when s begins with prefix.
inline int sk_starts_with(const char *s, const char *prefix)
{
    while (*prefix)
        if (*s++ != *prefix++)
            return 0;
    return 1;
}

// The first c in s, or null; c is never NUL.
inline const char *sk_find_char(const char *s, char c)
{
    for (; *s; s++)
        if (*s == c)
            return s;
    return 0;
}

// The unsigned number in the bytes bytes at p, least significant first:
// the one byte order of the record and of the PE and ELF headers.
inline unsigned long long sk_load_le(const unsigned char *p, int bytes)
{
    unsigned long long v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

// Stores the low bytes bytes of v at p, least significant first.
inline void sk_store_le(unsigned char *p, int bytes, unsigned long long v)
{
    for (int i = 0; i < bytes; i++, v >>= 8)
        p[i] = (unsigned char)(v & 0xff);
}

// s, or "(null)" for null.
const char *display_str(const char *s);
// s, "(null)" for null, "(empty)" for an empty string.
const char *display_path(const char *s);

// A new block of size bytes, not cleared; ends the process when there is none.
void *must_alloc(size_t size);
// A new copy of s, or null for null.
char *must_strdup(const char *s);

// Where sk_concat puts added: after base, or before it.
enum sk_concat_side { sk_added_before, sk_added_after };

// A new string: base and added, added on the side given; a copy of added
// alone when base is null or empty.
char *sk_concat(const char *base, const char *added, sk_concat_side side);

#endif
