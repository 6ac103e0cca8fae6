#include "record.h"

#include "launch_config.h"

#include "record/record_format.h"
#include "record/record_parse.h"
#include "support/support.h"

#include <stdint.h>

struct sk_anchor {
    char magic[sk_anchor_magic_size];
    long long distance;
    unsigned long long length;
};
static_assert(sizeof(sk_anchor) == sk_anchor_size, "the anchor's layout is fixed");

// volatile: sk-launcher changes the two numbers in the file after the
// compiler has seen them as 0, so they must be read from memory.
static const volatile sk_anchor sk_record_anchor = {SK_ANCHOR_MAGIC, 0, 0};

// Kept in every image as plain text for the tools that look for it; the
// launcher never reads it, so the link keeps it by name (SkLauncher.cmake).
extern "C" const char sk_exe_marker[];
const char sk_exe_marker[] = "%%%MAGIC EXE variable%%%";

// The tag of the diagnostics that come before the record gives the real one.
static const char early_tag[] = SK_SOURCE_TAG_PREFIX "template";

launch_config sk_config = {"", "", "", "", "", "", ""};

void sk_load_record(void)
{
    sk_set_diag_tag(early_tag);
    const volatile sk_anchor *anchor = &sk_record_anchor;
    long long distance = anchor->distance;
    unsigned long long length = anchor->length;
    if (length == 0)
        fatal_exit(__LINE__, "this launcher holds no program's data");
    // sk-launcher puts the record above everything the template maps, the
    // anchor included: outside the anchor object, as the compiler sees it,
    // so the address is made as a number.
    const char *field[sk_record_fields];
    if (distance < sk_anchor_size ||
        !sk_parse_record((const unsigned char *)((uintptr_t)anchor + (uintptr_t)distance), length, field))
        fatal_exit(__LINE__, "the program's data of this launcher is damaged");

    sk_config.target_program = field[sk_field_target_program];
    sk_config.exe_path_value = field[sk_field_exe_path_value];
    sk_config.exe_path_var = field[sk_field_exe_path_var];
    sk_config.lib_path_value = field[sk_field_lib_path_value];
    sk_config.lib_path_var = field[sk_field_lib_path_var];
    sk_config.source_tag = field[sk_field_source_tag];
    sk_config.script_text = field[sk_field_script_text];
}
