// The checks that the fuzz targets run on each input, shared with the
// replay of the committed corpus in the ordinary test trees. Each answers
// the empty string when every check holds, else what went wrong.
#ifndef SK_FUZZ_CHECKS_H
#define SK_FUZZ_CHECKS_H

#include <stddef.h>
#include <stdint.h>
#include <string>

// The input is an argument vector: its strings separated by NUL bytes (no
// input, no strings). The quoted vector, joined with single spaces as
// _spawnv joins it, must split back into exactly those strings; a string
// with no byte that the splitting treats specially comes back as the same
// pointer, every other one as a new block of exactly its length.
std::string check_quote_input(const uint8_t *data, size_t size);

// The input, up to its first NUL, is a tool's command line. Split by the
// Windows rules, its words quoted and joined again must split back into
// the same words; split as a shell splits it (when no quote is left open),
// its words each put in single quotes and joined must too.
std::string check_split_input(const uint8_t *data, size_t size);

// Byte 0 chooses variants, byte 1 the side of sk_concat (non-zero: added
// after), the rest holds two strings a and b separated by a NUL. path_base
// and sk_concat must give their stated results on them, under the path rules
// of the platform built for.
std::string check_paths_input(const uint8_t *data, size_t size);

// The input is a sequence of UTF-16 units, two bytes each, low byte first
// (an odd last byte is left out). Converted to WTF-8 and back it must come
// back unit for unit, the bytes must decode in sequences that are all
// valid (no U+FFFD that the input did not hold), and the input's bytes
// read as WTF-8 must give units that round-trip in turn.
std::string check_wtf8_input(const uint8_t *data, size_t size);

// The input as a launcher's record: the launcher's reader
// (record/record_parse.h) must take exactly the whole ones, reading no
// byte outside it, and point at each field's bytes; the fields written
// again by sk-launcher's writer give its bytes. Split at its line feeds
// into fields, the input must come back from a record that the writer
// makes of them.
std::string check_record_input(const uint8_t *data, size_t size);

// Two bytes choose a record's size, the rest is a template image. When
// sk-launcher stamps it, the result is read again from its own headers: one
// anchor leading to the record in memory, the template's bytes unchanged
// but for the fields the stamp owns, sections or segments inside the file
// and below the record, a PE's SizeOfImage, SizeOfInitializedData and
// checksum, an ELF's .bss as zeros within the limit, and stamping it again
// refused. When it refuses, the image is unchanged and the reason given.
std::string check_image_input(const uint8_t *data, size_t size);

// The input as a PE file: sk_pe_open, the import directory and its lookup
// tables walked to their ends and each function looked up in the image's
// own exports, the delay-load directory and the forwarders read too,
// reading nothing outside the input, each name inside it and within the
// reader's bounds.
std::string check_pe_input(const uint8_t *data, size_t size);

// The input as a DLL name (at most sk_pe_max_name bytes):
// sk_is_plain_dll_name must agree with a model of its own, a name of
// Windows' own list must be a plain one, and sk_escape_field must leave no
// control byte, read back to the name, and keep a line of the list one
// line of three fields.
std::string check_names_input(const uint8_t *data, size_t size);

#endif
