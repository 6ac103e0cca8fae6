// sk-launcher --needed-dlls [--into DIR] [--search-dir DIR]...
//     [--system-dir DIR]... PROGRAM...
// Walks the programs' import tables and their DLLs', with their delay-load
// imports and the DLLs their exports are forwarded to, for programs to be
// installed in DIR: each DLL is looked for along the search directories,
// then in DIR, and a line is written for each DLL met,
// "KIND<TAB>NAME<TAB>FILE", its fields escaped (sk_escape_field), KIND one
// of
//   found     found along the search directories: an install must carry it
//   present   found in DIR only, where it is already
//   system    a known DLL, or one that every supported Windows has in its
//             system directory and no search directory has; FILE is where a
//             --system-dir holds it, else empty
//   api-set   a name the loader maps itself (FILE empty)
// A DLL name that is no file name, a DLL found nowhere, an image of the
// wrong kind, a file that cannot be read, or an import directory that
// cannot be read to its end each gets a line on standard error, and the
// status is 2. The words are read by parse_walk_args
// (stamp/launcher_args.h).
#ifndef SK_STAMP_NEEDED_DLLS_H
#define SK_STAMP_NEEDED_DLLS_H

#include "launcher_args.h"

int sk_needed_dlls(const sk_stamp::walk_args &args);

#endif
