// The writing of a launcher's record and of its anchor's numbers
// (record_format.h), beside their reading (record_parse.h): pure code over
// bytes, which sk-launcher runs.
#ifndef SK_RECORD_WRITE_H
#define SK_RECORD_WRITE_H

#include "record_format.h"

#include "support/support.h"

#include <string.h>

// The bytes that a record of count fields, of the lengths len, takes.
inline unsigned long long sk_record_size(const unsigned long long *len, unsigned long long count)
{
    unsigned long long n = sk_record_magic_size + 8;
    for (unsigned long long i = 0; i < count; i++)
        n += 8 + len[i] + 1;
    return n;
}

// Writes the record of the count fields field, of the lengths len, into
// out, which holds sk_record_size bytes.
inline void sk_write_record(unsigned char *out, const char *const *field,
                            const unsigned long long *len, unsigned long long count)
{
    memcpy(out, SK_RECORD_MAGIC, sk_record_magic_size);
    sk_store_le(out + sk_record_magic_size, 8, count);
    out += sk_record_magic_size + 8;
    for (unsigned long long i = 0; i < count; i++) {
        sk_store_le(out, 8, len[i]);
        memcpy(out + 8, field[i], len[i]);
        out[8 + len[i]] = '\0';
        out += 8 + len[i] + 1;
    }
}

// 1 when the anchor at anchor still holds a template's numbers, both 0.
inline int sk_anchor_is_blank(const unsigned char *anchor)
{
    return sk_load_le(anchor + sk_anchor_distance_at, 8) == 0 &&
           sk_load_le(anchor + sk_anchor_length_at, 8) == 0;
}

// Writes the record's distance from the anchor and its length into the
// anchor.
inline void sk_write_anchor(unsigned char *anchor, long long distance, unsigned long long length)
{
    sk_store_le(anchor + sk_anchor_distance_at, 8, (unsigned long long)distance);
    sk_store_le(anchor + sk_anchor_length_at, 8, length);
}

#endif
