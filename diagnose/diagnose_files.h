// What the diagnosis asks of the system, apart from its rules: on Windows
// diagnose_win32.cpp answers. Paths are WTF-8, as everywhere in the core.
#ifndef SK_DIAGNOSE_FILES_H
#define SK_DIAGNOSE_FILES_H

#include <stddef.h>

// The file at path mapped read-only, its size in *size, or null when it
// cannot be opened or mapped (or is empty). Stays mapped until the process
// ends.
const unsigned char *sk_diag_map_file(const char *path, size_t *size);

// 1 when path names an existing object that is not a directory.
int sk_diag_is_file(const char *path);

// 1 when the system's loader refuses the DLL at path, which is there and
// sound: loaded without running any of it.
int sk_diag_loader_refuses(const char *path);

// The system directories in the loader's order (the system directory, the
// 16-bit one, the Windows directory), each a new string, null where the
// system names none. Returns the count stored in dirs.
int sk_diag_system_dirs(char *dirs[3]);

#endif
