// The walk of the DLLs that a program which could not start would have
// loaded: depth first in import order, as the loader goes, each DLL name
// visited once, so that a cycle ends. Everything here fails quietly: a file
// that cannot be read or memory that runs out ends the walk with what it
// has said, and the launcher's status stays the program's.
#include "diagnose.h"
#include "diagnose_files.h"
#include "loader_rules.h"
#include "pe_read.h"

#include "platform/platform.h"
#include "support/path.h"
#include "support/support.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

enum {
    max_modules = 256,
    max_causes = 16,
    // Lookups of imported functions in export tables, over the whole walk:
    // a hostile DLL whose tables hold 65536 entries each still ends soon.
    max_lookups = 1 << 14,
};

enum kind { k_walked, k_system, k_missing, k_wrong, k_unreadable };

struct module {
    char *name;
    char *path; // null for the missing
    int parent; // the first module that imports it; -1 for the program
    kind how;
    sk_pe_image img;
};

// Allocated once the walk begins: the success path holds none of it.
static module *mods;
static int nmods;
static sk_search_dirs *dirs;
static unsigned diag_status;
static int causes;
static long lookups;

static void say(int line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void say(int line, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    sk_diag_vnote(line, fmt, ap);
    va_end(ap);
}

// The first line of one cause: what kept the program from starting.
static void cause(int line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void cause(int line, const char *fmt, ...)
{
    say(line, "the program could not start (status 0x%08X): ", diag_status);
    va_list ap;
    va_start(ap, fmt);
    sk_diag_vmore(fmt, ap);
    va_end(ap);
}

static char *dup_n(const char *s, size_t n)
{
    char *p = (char *)malloc(n + 1);
    if (p) {
        memcpy(p, s, n);
        p[n] = '\0';
    }
    return p;
}

static char *join(const char *dir, const char *name)
{
    size_t d = strlen(dir), n = strlen(name);
    int sep = d && !sk_is_sep(dir[d - 1], sk_dos_paths);
    char *p = (char *)malloc(d + sep + n + 1);
    if (p) {
        memcpy(p, dir, d);
        if (sep)
            p[d] = '\\';
        memcpy(p + d + sep, name, n + 1);
    }
    return p;
}

// One cause more to tell; 0 once enough have been told.
static int one_more_cause(void)
{
    if (causes == max_causes) {
        causes++;
        say(__LINE__, "more causes not shown\n");
    }
    if (causes > max_causes)
        return 0;
    causes++;
    return 1;
}

static void chain(int m)
{
    for (; m >= 0; m = mods[m].parent)
        say(__LINE__, "  needed by: %s\n", mods[m].path);
}

static void visit(int m);

// The module that the import of name by importer resolves to, found by
// the loader's search and walked when it is new; -1 for none to look at.
static int resolve(const char *name, size_t n, int importer)
{
    if (sk_is_api_set(name, n))
        return -1;
    for (int i = 0; i < nmods; i++)
        if (strlen(mods[i].name) == n && sk_same_ascii_n(mods[i].name, name, n))
            return i;
    if (nmods == max_modules)
        return -1;
    module *d = &mods[nmods];
    memset(d, 0, sizeof *d);
    if (!(d->name = dup_n(name, n)))
        return -1;
    d->parent = importer;
    int from, to, sys = 0;
    sk_dirs_for_dll(dirs, name, n, &from, &to);
    for (int i = from; i < to && !d->path; i++) {
        char *p = join(dirs->dir[i], d->name);
        if (!p)
            return -1;
        if (sk_diag_is_file(p)) {
            d->path = p;
            sys = i >= dirs->system_from && i < dirs->system_to;
        } else {
            free(p);
        }
    }
    int me = nmods++;
    if (!d->path) {
        d->how = k_missing;
        if (one_more_cause()) {
            cause(__LINE__, "%s was not found\n", d->name);
            chain(importer);
            for (int i = from; i < to; i++)
                say(__LINE__, "  searched: %s\n", dirs->dir[i]);
        }
        return me;
    }
    size_t size = 0;
    const unsigned char *bytes = sk_diag_map_file(d->path, &size);
    if (!bytes) {
        d->how = k_unreadable;
        return me;
    }
    int pe = sk_pe_open(bytes, size, &d->img);
    if (!pe || d->img.machine != sk_pe_machine_amd64 || d->img.magic != 0x20b) {
        d->how = k_wrong;
        if (one_more_cause()) {
            if (!pe)
                cause(__LINE__, "%s is not a Windows image\n", d->path);
            else if (d->img.machine == sk_pe_machine_i386)
                cause(__LINE__, "%s is a 32-bit x86 image (machine 0x14c), not x86-64 (0x8664)\n",
                      d->path);
            else if (d->img.machine != sk_pe_machine_amd64)
                cause(__LINE__, "%s is an image for machine 0x%x, not x86-64 (0x8664)\n", d->path,
                      d->img.machine);
            else
                cause(__LINE__, "%s is a 32-bit (PE32) image, not PE32+\n", d->path);
            chain(importer);
        }
        return me;
    }
    // The system's own DLLs are trusted as they are: only what the program
    // takes from them is checked.
    d->how = sys ? k_system : k_walked;
    if (!sys)
        visit(me);
    return me;
}

static void visit(int m)
{
    for (unsigned i = 0;; i++) {
        sk_pe_import imp;
        if (sk_pe_import_at(&mods[m].img, i, &imp) <= 0)
            return;
        int d = resolve(imp.name, imp.name_len, m);
        if (d < 0 || (mods[d].how != k_walked && mods[d].how != k_system))
            continue;
        for (unsigned j = 0;; j++) {
            sk_pe_function fn;
            if (lookups++ >= max_lookups ||
                sk_pe_function_at(&mods[m].img, imp.lookup_rva, j, &fn) <= 0)
                break;
            if (sk_pe_exports(&mods[d].img, &fn) || !one_more_cause())
                continue;
            if (fn.name)
                cause(__LINE__, "the entry point %.*s was not found in %s\n", (int)fn.name_len,
                      fn.name, mods[d].path);
            else
                cause(__LINE__, "the entry point with ordinal %u was not found in %s\n",
                      fn.ordinal, mods[d].path);
            chain(m);
        }
    }
}

// The walk's memory, given back once it has said what it found.
static void free_walk(void)
{
    for (int i = 0; i < nmods; i++) {
        if (mods[i].path != mods[i].name)
            free(mods[i].path);
        free(mods[i].name);
    }
    free(mods);
    if (dirs)
        sk_free_search_dirs(dirs);
    free(dirs);
    mods = NULL;
    dirs = NULL;
    nmods = 0;
}

void sk_explain_status(const char *program, unsigned status)
{
    // 0x80000100 is wine's: it leaves a stub for a missing entry point,
    // and the program ends with this status when it calls the stub.
    if (status != 0xC0000135u && status != 0xC0000139u && status != 0xC000007Bu &&
        status != 0xC0000142u && status != 0x80000100u)
        return;
    diag_status = status;
    mods = (module *)calloc(max_modules, sizeof *mods);
    dirs = (sk_search_dirs *)calloc(1, sizeof *dirs);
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

    char *exe = dup_n(program, strlen(program));
    if (mods && dirs && exe) {
        sk_native_slashes(exe);
        module *prog = &mods[nmods++];
        prog->name = exe;
        prog->path = exe;
        prog->parent = -1;
        size_t size = 0;
        const unsigned char *bytes = sk_diag_map_file(exe, &size);
        if (bytes && sk_pe_open(bytes, size, &prog->img)) {
            prog->how = k_walked;
            visit(0);
        }
    } else {
        free(exe);
    }
    if (mods)
        free_walk();
}
