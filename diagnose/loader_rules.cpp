#include "loader_rules.h"

#include "platform/platform.h"
#include "support/path.h"
#include "support/support.h"

#include <stdlib.h>
#include <string.h>

int sk_is_api_set(const char *name, size_t n)
{
    return n >= 4 && (sk_same_ascii_n(name, "api-", 4) || sk_same_ascii_n(name, "ext-", 4));
}

// The KnownDLLs of the registry, which the launcher cannot read without
// advapi32: the entries that Windows has long shipped.
static const char *const known_dlls[] = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "kernelbase.dll", "msctf.dll",
    "msvcrt.dll", "normaliz.dll", "nsi.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
};

int sk_is_known_dll(const char *name, size_t n)
{
    for (const char *k : known_dlls)
        if (strlen(k) == n && sk_same_ascii_n(name, k, n))
            return 1;
    return 0;
}

void sk_dirs_for_dll(const sk_search_dirs *dirs, const char *name, size_t n, int *from, int *to)
{
    *from = 0;
    *to = 0;
    if (sk_is_api_set(name, n))
        return;
    if (sk_is_known_dll(name, n)) {
        *from = dirs->system_from;
        *to = dirs->system_to;
        return;
    }
    *to = dirs->count;
}

// Stores the n bytes at s as a new native string; 0, or -1 when memory ran
// out. A full list takes nothing more.
static int add_dir(sk_search_dirs *out, const char *s, size_t n)
{
    if (out->count == sk_max_search_dirs)
        return 0;
    char *dir = (char *)malloc(n + 1);
    if (!dir)
        return -1;
    memcpy(dir, s, n);
    dir[n] = '\0';
    sk_native_slashes(dir);
    out->dir[out->count++] = dir;
    return 0;
}

int sk_fill_search_dirs(sk_search_dirs *out, const char *program, char *const *system, int nsystem,
                        const char *cwd, const char *path)
{
    // The directory alone, without its last separator; a program named
    // without one has the empty directory, as before.
    const char *base = path_base(program);
    if (add_dir(out, program, base > program ? (size_t)(base - program - 1) : 0) != 0)
        return -1;
    out->system_from = out->count;
    for (int i = 0; i < nsystem; i++)
        if (system[i] && add_dir(out, system[i], strlen(system[i])) != 0)
            return -1;
    out->system_to = out->count;
    if (cwd && add_dir(out, cwd, strlen(cwd)) != 0)
        return -1;
    for (const char *p = path; p && *p;) {
        const char *end = sk_find_char(p, sk_list_sep);
        if (!end)
            end = p + strlen(p);
        if (end > p && add_dir(out, p, (size_t)(end - p)) != 0)
            return -1;
        p = *end ? end + 1 : end;
    }
    return 0;
}

void sk_free_search_dirs(sk_search_dirs *dirs)
{
    for (int i = 0; i < dirs->count; i++)
        free(dirs->dir[i]);
    dirs->count = dirs->system_from = dirs->system_to = 0;
}
