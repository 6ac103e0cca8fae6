#include "launcher.h"

#include "support/support.h"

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

char **quote_spawn_args(char *const *argv)
{
    size_t n = 0;
    while (argv[n])
        n++;
    char **out = (char **)must_alloc((n + 1) * sizeof(char *));
    for (size_t i = 0; i < n; i++) {
        char *s = argv[i];
        if (!s[0]) {
            out[i] = must_strdup("\"\"");
            continue;
        }
        int special = 0;
        int quoted = 0;
        for (const char *p = s; *p; p++) {
            special |= is_special((unsigned char)*p);
            quoted |= needs_quotes((unsigned char)*p);
        }
        if (!special) {
            out[i] = s;
            continue;
        }
        size_t len = quote_one(s, quoted, NULL);
        out[i] = (char *)must_alloc(len + 1);
        quote_one(s, quoted, out[i]);
        out[i][len] = '\0';
    }
    out[n] = NULL;
    return out;
}
