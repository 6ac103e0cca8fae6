/*
 * Converts text between UTF-16 units and WTF-8 bytes, in both directions. Each converter runs the
 * same branches whether it counts or writes, so the count made with a null out is exactly the room
 * that the writing pass needs. The two dup functions rest on that: they measure the terminated
 * input, allocate one element more, convert again into the new block and add the terminator. On
 * the way back to UTF-16, one helper decodes a sequence at a time and reports how many bytes it
 * used, at least one, so bad input cannot stall the loop.
 */
#include "wtf8.h"

#include <stdlib.h>

static int is_high(unsigned u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

static int is_low(unsigned u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

size_t sk_wtf8_from_wide(const sk_wchar *w, size_t n, char *out)
{
    size_t len = 0;
    for (size_t i = 0; i < n; i++) {
        unsigned u = (unsigned)w[i];
        unsigned cp = u;
        // A high unit joins the next one only if that exists and is low. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
        if (is_high(u) && i + 1 < n && is_low((unsigned)w[i + 1])) {
            cp = 0x10000 + ((u - 0xD800) << 10) + ((unsigned)w[i + 1] - 0xDC00);
            i++;
        }
        if (cp < 0x80) {
            if (out)
                out[len] = (char)cp;
            len += 1;
        } else if (cp < 0x800) {
            if (out) {
                out[len] = (char)(0xC0 | (cp >> 6));
                out[len + 1] = (char)(0x80 | (cp & 0x3F));
            }
            len += 2;
        } else if (cp < 0x10000) {
            // Lone surrogates land here too: that is the whole of WTF-8.
            if (out) {
                out[len] = (char)(0xE0 | (cp >> 12));
                out[len + 1] = (char)(0x80 | ((cp >> 6) & 0x3F));
                out[len + 2] = (char)(0x80 | (cp & 0x3F));
            }
            len += 3;
        } else {
            if (out) {
                out[len] = (char)(0xF0 | (cp >> 18));
                out[len + 1] = (char)(0x80 | ((cp >> 12) & 0x3F));
                out[len + 2] = (char)(0x80 | ((cp >> 6) & 0x3F));
                out[len + 3] = (char)(0x80 | (cp & 0x3F));
            }
            len += 4;
        }
    }
    return len;
}

static int is_cont(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The code point of the sequence at s (at most n bytes) and its length in
// *used; 0xFFFD with *used 1 for a byte that begins no valid sequence.
// Surrogate code points are valid here, as WTF-8 makes them.
static unsigned decode_one(const unsigned char *s, size_t n, size_t *used)
{
    unsigned char c = s[0];
    *used = 1;
    if (c < 0x80)
        return c;
    // C0 and C1 could only spell code points below 0x80, which have a one-byte form.
    if (c >= 0xC2 && c <= 0xDF && n >= 2 && is_cont(s[1])) {
        *used = 2;
        return ((unsigned)(c & 0x1F) << 6) | (s[1] & 0x3F);
    }
    if (c >= 0xE0 && c <= 0xEF && n >= 3 && is_cont(s[1]) && is_cont(s[2])) {
        unsigned cp = ((unsigned)(c & 0x0F) << 12) | ((unsigned)(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        // E0 80 80 passes the byte tests but gives 0, an overlong form: it falls through, and its
        // three bytes become three 0xFFFD.
        if (cp >= 0x800) {
            *used = 3;
            return cp;
        }
    }
    if (c >= 0xF0 && c <= 0xF4 && n >= 4 && is_cont(s[1]) && is_cont(s[2]) && is_cont(s[3])) {
        unsigned cp = ((unsigned)(c & 0x07) << 18) | ((unsigned)(s[1] & 0x3F) << 12) |
                      ((unsigned)(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        // F4 90 80 80 gives 0x110000, which no surrogate pair can express.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            *used = 4;
            return cp;
        }
    }
    return 0xFFFD;
}

size_t sk_wide_from_wtf8(const char *s, size_t n, sk_wchar *out)
{
    const unsigned char *p = (const unsigned char *)s;
    size_t len = 0;
    size_t i = 0;
    while (i < n) {
        size_t used;
        unsigned cp = decode_one(p + i, n - i, &used);
        i += used;
        if (cp >= 0x10000) {
            if (out) {
                // For 0x1F600 the difference is 0xF600: its upper bits, 0x3D, make D83D and its
                // lower ten, 0x200, make DE00.
                out[len] = (sk_wchar)(0xD800 + ((cp - 0x10000) >> 10));
                out[len + 1] = (sk_wchar)(0xDC00 + ((cp - 0x10000) & 0x3FF));
            }
            len += 2;
        } else {
            if (out)
                out[len] = (sk_wchar)cp;
            len += 1;
        }
    }
    return len;
}

char *sk_wtf8_dup(const sk_wchar *w)
{
    size_t n = 0;
    while (w[n])
        n++;
    size_t len = sk_wtf8_from_wide(w, n, NULL);
    char *out = (char *)malloc(len + 1);
    if (!out)
        return NULL;
    sk_wtf8_from_wide(w, n, out);
    out[len] = '\0';
    return out;
}

sk_wchar *sk_wide_dup(const char *s)
{
    size_t n = 0;
    while (s[n])
        n++;
    size_t len = sk_wide_from_wtf8(s, n, NULL);
    // len counts units, not bytes, hence the factor.
    sk_wchar *out = (sk_wchar *)malloc((len + 1) * sizeof *out);
    if (!out)
        return NULL;
    sk_wide_from_wtf8(s, n, out);
    out[len] = 0;
    return out;
}
