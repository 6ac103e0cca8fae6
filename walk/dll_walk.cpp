#include "dll_walk.h"

#include "support/support.h"

#include <stdlib.h>
#include <string.h>

enum {
    // Lookups of imported functions in export tables, over the whole walk:
    // a hostile DLL whose tables hold 65536 entries each still ends soon.
    max_lookups = 1 << 14,
};

static char *dup_n(const char *s, size_t n)
{
    char *p = (char *)malloc(n + 1);
    if (p) {
        memcpy(p, s, n);
        p[n] = '\0';
    }
    return p;
}

int sk_dll_walk_init(sk_dll_walk *w, const sk_search_dirs *dirs, const sk_dll_walk_io *io)
{
    memset(w, 0, sizeof *w);
    w->dirs = dirs;
    w->io = io;
    w->mods = (sk_dll_module *)calloc(sk_dll_max_modules, sizeof *w->mods);
    if (!w->mods) {
        w->out_of_mem = 1;
        return -1;
    }
    return 0;
}

void sk_dll_walk_free(sk_dll_walk *w)
{
    for (int i = 0; i < w->nmods; i++) {
        // A program's name is its path.
        if (w->mods[i].path != w->mods[i].name)
            free(w->mods[i].path);
        free(w->mods[i].name);
        free(w->mods[i].why);
    }
    free(w->mods);
    w->mods = NULL;
    w->nmods = 0;
}

// A new module at the end of the table, or null when it is full or memory
// ran out.
static sk_dll_module *new_module(sk_dll_walk *w, const char *name, size_t n, int parent)
{
    if (w->nmods == sk_dll_max_modules) {
        w->full = 1;
        return NULL;
    }
    sk_dll_module *d = &w->mods[w->nmods];
    memset(d, 0, sizeof *d);
    if (!(d->name = dup_n(name, n))) {
        w->out_of_mem = 1;
        return NULL;
    }
    d->parent = parent;
    d->at = -1;
    w->nmods++;
    return d;
}

void sk_dll_walk_for_install(sk_dll_walk *w)
{
    w->windows_own = sk_is_windows_dll;
}

// Reads the module's file: walked, or wrong, or unreadable.
static void read_image(sk_dll_walk *w, sk_dll_module *d)
{
    size_t size = 0;
    const unsigned char *bytes = w->io->map(w->io->ctx, d->path, &size, &d->why);
    if (!bytes) {
        d->how = sk_dll_unreadable;
        return;
    }
    d->how = sk_dll_wrong;
    if (!sk_pe_open(bytes, size, &d->img))
        d->wrong = sk_dll_not_pe;
    else if (d->img.machine == sk_pe_machine_i386)
        d->wrong = sk_dll_x86;
    else if (d->img.machine != sk_pe_machine_amd64)
        d->wrong = sk_dll_other_machine;
    else if (d->img.magic != 0x20b)
        d->wrong = sk_dll_pe32;
    else
        d->how = sk_dll_walked;
}

static void visit(sk_dll_walk *w, int m);

// The module that the import of name by importer resolves to, looked up
// and walked when it is new; -1 when the walk cannot take it.
static int resolve(sk_dll_walk *w, const char *name, size_t n, int importer)
{
    for (int i = 0; i < w->nmods; i++)
        if (w->mods[i].parent >= 0 && strlen(w->mods[i].name) == n &&
            sk_same_ascii_n(w->mods[i].name, name, n))
            return i;
    sk_dll_module *d = new_module(w, name, n, importer);
    if (!d)
        return -1;
    int me = (int)(d - w->mods);
    if (sk_is_api_set(name, n)) {
        d->how = sk_dll_api_set;
    } else {
        sk_dirs_for_dll(w->dirs, name, n, &d->from, &d->to);
        for (int i = d->from; i < d->to && !d->path; i++)
            if ((d->path = w->io->find(w->io->ctx, w->dirs->dir[i], d->name)))
                d->at = i;
        if (!d->path)
            d->how = w->windows_own && w->windows_own(name, n) ? sk_dll_system : sk_dll_missing;
        else
            read_image(w, d);
        // The system's own DLLs are trusted as they are: only what the
        // program takes from them is checked.
        if (d->how == sk_dll_walked && d->at >= w->dirs->system_from && d->at < w->dirs->system_to)
            d->how = sk_dll_system;
    }
    if (w->io->looked_up)
        w->io->looked_up(w->io->ctx, w, me);
    if (w->mods[me].how == sk_dll_walked)
        visit(w, me);
    return me;
}

static void visit(sk_dll_walk *w, int m)
{
    for (unsigned i = 0;; i++) {
        sk_pe_import imp;
        int got = sk_pe_import_at(&w->mods[m].img, i, &imp);
        if (got < 0)
            w->mods[m].damaged = 1;
        if (got <= 0)
            return;
        int d = resolve(w, imp.name, imp.name_len, m);
        // A system DLL that no directory holds has no exports to read.
        if (d < 0 || !w->io->entry_missing || !w->mods[d].path ||
            (w->mods[d].how != sk_dll_walked && w->mods[d].how != sk_dll_system))
            continue;
        for (unsigned j = 0;; j++) {
            sk_pe_function fn;
            if (w->lookups++ >= max_lookups ||
                sk_pe_function_at(&w->mods[m].img, imp.lookup_rva, j, &fn) <= 0)
                break;
            if (!sk_pe_exports(&w->mods[d].img, &fn))
                w->io->entry_missing(w->io->ctx, w, m, d, &fn);
        }
    }
}

int sk_dll_walk_program(sk_dll_walk *w, const char *path)
{
    sk_dll_module *p = new_module(w, path, strlen(path), -1);
    if (!p)
        return -1;
    p->path = p->name;
    int me = (int)(p - w->mods);
    read_image(w, p);
    if (w->io->looked_up)
        w->io->looked_up(w->io->ctx, w, me);
    if (w->mods[me].how == sk_dll_walked)
        visit(w, me);
    return me;
}

void sk_dll_walk_later_loads(sk_dll_walk *w)
{
    // The table grows as the loop goes: the modules it adds are taken too.
    for (int m = 0; m < w->nmods && !w->out_of_mem; m++) {
        if (w->mods[m].how != sk_dll_walked)
            continue;
        for (unsigned i = 0;; i++) {
            sk_pe_import imp;
            int got = sk_pe_delay_import_at(&w->mods[m].img, i, &imp);
            if (got < 0)
                w->mods[m].damaged = 1;
            if (got <= 0 || resolve(w, imp.name, imp.name_len, m) < 0)
                break;
        }
        const char *text;
        size_t len;
        for (unsigned i = 0; sk_pe_forwarder_at(&w->mods[m].img, &i, &text, &len) == 1;) {
            // "MODULE.FUNCTION": the loader loads MODULE.dll; the function
            // may hold no dot, the module may.
            size_t dot = len;
            while (dot > 0 && text[dot - 1] != '.')
                dot--;
            if (dot < 2) {
                w->mods[m].damaged = 1;
                continue;
            }
            char name[sk_pe_max_name + 5];
            memcpy(name, text, dot - 1);
            memcpy(name + dot - 1, ".dll", 5);
            if (resolve(w, name, dot + 3, m) < 0)
                break;
        }
    }
}
