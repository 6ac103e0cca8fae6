// The Windows loader's rules for finding the DLLs of a program that was
// started without an altered search path: the directories in their order,
// the names it takes from the system whatever that order says, the names it
// maps itself. Pure code over strings, built and tested on every host.
#ifndef SK_LOADER_RULES_H
#define SK_LOADER_RULES_H

#include <stddef.h>

enum { sk_max_search_dirs = 256 };

// The directories searched, in order; dir[system_from, system_to) are the
// system's own.
struct sk_search_dirs {
    char *dir[sk_max_search_dirs];
    int count;
    int system_from, system_to;
};

// Fills out, which starts empty, with the search order for the program at
// program (a path with its directory): the program's own directory, the
// system's (nsystem of them, in the loader's order), the current directory
// cwd, then each non-empty element of the list path. Null strings are left
// out, and so are the current directory and the elements of path that are
// already listed (in any case under DOS, a last separator aside): each
// directory is searched, and told, once. Every stored string is a new one
// in the platform's native separators; entries beyond sk_max_search_dirs
// are dropped. Returns 0, or -1 when memory ran out (out then holds what
// was stored so far).
int sk_fill_search_dirs(sk_search_dirs *out, const char *program, char *const *system, int nsystem,
                        const char *cwd, const char *path);

// Frees every string of dirs and leaves it empty.
void sk_free_search_dirs(sk_search_dirs *dirs);

// The directories to search for the DLL name (n bytes, any case), as the
// range [*from, *to) of dirs: none for an API-set name, which the loader
// maps to its host DLL itself; only the system's for a known DLL; else all.
void sk_dirs_for_dll(const sk_search_dirs *dirs, const char *name, size_t n, int *from, int *to);

// 1 when the loader maps name (n bytes) itself: an API set ("api-", "ext-").
int sk_is_api_set(const char *name, size_t n);

// 1 when name (n bytes) is one of the known DLLs, which the loader takes
// from the system.
int sk_is_known_dll(const char *name, size_t n);

// 1 when name (n bytes) is a file name alone: not empty, no separator,
// drive, stream or wildcard, no control character, not only dots. Any
// other import name would reach outside the directory it is looked for in.
int sk_is_plain_dll_name(const char *name, size_t n);

// 1 when name (n bytes, any case) is a known DLL or one that every
// supported Windows has in its system directory (dll_names.cpp).
int sk_is_windows_dll(const char *name, size_t n);

#endif
