#include "spawn_args.h"

#include <stdlib.h>
#include <string.h>

// Bytes that the command-line splitting treats specially: the double quote,
// the backslash (before a double quote), and the separators.
static int needs_quotes(unsigned char c)
{
    return c == ' ' || (c >= 0x01 && c <= 0x1f);
}

static int is_special(unsigned char c)
{
    return c == '"' || c == '\\' || needs_quotes(c);
}

// Writes the quoted form of s to out, or only counts it when out is null.
// Returns its length without the NUL. One routine for both passes keeps the
// count and the fill from ever disagreeing.
static size_t quote_one(const char *s, int quoted, char *out)
{
    size_t len = 0;
    size_t backslashes = 0;
    if (quoted) {
        if (out)
            out[len] = '"';
        len++;
    }
    for (const char *p = s; *p; p++) {
        if (*p == '"') {
            for (size_t i = 0; i <= backslashes; i++) {
                if (out)
                    out[len] = '\\';
                len++;
            }
            backslashes = 0;
        } else if (*p == '\\') {
            backslashes++;
        } else {
            backslashes = 0;
        }
        if (out)
            out[len] = *p;
        len++;
    }
    if (quoted) {
        // The run before the closing quote has to be doubled.
        for (size_t i = 0; i < backslashes; i++) {
            if (out)
                out[len] = '\\';
            len++;
        }
        if (out)
            out[len] = '"';
        len++;
    }
    return len;
}

// Frees the copies among the first n slots of quoted, and quoted itself.
static void free_quoted(char **quoted, char *const *argv, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (quoted[i] != argv[i])
            free(quoted[i]);
    free(quoted);
}

char **quote_spawn_args(char *const *argv)
{
    size_t n = 0;
    while (argv[n])
        n++;
    char **out = (char **)malloc((n + 1) * sizeof(char *));
    if (!out)
        return NULL;
    for (size_t i = 0; i < n; i++) {
        char *s = argv[i];
        int special = !s[0]; // an empty string needs its quotes to exist
        int quoted = !s[0];
        for (const char *p = s; *p; p++) {
            special |= is_special((unsigned char)*p);
            quoted |= needs_quotes((unsigned char)*p);
        }
        if (!special) {
            out[i] = s;
            continue;
        }
        size_t len = quote_one(s, quoted, NULL);
        out[i] = (char *)malloc(len + 1);
        if (!out[i]) {
            free_quoted(out, argv, i);
            return NULL;
        }
        quote_one(s, quoted, out[i]);
        out[i][len] = '\0';
    }
    out[n] = NULL;
    return out;
}

char *sk_command_line(char *const *argv)
{
    char **quoted = quote_spawn_args(argv);
    if (!quoted)
        return NULL;
    // Each slot, a space between two, the NUL: counted exactly.
    size_t n = 0;
    size_t len = 1;
    for (; quoted[n]; n++)
        len += strlen(quoted[n]) + (n ? 1 : 0);
    char *line = (char *)malloc(len);
    if (line) {
        size_t at = 0;
        for (size_t i = 0; i < n; i++) {
            size_t k = strlen(quoted[i]);
            if (at)
                line[at++] = ' ';
            memcpy(line + at, quoted[i], k);
            at += k;
        }
        line[at] = '\0';
    }
    free_quoted(quoted, argv, n);
    return line;
}
