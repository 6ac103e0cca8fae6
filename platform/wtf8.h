// Lossless conversion between UTF-16 and the core's 8-bit form on Windows:
// WTF-8, that is UTF-8 in which an unpaired surrogate gets the three-byte
// form that UTF-8 would give its code point. Every sequence of 16-bit units,
// well-formed or not, comes back unit for unit.
//
// Pure logic, built on every host so it can be tested and fuzzed anywhere.
#ifndef SK_WTF8_H
#define SK_WTF8_H

#include <stddef.h>

#ifdef _WIN32
typedef wchar_t sk_wchar; // 16 bits there, the type of every wide API
#else
typedef char16_t sk_wchar;
#endif

// Converts n units of w into out and returns the number of bytes written;
// with out null, only counts them. No NUL is added.
size_t sk_wtf8_from_wide(const sk_wchar *w, size_t n, char *out);

// Converts n bytes of s into out and returns the number of units written;
// with out null, only counts them. No NUL is added. A byte that begins no
// valid sequence becomes U+FFFD; text that came from sk_wtf8_from_wide
// never holds one.
size_t sk_wide_from_wtf8(const char *s, size_t n, sk_wchar *out);

// NUL-terminated conversions into new blocks from malloc; null when memory
// ran out.
char *sk_wtf8_dup(const sk_wchar *w);
sk_wchar *sk_wide_dup(const char *s);

#endif
