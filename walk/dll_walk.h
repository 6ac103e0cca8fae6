// The DLLs that a program loads, walked as the loader goes: depth first in
// import order, each DLL name once (so a cycle ends), each found by the
// search order of an sk_search_dirs. Pure code: the files are found and
// read through the caller's sk_dll_walk_io, so the launcher's diagnosis
// (under Windows) and sk-launcher's install walk (on any build host) take
// the same steps and the same rules.
#ifndef SK_DLL_WALK_H
#define SK_DLL_WALK_H

#include "loader_rules.h"
#include "pe_read.h"

#include <stddef.h>

enum sk_dll_how {
    sk_dll_walked,     // found and read; its own imports are walked
    sk_dll_system,     // found in a system directory, trusted as it is; or,
                       // in an install's walk, Windows' own (no path)
    sk_dll_api_set,    // a name the loader maps itself
    sk_dll_missing,    // found in none of its directories
    sk_dll_wrong,      // found, but no x86-64 PE32+ image
    sk_dll_unreadable, // found, but it could not be read
};

// Why a found file is no x86-64 PE32+ image, in the order the checks go:
// the texts that tell each one after the file's path (a printf format for
// the machine's number, where it has one), the same for every teller.
enum sk_dll_wrong_kind {
    sk_dll_not_pe,        // no PE image at all
    sk_dll_x86,           // a 32-bit x86 image
    sk_dll_other_machine, // an image for another machine (img.machine)
    sk_dll_pe32,          // an x86-64 image, but PE32, not PE32+
};
#define SK_DLL_NOT_PE_TEXT "is not a Windows image"
#define SK_DLL_X86_TEXT "is a 32-bit x86 image (machine 0x14c), not x86-64 (0x8664)"
#define SK_DLL_OTHER_MACHINE_TEXT "is an image for machine 0x%x, not x86-64 (0x8664)"
#define SK_DLL_PE32_TEXT "is a 32-bit (PE32) image, not PE32+"

struct sk_dll_module {
    char *name; // as imported; for a program, its path
    char *path; // the file found; null when none was
    int parent; // the first module that imports it; -1 for a program
    sk_dll_how how;
    int from, to;            // the directories it was looked for in, [from, to)
    int at;                  // the directory it was found in; -1 for none
    sk_dll_wrong_kind wrong; // for sk_dll_wrong: what the file is instead
    char *why;               // for sk_dll_unreadable: why, as the io's map said, or null
    int damaged;             // 1 when its import directory could not be read to the end
    sk_pe_image img;
};

struct sk_dll_walk;

// What the walk asks of the system, and what it tells as it goes. Any
// member but find and map may be null.
struct sk_dll_walk_io {
    void *ctx;
    // The file of the DLL name in dir, as a new string (the name as the
    // system spells it), or null when dir holds none.
    char *(*find)(void *ctx, const char *dir, const char *name);
    // The file's bytes, which stay valid until the walk is freed, or null
    // when it cannot be read; then it may set *why to a new string that
    // says why, which the walk keeps with the module.
    const unsigned char *(*map)(void *ctx, const char *path, size_t *size, char **why);
    // Module m was just looked up (for a found DLL, before its imports).
    void (*looked_up)(void *ctx, const sk_dll_walk *w, int m);
    // Module m imports fn from module d, which does not export it. Export
    // tables are read only when this is set.
    void (*entry_missing)(void *ctx, const sk_dll_walk *w, int m, int d, const sk_pe_function *fn);
};

enum { sk_dll_max_modules = 256 };

struct sk_dll_walk {
    const sk_search_dirs *dirs;
    const sk_dll_walk_io *io;
    sk_dll_module *mods;
    int nmods;
    int full;       // 1 when a DLL was left out: sk_dll_max_modules were walked
    int out_of_mem; // 1 when memory ran out: the walk is incomplete
    long lookups;
    // Set for an install's walk: the names that are the system's though no
    // directory holds them.
    int (*windows_own)(const char *name, size_t n);
};

// Starts an empty walk over dirs with io; both must outlive it. Returns 0,
// or -1 when memory ran out.
int sk_dll_walk_init(sk_dll_walk *w, const sk_search_dirs *dirs, const sk_dll_walk_io *io);

// Makes w, just started, the walk of an install, on a build host that is
// not the machine the programs run on: over search directories with no
// system directory among them, a DLL that is Windows' own
// (sk_is_windows_dll) and that no directory holds is the system's all the
// same (sk_dll_system, with no path), as every Windows has it. The
// launcher's diagnosis asks its own system's directories instead.
void sk_dll_walk_for_install(sk_dll_walk *w);

// Walks the program at path (any path the io's map takes) and every DLL it
// loads that the walk has not met yet. Returns the program's module, or
// -1 when memory ran out or the table is full. A program that cannot be
// read, or is no x86-64 PE32+ image, is a module of sk_dll_unreadable or
// sk_dll_wrong, and nothing below it is walked.
int sk_dll_walk_program(sk_dll_walk *w, const char *path);

// Walks what every module walked so far loads after the program has
// started, as imports are walked: its delay-load imports and the DLLs that
// its exports are forwarded to (all of them: which ones a caller takes is
// not known here), and what those load in turn. The loader needs none of
// them to start the program; an install needs them all. Called once, after
// the programs.
void sk_dll_walk_later_loads(sk_dll_walk *w);

// Frees the walk's modules and leaves it empty.
void sk_dll_walk_free(sk_dll_walk *w);

#endif
