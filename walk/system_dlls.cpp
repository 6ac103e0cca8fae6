// The names the loader takes from the system or maps itself, and which
// directories it searches for a name: the one list of the system's DLLs,
// for the launcher's diagnosis and sk-launcher's install walk alike. Pure
// code over strings, with no platform call, so that the build host's
// sk-launcher compiles it as it is.
#include "loader_rules.h"

#include "support/support.h"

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
