/*
 * Binds the inline path rules to the running platform: each routine passes or tests sk_dos_paths,
 * so one body serves both rule sets.
 */
#include "path.h"

#include "platform/platform.h"

#include <string.h>

const char *path_base(const char *path)
{
    return sk_base_by(path, sk_dos_paths);
}

int sk_is_absolute(const char *path)
{
    return sk_absolute_by(path, sk_dos_paths);
}

static void replace_byte(char *s, char from, char to)
{
    for (; *s; s++)
        if (*s == from)
            *s = to;
}

void sk_forward_slashes(char *s)
{
    if (sk_dos_paths)
        replace_byte(s, '\\', '/');
}

void sk_native_slashes(char *s)
{
    if (sk_dos_paths)
        replace_byte(s, '/', '\\');
}

char *sk_program_file(const char *name, sk_exe_match match)
{
    size_t n = strlen(name);
    // The length test keeps name + n - 4 inside the string; with exact matching "a.EXE" becomes
    // "a.EXE.exe" under DOS.
    int has = match == sk_exe_any_case ? sk_ends_in_exe(name)
                                       : n >= 4 && sk_streq(name + n - 4, ".exe");
    return sk_dos_paths && !has ? sk_concat(name, ".exe", sk_added_after) : must_strdup(name);
}
