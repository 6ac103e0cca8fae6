// Why a program could not start: the walk of the DLLs it would have loaded
// (dll_walk), told as it goes. Everything here fails quietly: a file that
// cannot be read or memory that runs out ends the walk with what it has
// said, and the launcher's status stays the program's.
#include "diagnose.h"
#include "diagnose_files.h"
#include "walk/dll_walk.h"
#include "walk/loader_rules.h"

#include "platform/platform.h"
#include "support/path.h"
#include "support/support.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

enum { max_causes = 16 };

// One account: the status it explains and the causes told so far.
struct account { unsigned status; int causes; };

static void say(int line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void say(int line, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    sk_diag_vnote(line, fmt, ap);
    va_end(ap);
}

// The first line of one cause: what kept the program from starting.
__attribute__((format(printf, 3, 4))) static void cause(const account *a, int line,
                                                       const char *fmt, ...)
{
    say(line, "the program could not start (status 0x%08X): ", a->status);
    va_list ap;
    va_start(ap, fmt);
    sk_diag_vmore(fmt, ap);
    va_end(ap);
}

// One cause more to tell; 0 once enough have been told.
static int one_more_cause(account *a)
{
    if (a->causes == max_causes) {
        a->causes++;
        say(__LINE__, "more causes not shown\n");
    }
    if (a->causes > max_causes)
        return 0;
    a->causes++;
    return 1;
}

static void chain(const sk_dll_walk *w, int m)
{
    for (; m >= 0; m = w->mods[m].parent)
        say(__LINE__, "  needed by: %s\n", w->mods[m].path);
}

static char *find(void *, const char *dir, const char *name)
{
    size_t d = strlen(dir), n = strlen(name);
    int sep = d && !sk_is_sep(dir[d - 1], sk_dos_paths);
    char *p = (char *)malloc(d + sep + n + 1);
    if (!p)
        return NULL;
    memcpy(p, dir, d);
    if (sep)
        p[d] = '\\';
    memcpy(p + d + sep, name, n + 1);
    if (sk_diag_is_file(p))
        return p;
    free(p);
    return NULL;
}

static const unsigned char *map(void *, const char *path, size_t *size, char **)
{
    return sk_diag_map_file(path, size);
}

static void looked_up(void *ctx, const sk_dll_walk *w, int m)
{
    account *a = (account *)ctx;
    const sk_dll_module *d = &w->mods[m];
    // The program itself is the start's matter, not a cause found here.
    if (d->parent < 0 || (d->how != sk_dll_missing && d->how != sk_dll_wrong) ||
        !one_more_cause(a))
        return;
    if (d->how == sk_dll_missing) {
        cause(a, __LINE__, "%s was not found\n", d->name);
        chain(w, d->parent);
        for (int i = d->from; i < d->to; i++)
            say(__LINE__, "  searched: %s\n", w->dirs->dir[i]);
        return;
    }
    // The first file of the name in the search order, where the loader stops.
    if (d->wrong == sk_dll_not_pe)
        cause(a, __LINE__, "%s " SK_DLL_NOT_PE_TEXT "\n", d->path);
    else if (d->wrong == sk_dll_x86)
        cause(a, __LINE__, "%s " SK_DLL_X86_TEXT "\n",
              d->path);
    else if (d->wrong == sk_dll_other_machine)
        cause(a, __LINE__, "%s " SK_DLL_OTHER_MACHINE_TEXT "\n", d->path,
              d->img.machine);
    else
        cause(a, __LINE__, "%s " SK_DLL_PE32_TEXT "\n", d->path);
    chain(w, d->parent);
}

static void entry_missing(void *ctx, const sk_dll_walk *w, int m, int d, const sk_pe_function *fn)
{
    account *a = (account *)ctx;
    if (!one_more_cause(a))
        return;
    if (fn->name)
        cause(a, __LINE__, "the entry point %.*s was not found in %s\n", (int)fn->name_len,
              fn->name, w->mods[d].path);
    else
        cause(a, __LINE__, "the entry point with ordinal %u was not found in %s\n", fn->ordinal,
              w->mods[d].path);
    chain(w, m);
}

// Every file there and sound, and the program ended all the same: the
// loader turned down a DLL that it found, as wine does one whose override
// it cannot follow (builtin only, or native only on wine's own copy).
static void refused(account *a, const sk_dll_walk *w)
{
    // The program, the first module, is the start's matter.
    for (int m = 1; m < w->nmods; m++) {
        const sk_dll_module *d = &w->mods[m];
        if ((d->how != sk_dll_walked && d->how != sk_dll_system) ||
            !sk_diag_loader_refuses(d->path) || !one_more_cause(a))
            continue;
        cause(a, __LINE__, "the loader refused %s\n", d->path);
        chain(w, d->parent);
    }
}

void sk_explain_status(const char *program, unsigned status)
{
    // 0x80000100 is wine's: it leaves a stub for a missing entry point,
    // and the program ends with this status when it calls the stub.
    if (status != 0xC0000135u && status != 0xC0000139u && status != 0xC000007Bu &&
        status != 0xC0000142u && status != 0x80000100u)
        return;
    account a = {status, 0};
    // Allocated once the walk begins: the success path holds none of it.
    sk_search_dirs *dirs = (sk_search_dirs *)calloc(1, sizeof *dirs);
    char *sys[3];
    int nsys = sk_diag_system_dirs(sys);
    char *cwd = sk_os_getcwd();
    char *path = sk_os_getenv("PATH");
    // Whatever memory allows: a shorter list still names causes.
    if (dirs)
        sk_fill_search_dirs(dirs, program, sys, nsys, cwd, path);
    for (int i = 0; i < nsys; i++)
        free(sys[i]);
    free(cwd);
    free(path);

    char *exe = (char *)malloc(strlen(program) + 1);
    const sk_dll_walk_io io = {&a, find, map, looked_up, entry_missing};
    sk_dll_walk w;
    if (dirs && exe) {
        memcpy(exe, program, strlen(program) + 1);
        sk_native_slashes(exe);
        if (sk_dll_walk_init(&w, dirs, &io) == 0)
            sk_dll_walk_program(&w, exe);
        if (!a.causes)
            refused(&a, &w);
        sk_dll_walk_free(&w);
    }
    free(exe);
    if (dirs)
        sk_free_search_dirs(dirs);
    free(dirs);
}
