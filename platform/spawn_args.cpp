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

// The words being written into the one allocation, each after the last.
struct word_out {
    char **slot; // the next word's slot
    char *at;    // the next byte
};

static void begin_word(word_out *o)
{
    *o->slot++ = o->at;
}

static void put(word_out *o, char c)
{
    *o->at++ = c;
}

static int is_blank(char c)
{
    return c == ' ' || c == '\t';
}

static int scan_windows(const char *p, word_out *o)
{
    for (;;) {
        while (is_blank(*p))
            p++;
        if (!*p)
            return 0;
        begin_word(o);
        int quoted = 0;
        size_t backslashes = 0; // the run just written
        for (; *p && (quoted || !is_blank(*p)); p++) {
            if (*p == '"') {
                // Of a run of 2k or 2k + 1 before it, k stay; an odd one
                // escapes it.
                o->at -= (backslashes + 1) / 2;
                if (backslashes % 2 || (quoted && p[1] == '"')) {
                    put(o, '"');
                    p += !(backslashes % 2); // a doubled quote's second
                } else {
                    quoted = !quoted;
                }
            } else {
                put(o, *p);
            }
            backslashes = *p == '\\' ? backslashes + 1 : 0;
        }
        put(o, '\0');
    }
}

static int is_shell_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

static int escapable_in_double_quotes(char c)
{
    return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

static int scan_shell(const char *p, word_out *o)
{
    for (;;) {
        // A backslash and a line feed go before the words are found.
        while (is_shell_blank(*p) || (p[0] == '\\' && p[1] == '\n'))
            p += *p == '\\' ? 2 : 1;
        if (!*p)
            return 0;
        begin_word(o);
        while (*p && !is_shell_blank(*p)) {
            if (*p == '\'') {
                for (p++; *p && *p != '\''; p++)
                    put(o, *p);
                if (!*p)
                    return -1;
                p++;
            } else if (*p == '"') {
                for (p++; *p && *p != '"'; p++) {
                    if (p[0] == '\\' && escapable_in_double_quotes(p[1])) {
                        p++;
                        if (*p == '\n')
                            continue;
                    }
                    put(o, *p);
                }
                if (!*p)
                    return -1;
                p++;
            } else if (*p == '\\' && p[1]) {
                if (p[1] != '\n')
                    put(o, p[1]);
                p += 2;
            } else {
                put(o, *p++);
            }
        }
        put(o, '\0');
    }
}

// A scan returns 0, or -1 for an open quote. Neither rule writes more bytes
// than it reads, and every word but the last takes a byte and a blank at
// least (an empty one two quotes), so the allocation is sized from the
// line's length alone and the scan runs once.
static char **split_with(int (*scan)(const char *, word_out *), const char *line, int *unclosed)
{
    size_t len = strlen(line);
    size_t slots = len / 2 + 2;
    char **words = (char **)malloc(slots * sizeof(char *) + len + slots);
    *unclosed = 0;
    if (!words)
        return NULL;
    word_out o = {words, (char *)(words + slots)};
    if (scan(line, &o) != 0) {
        free(words);
        *unclosed = 1;
        return NULL;
    }
    *o.slot = NULL;
    return words;
}

char **sk_split_windows_line(const char *line, int *unclosed)
{
    return split_with(scan_windows, line, unclosed);
}

char **sk_split_shell_words(const char *line, int *unclosed)
{
    return split_with(scan_shell, line, unclosed);
}
