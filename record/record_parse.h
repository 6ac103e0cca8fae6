// The reading of a launcher's record (record/record_format.h), apart from
// finding it: pure code over bytes, which the launcher runs on its own
// record and the fuzz tree on any input. Inline, so that the fuzz target
// compiles exactly the launcher's code, and the launcher calls no libc.
#ifndef SK_RECORD_PARSE_H
#define SK_RECORD_PARSE_H

#include "record_format.h"

#include "support/support.h"

// Reads the record of length bytes at p, and no byte outside them. Returns
// 1 when it is whole: its magic, at least sk_record_fields fields, each of
// them inside the record and followed by its NUL, and length at most
// sk_record_max_size; field[i] then points at the bytes of field i, inside
// the record. Returns 0 for any other record, with field in no particular
// state.
inline int sk_parse_record(const unsigned char *p, unsigned long long length,
                           const char *field[sk_record_fields])
{
    if (length < sk_record_magic_size + 8 || length > sk_record_max_size)
        return 0;
    for (int i = 0; i < sk_record_magic_size; i++)
        if (p[i] != (unsigned char)SK_RECORD_MAGIC[i])
            return 0;
    unsigned long long count = sk_load_le(p + sk_record_magic_size, 8);
    if (count < sk_record_fields)
        return 0;
    p += sk_record_magic_size + 8;
    unsigned long long left = length - (sk_record_magic_size + 8);
    // Every field takes at least its length and its NUL: the count can never
    // take the walk beyond the record.
    for (unsigned long long i = 0; i < count; i++) {
        if (left < 9)
            return 0;
        unsigned long long n = sk_load_le(p, 8);
        if (n > left - 9 || p[8 + n] != '\0')
            return 0;
        if (i < sk_record_fields)
            field[i] = (const char *)p + 8;
        p += 9 + n;
        left -= 9 + n;
    }
    return 1;
}

#endif
