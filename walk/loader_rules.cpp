#include "loader_rules.h"

#include "platform/platform.h"
#include "support/path.h"
#include "support/support.h"

#include <stdlib.h>
#include <string.h>

// 1 when dir (n bytes, native separators) names one of the first count
// directories of out: the same letters, in any case under DOS, a last
// separator aside.
static int listed(const sk_search_dirs *out, int count, const char *dir, size_t n)
{
    while (n > 1 && sk_is_sep(dir[n - 1], sk_dos_paths))
        n--;
    for (int i = 0; i < count; i++) {
        const char *d = out->dir[i];
        size_t m = strlen(d);
        while (m > 1 && sk_is_sep(d[m - 1], sk_dos_paths))
            m--;
        if (m == n && (sk_dos_paths ? sk_same_ascii_n(d, dir, n) : memcmp(d, dir, n) == 0))
            return 1;
    }
    return 0;
}

// Stores the n bytes at s as a new native string; 0, or -1 when memory ran
// out. A full list takes nothing more. With once, a directory already in
// the list is not stored again: the loader would find nothing new there.
static int add_dir(sk_search_dirs *out, const char *s, size_t n, int once = 0)
{
    if (out->count == sk_max_search_dirs)
        return 0;
    char *dir = (char *)malloc(n + 1);
    if (!dir)
        return -1;
    memcpy(dir, s, n);
    dir[n] = '\0';
    sk_native_slashes(dir);
    if (once && listed(out, out->count, dir, n)) {
        free(dir);
        return 0;
    }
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
    if (cwd && add_dir(out, cwd, strlen(cwd), 1) != 0)
        return -1;
    for (const char *p = path; p && *p;) {
        const char *end = sk_find_char(p, sk_list_sep);
        if (!end)
            end = p + strlen(p);
        if (end > p && add_dir(out, p, (size_t)(end - p), 1) != 0)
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
