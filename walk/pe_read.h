// The parts of a PE image that the loader reads before a program runs: its
// machine, its import directory and its export directory. Pure code over the
// file's bytes, built on every host: every offset and count is checked
// against the bytes before it is used, and every walk has a bound, so a
// damaged or hostile file gives answers, never a read outside it.
//
// Strings come back as (pointer, length) into the bytes, no copies: a name
// may end where a section's data ends, with the zeros of memory after it.
#ifndef SK_PE_READ_H
#define SK_PE_READ_H

#include <stddef.h>
#include <stdint.h>

enum {
    sk_pe_machine_i386 = 0x14c,
    sk_pe_machine_amd64 = 0x8664,
    // Walks stop here, far beyond any real image.
    sk_pe_max_imports = 4096,
    sk_pe_max_functions = 65536,
    sk_pe_max_name = 1024,
};

struct sk_pe_image {
    const unsigned char *data;
    size_t size;
    unsigned machine;  // the COFF header's Machine
    unsigned magic;    // 0x10b PE32, 0x20b PE32+
    uint32_t sections; // offset of the section table
    unsigned nsections;
    uint32_t import_rva, import_size;
    uint32_t export_rva, export_size;
};

// Reads the headers of the n bytes at data. Returns 1 for a PE image (then
// machine and magic are set; the directories are set for PE32+ only, else
// 0), 0 for anything else.
int sk_pe_open(const unsigned char *data, size_t n, sk_pe_image *img);

// The name of an imported DLL and where its lookup table lies.
struct sk_pe_import {
    const char *name;
    size_t name_len;
    uint32_t lookup_rva; // OriginalFirstThunk, or FirstThunk without one
};

// The index-th entry of the import directory (PE32+). Returns 1 and fills
// out; 0 past the last one; -1 when the entry or its name cannot be read,
// which ends the directory as well.
int sk_pe_import_at(const sk_pe_image *img, unsigned index, sk_pe_import *out);

// A function imported by name or by ordinal.
struct sk_pe_function {
    const char *name; // null when imported by ordinal
    size_t name_len;
    unsigned ordinal;
};

// The index-th function of the lookup table at lookup_rva. Returns 1 and
// fills out; 0 past the last one; -1 when the entry cannot be read.
int sk_pe_function_at(const sk_pe_image *img, uint32_t lookup_rva, unsigned index,
                      sk_pe_function *out);

// 1 when the image's export directory holds the function (by name when
// fn->name is set, else by ordinal); 0 when it does not, or has none.
// A forwarder counts as exported: its target is another DLL's matter.
int sk_pe_exports(const sk_pe_image *img, const sk_pe_function *fn);

// The index-th entry of the delay-load import directory (PE32+), as
// sk_pe_import_at gives the import directory's: 1, 0 past the last one, -1
// when it cannot be read. These DLLs are loaded at their first call, not
// before the program runs; an install needs them all the same.
int sk_pe_delay_import_at(const sk_pe_image *img, unsigned index, sk_pe_import *out);

// The next forwarded export from entry *index of the export address table
// on: 1 with its text ("MODULE.FUNCTION" or "MODULE.#ORDINAL") in *text and
// *len, *index past it; 0 when no entry from there on is a forwarder, or the
// table cannot be read.
int sk_pe_forwarder_at(const sk_pe_image *img, unsigned *index, const char **text, size_t *len);

#endif
