// sk-launcher --needed-dlls [--into DIR] [--search-dir DIR]...
//     [--system-dir DIR]... PROGRAM...
// Walks the programs' import tables and their DLLs', as the Windows loader
// would for programs installed in DIR, but with the system directories
// searched after the search directories (a wine prefix's hold DLLs that
// Windows has not), and writes a line for each DLL met:
// "KIND<TAB>NAME<TAB>FILE", KIND one of
//   found     found along the search directories: an install must carry it
//   present   found in DIR, where it is already
//   system    a known DLL, or found in a system directory (FILE may be empty)
//   api-set   a name the loader maps itself (FILE empty)
// A DLL found nowhere, an image of the wrong kind, a file that cannot be
// read, or an import directory that cannot be read to its end each gets a
// line on standard error, and the status is 2. argv[0] is "--needed-dlls".
#ifndef SK_STAMP_NEEDED_DLLS_H
#define SK_STAMP_NEEDED_DLLS_H

int sk_needed_dlls_main(int argc, char **argv);

#endif
