#include "record.h"

#include "launch_config.h"
#include "record_format.h"

#include "../support/support.h"

#include <string.h>

struct sk_anchor {
    char magic[sk_anchor_magic_size];
    long long distance;
    unsigned long long length;
};
static_assert(sizeof(sk_anchor) == sk_anchor_size, "the anchor's layout is fixed");

// volatile: sk-launcher changes the two numbers in the file after the
// compiler has seen them as 0, so they must be read from memory.
static const volatile sk_anchor sk_record_anchor = {SK_ANCHOR_MAGIC, 0, 0};

// Kept in every image as plain text for the tools that look for it.
static const char sk_exe_marker[] = "%%%MAGIC EXE variable%%%";

// The tag of the diagnostics that come before the record gives the real one.
static const char early_tag[] = "./.libs/sk-template";

launch_config sk_config;

static unsigned long long read_u64(const unsigned char *p)
{
    unsigned long long v = 0;
    for (int i = 7; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

void sk_load_record(void)
{
    const volatile sk_anchor *anchor = &sk_record_anchor;
    long long distance = anchor->distance;
    unsigned long long length = anchor->length;
    if (length == 0)
        fatal_exit(early_tag, __LINE__, "this launcher holds no program's data");

    const unsigned char *p = (const unsigned char *)anchor + distance;
    unsigned long long left = length;
    if (left < sk_record_magic_size + 8 || memcmp(p, SK_RECORD_MAGIC, sk_record_magic_size) != 0)
        fatal_exit(early_tag, __LINE__, "the program's data of this launcher is damaged");
    unsigned long long count = read_u64(p + sk_record_magic_size);
    p += sk_record_magic_size + 8;
    left -= sk_record_magic_size + 8;
    if (count < sk_record_fields)
        fatal_exit(early_tag, __LINE__, "the program's data of this launcher is damaged");

    const char *field[sk_record_fields];
    for (unsigned long long i = 0; i < count; i++) {
        unsigned long long n = left < 8 ? 0 : read_u64(p);
        if (left < 8 || n > left - 9 || p[8 + n] != '\0')
            fatal_exit(early_tag, __LINE__, "the program's data of this launcher is damaged");
        if (i < sk_record_fields)
            field[i] = (const char *)p + 8;
        p += 9 + n;
        left -= 9 + n;
    }

    sk_config.target_program = field[sk_field_target_program];
    sk_config.exe_path_value = field[sk_field_exe_path_value];
    sk_config.exe_path_var = field[sk_field_exe_path_var];
    sk_config.lib_path_value = field[sk_field_lib_path_value];
    sk_config.lib_path_var = field[sk_field_lib_path_var];
    sk_config.exe_marker = sk_exe_marker;
    sk_config.source_tag = field[sk_field_source_tag];
    sk_config.script_text = field[sk_field_script_text];
}
