// The layout of a launcher's record and of the anchor that finds it, shared
// by the launcher (launcher/record.cpp reads it through record_parse.h) and
// by sk-launcher (stamp/ writes it through record_write.h). Plain
// constants: no OS header, no code.
//
// The anchor is a constant object of the template image:
//   24 bytes  SK_ANCHOR_MAGIC, NUL-padded: unique in the image, so that
//             sk-launcher finds the anchor by searching the file for it
//    8 bytes  distance: signed, little-endian; record address minus anchor
//             address in memory (0 in a template)
//    8 bytes  length of the record in bytes (0 in a template)
// sk-launcher puts the record into memory that the image maps, then writes
// the two numbers into the anchor; the launcher never reads its own file.
//
// The record, at any byte alignment:
//    8 bytes  SK_RECORD_MAGIC (the version is its last character)
//    8 bytes  field count, little-endian (at least sk_record_fields; a
//             reader ignores fields after the ones it knows)
//   per field, in the order of enum sk_record_field:
//    8 bytes  length n, little-endian; then n bytes; then one NUL
// so that every field is a NUL-terminated string the launcher points into,
// with no copy. A record is at most sk_record_max_size bytes: sk-launcher
// writes none larger, and a launcher takes a larger length for damage.
#ifndef SK_RECORD_FORMAT_H
#define SK_RECORD_FORMAT_H

#define SK_ANCHOR_MAGIC "SK-RECORD-ANCHOR-1"
#define SK_RECORD_MAGIC "SK-REC-1"

// Every launcher's source_tag: this, then the program's name without ".exe".
#define SK_SOURCE_TAG_PREFIX "./.libs/sk-"

enum {
    sk_anchor_magic_size = 24,
    sk_anchor_distance_at = 24,
    sk_anchor_length_at = 32,
    sk_anchor_size = 40,
    sk_record_magic_size = 8,
    sk_record_max_size = 1 << 20,
};

enum sk_record_field {
    sk_field_target_program,
    sk_field_exe_path_value,
    sk_field_exe_path_var,
    sk_field_lib_path_value,
    sk_field_lib_path_var,
    sk_field_source_tag,
    sk_field_script_text,
    sk_record_fields
};

#endif
