// The walk of the DLLs that a program which could not start would have
// loaded: depth first in import order, as the loader goes, each DLL name
// visited once, so that a cycle ends. Everything here fails quietly: a file
// that cannot be read or memory that runs out ends the walk with what it
// has said, and the launcher's status stays the program's.
#include "diagnose.h"
#include "pe_read.h"

#include "platform/platform.h"
#include "support/path.h"
#include "support/support.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

enum {
    max_modules = 256,
    max_dirs = 256,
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
static char **dirs;
static int ndirs, nsystem_from, nsystem_to; // dirs[from, to) are the system's
static unsigned diag_status;
static int causes;
static long lookups;

static void put(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void put(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    sk_os_vdiag(fmt, ap);
    va_end(ap);
}

static void say(int line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void say(int line, const char *fmt, ...)
{
    put("%s:%s:%d: ", program_name, sk_diag_tag(), line);
    va_list ap;
    va_start(ap, fmt);
    sk_os_vdiag(fmt, ap);
    va_end(ap);
}

static int fold(int c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

static int same_name(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (fold((unsigned char)a[i]) != fold((unsigned char)b[i]))
            return 0;
    return 1;
}

// The loader maps API-set names to their host DLLs itself.
static int is_api_set(const char *name, size_t n)
{
    return (n >= 4 && same_name(name, "api-", 4)) || (n >= 4 && same_name(name, "ext-", 4));
}

// DLLs that the loader takes from the system whatever the search order
// says: the KnownDLLs of the registry, which the launcher cannot read
// without advapi32; these are the entries that Windows has long shipped.
static const char *const known_dlls[] = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "kernelbase.dll", "msctf.dll",
    "msvcrt.dll", "normaliz.dll", "nsi.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
};

static int is_known(const char *name, size_t n)
{
    for (const char *k : known_dlls)
        if (strlen(k) == n && same_name(name, k, n))
            return 1;
    return 0;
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

static void head(int line, const char *what, const char *name)
{
    say(line, "the program could not start (status 0x%08X): %s%s\n", diag_status, name, what);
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
    if (is_api_set(name, n))
        return -1;
    for (int i = 0; i < nmods; i++)
        if (strlen(mods[i].name) == n && same_name(mods[i].name, name, n))
            return i;
    if (nmods == max_modules)
        return -1;
    module *d = &mods[nmods];
    memset(d, 0, sizeof *d);
    if (!(d->name = dup_n(name, n)))
        return -1;
    d->parent = importer;
    int from = 0, to = ndirs, sys = 0;
    if (is_known(name, n)) {
        from = nsystem_from;
        to = nsystem_to;
    }
    for (int i = from; i < to && !d->path; i++) {
        char *p = join(dirs[i], d->name);
        if (!p)
            return -1;
        if (sk_os_is_file(p)) {
            d->path = p;
            sys = i >= nsystem_from && i < nsystem_to;
        } else {
            free(p);
        }
    }
    int me = nmods++;
    if (!d->path) {
        d->how = k_missing;
        if (one_more_cause()) {
            head(__LINE__, " was not found", d->name);
            chain(importer);
            for (int i = from; i < to; i++)
                say(__LINE__, "  searched: %s\n", dirs[i]);
        }
        return me;
    }
    size_t size = 0;
    const unsigned char *bytes = sk_os_map_file(d->path, &size);
    if (!bytes) {
        d->how = k_unreadable;
        return me;
    }
    int pe = sk_pe_open(bytes, size, &d->img);
    if (!pe || d->img.machine != sk_pe_machine_amd64 || d->img.magic != 0x20b) {
        d->how = k_wrong;
        if (one_more_cause()) {
            if (!pe)
                head(__LINE__, " is not a Windows image", d->path);
            else if (d->img.machine == sk_pe_machine_i386)
                head(__LINE__, " is a 32-bit x86 image (machine 0x14c), not x86-64 (0x8664)",
                     d->path);
            else if (d->img.machine != sk_pe_machine_amd64)
                say(__LINE__,
                    "the program could not start (status 0x%08X): %s is an image for machine "
                    "0x%x, not x86-64 (0x8664)\n",
                    diag_status, d->path, d->img.machine);
            else
                head(__LINE__, " is a 32-bit (PE32) image, not PE32+", d->path);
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
                say(__LINE__,
                    "the program could not start (status 0x%08X): the entry point %.*s was not "
                    "found in %s\n",
                    diag_status, (int)fn.name_len, fn.name, mods[d].path);
            else
                say(__LINE__,
                    "the program could not start (status 0x%08X): the entry point with ordinal "
                    "%u was not found in %s\n",
                    diag_status, fn.ordinal, mods[d].path);
            chain(m);
        }
    }
}

static void add_dir(char *dir)
{
    if (dir && ndirs < max_dirs)
        dirs[ndirs++] = dir;
    else
        free(dir);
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
    dirs = (char **)calloc(max_dirs, sizeof *dirs);
    if (!mods || !dirs)
        return;
    // The program's own directory, the system's, the current one, PATH:
    // the order for a program started without an altered search path.
    char *own = dup_n(program, strlen(program));
    if (!own)
        return;
    sk_native_slashes(own);
    char *base = (char *)path_base(own);
    char *exe = dup_n(program, strlen(program));
    if (base > own)
        base[-1] = '\0';
    add_dir(own);
    char *sys[3];
    int n = sk_os_system_dirs(sys);
    nsystem_from = ndirs;
    for (int i = 0; i < n; i++)
        add_dir(sys[i]);
    nsystem_to = ndirs;
    add_dir(sk_os_getcwd());
    char *path = sk_os_getenv("PATH");
    for (char *p = path; p && *p;) {
        char *end = p;
        while (*end && *end != ';')
            end++;
        if (end > p)
            add_dir(dup_n(p, (size_t)(end - p)));
        p = *end ? end + 1 : end;
    }
    free(path);

    if (!exe)
        return;
    module *prog = &mods[nmods];
    prog->name = exe;
    prog->path = exe;
    prog->parent = -1;
    size_t size = 0;
    const unsigned char *bytes = sk_os_map_file(exe, &size);
    if (!bytes || !sk_pe_open(bytes, size, &prog->img))
        return;
    prog->how = k_walked;
    visit(nmods++);
}
