// One argument appended to a Windows command line, quoted so that the
// child's runtime splits it back unchanged; the bench drivers share it.
#ifndef SK_BENCH_APPEND_ARG_WIN32_H
#define SK_BENCH_APPEND_ARG_WIN32_H

#include <stddef.h>
#include <string.h>

// Appends s, after a space unless it is the first, to line (cap bytes, the
// first *pos used) and moves *pos. Returns -1, writing nothing, when the
// line has no room for it; else 0. Counted first, then written.
static inline int bench_append_arg(char *line, size_t cap, size_t *pos, const char *s)
{
    int quote = s[0] == '\0' || strpbrk(s, " \t\n\v\"") != NULL;
    size_t n = quote ? 2 : 0, slashes = 0;
    for (const char *p = s; *p; p++, n++) {
        if (*p == '\\') {
            slashes++;
        } else if (*p == '"') {
            n += slashes + 1;
            slashes = 0;
        } else {
            slashes = 0;
        }
    }
    if (quote)
        n += slashes;
    if (*pos + (*pos ? 1 : 0) + n + 1 > cap)
        return -1;

    char *o = line + *pos;
    if (*pos)
        *o++ = ' ';
    if (quote)
        *o++ = '"';
    slashes = 0;
    for (const char *p = s; *p; p++) {
        if (*p == '\\') {
            slashes++;
        } else if (*p == '"') {
            for (size_t k = 0; k <= slashes; k++)
                *o++ = '\\';
            slashes = 0;
        } else {
            slashes = 0;
        }
        *o++ = *p;
    }
    if (quote) {
        for (size_t k = 0; k < slashes; k++)
            *o++ = '\\';
        *o++ = '"';
    }
    *o = '\0';
    *pos = (size_t)(o - line);
    return 0;
}

#endif
