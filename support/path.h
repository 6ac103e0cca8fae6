// The path rules, in one place: which bytes separate components, where a
// name begins, what makes a path absolute, what a program's file is called.
//
// Two rule sets. POSIX: only '/' separates, every other byte is part of a
// name. DOS (Windows): '\' separates as '/' does, and an ASCII letter and
// ':' as the first two bytes are a drive prefix. The inline rules take the
// set as dos (non-zero: DOS), so that sk-launcher, which writes Windows
// paths on any host, reads them by the same rules as the launcher; the
// routines below them read a path as the running platform does
// (sk_dos_paths).
#ifndef SK_PATH_H
#define SK_PATH_H

#include "support/support.h"

// 1 when c separates components.
inline int sk_is_sep(char c, int dos)
{
    return c == '/' || (dos && c == '\\');
}

// 1 when path begins with a drive prefix ("C:"); never under POSIX.
inline int sk_has_drive(const char *path, int dos)
{
    return dos && sk_is_letter((unsigned char)path[0]) && path[1] == ':';
}

// 1 when path does not depend on the current directory: it begins with
// '/', or under DOS with '\' or a drive prefix.
inline int sk_absolute_by(const char *path, int dos)
{
    return sk_is_sep(path[0], dos) || sk_has_drive(path, dos);
}

// The position inside path where its last component begins: after the last
// separator and after a drive prefix. No copy.
inline const char *sk_base_by(const char *path, int dos)
{
    const char *start = path + (sk_has_drive(path, dos) ? 2 : 0);
    for (const char *p = start; *p; p++)
        if (sk_is_sep(*p, dos))
            start = p + 1;
    return start;
}

// The running platform's rules.
const char *path_base(const char *path);
int sk_is_absolute(const char *path);

// Every separator in s made '/' (sk_forward_slashes), or made the
// platform's own, '\' under DOS (sk_native_slashes), in place. Under POSIX
// both leave s alone.
void sk_forward_slashes(char *s);
void sk_native_slashes(char *s);

// 1 when name ends in ".exe" in any case, as the Windows file system
// compares names.
inline int sk_ends_in_exe(const char *name)
{
    size_t n = 0;
    while (name[n])
        n++;
    return n >= 4 && sk_same_ascii_n(name + n - 4, ".exe", 4);
}

// How sk_program_file tells that a name ends in ".exe": by its bytes, or
// in any case.
enum sk_exe_match { sk_exe_exact, sk_exe_any_case };

// name as a program's file is named on this platform, as a new string:
// under DOS with ".exe" added unless it ends in it (as match says); under
// POSIX name itself.
char *sk_program_file(const char *name, sk_exe_match match);

#endif
