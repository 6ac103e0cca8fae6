// The PE reader on any bytes: it answers without reading outside them, and
// every name it gives lies inside them and within its bound. Then the walk
// of a program's DLLs over a world where every DLL, of any name, is those
// bytes: it ends, within its bounds, each module reached from one before it,
// the DLLs that modules load later (delay-load imports, forwarders) too, as
// the launcher walks (with a system directory) and as an install does (with
// none: Windows' own DLLs the system's by name).
#include "fuzz_checks.h"

#include "walk/dll_walk.h"
#include "walk/pe_read.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static bool inside(const uint8_t *data, size_t size, const char *p, size_t n)
{
    const uint8_t *q = (const uint8_t *)p;
    return q >= data && n <= size && q - data <= (ptrdiff_t)(size - n);
}

namespace {

struct world {
    const uint8_t *data;
    size_t size;
};

char *find_any(void *, const char *dir, const char *name)
{
    // In the system's directory, only the names of the system's.
    if (strcmp(dir, "sys") == 0 && !sk_is_known_dll(name, strlen(name)))
        return nullptr;
    size_t n = strlen(dir) + 1 + strlen(name) + 1;
    char *p = (char *)malloc(n);
    if (p)
        snprintf(p, n, "%s/%s", dir, name);
    return p;
}

const unsigned char *map_any(void *ctx, const char *, size_t *size, char **)
{
    world *w = (world *)ctx;
    *size = w->size;
    return w->data;
}

// The launcher's walk, with a system directory; or an install's, with
// none, where the system's DLLs are Windows' own list.
std::string check_walk(const uint8_t *data, size_t size, bool install)
{
    world wd = {data, size};
    char own[] = "own", sys[] = "sys", tree[] = "tree";
    sk_search_dirs dirs = {};
    if (install) {
        dirs.dir[dirs.count++] = tree;
        dirs.dir[dirs.count++] = own;
        dirs.system_from = dirs.system_to = dirs.count;
    } else {
        dirs.dir[dirs.count++] = own;
        dirs.dir[dirs.count++] = sys;
        dirs.dir[dirs.count++] = tree;
        dirs.system_from = 1;
        dirs.system_to = 2;
    }
    // No export lookups: the reader's own loop above takes them, and they
    // are the slow part.
    const sk_dll_walk_io io = {&wd, find_any, map_any, nullptr, nullptr};
    sk_dll_walk w;
    if (sk_dll_walk_init(&w, &dirs, &io) != 0)
        return "";
    if (install)
        sk_dll_walk_for_install(&w);
    sk_dll_walk_program(&w, "own/p.exe");
    // And what the modules load later: delay-load imports, forwarders.
    sk_dll_walk_later_loads(&w);
    std::string why;
    if (w.nmods > sk_dll_max_modules)
        why = "more modules than the bound";
    for (int m = 1; m < w.nmods && why.empty(); m++) {
        const sk_dll_module &d = w.mods[m];
        if (d.parent < 0 || d.parent >= m)
            why = "a module reached from none before it";
        else if ((d.how == sk_dll_missing || d.how == sk_dll_api_set ||
                  (install && d.how == sk_dll_system)) != !d.path)
            why = "a module's file does not match its kind";
        else if (d.how == sk_dll_system && !sk_is_known_dll(d.name, strlen(d.name)))
            why = "a module of the tree taken as the system's";
    }
    sk_dll_walk_free(&w);
    return why;
}

} // namespace

std::string check_pe_input(const uint8_t *data, size_t size)
{
    sk_pe_image img;
    int open = sk_pe_open(data, size, &img);
    if (open != 0 && open != 1)
        return "sk_pe_open gave " + std::to_string(open);
    if (!open)
        return "";
    for (unsigned i = 0;; i++) {
        sk_pe_import imp;
        int r = sk_pe_import_at(&img, i, &imp);
        if (r <= 0)
            break;
        if (i >= sk_pe_max_imports)
            return "more imports than the bound";
        if (!inside(data, size, imp.name, imp.name_len) || imp.name_len == 0 ||
            imp.name_len > sk_pe_max_name)
            return "an import's name outside the input or its bound";
        for (unsigned j = 0;; j++) {
            sk_pe_function fn;
            int f = sk_pe_function_at(&img, imp.lookup_rva, j, &fn);
            if (f <= 0)
                break;
            if (j >= sk_pe_max_functions)
                return "more functions than the bound";
            if (fn.name && (!inside(data, size, fn.name, fn.name_len) || fn.name_len == 0 ||
                            fn.name_len > sk_pe_max_name))
                return "a function's name outside the input or its bound";
            if (!fn.name && fn.ordinal > 0xffff)
                return "an ordinal beyond 16 bits";
            // Each function looked up in the image's own exports, as the
            // walk does in a DLL: only the answer's range is checked.
            int e = sk_pe_exports(&img, &fn);
            if (e != 0 && e != 1)
                return "sk_pe_exports gave " + std::to_string(e);
            // A few suffice: the lookups are the slow part.
            if (j > 64)
                break;
        }
    }
    for (unsigned i = 0;; i++) {
        sk_pe_import imp;
        int r = sk_pe_delay_import_at(&img, i, &imp);
        if (r <= 0)
            break;
        if (i >= sk_pe_max_imports)
            return "more delay-load imports than the bound";
        if (!inside(data, size, imp.name, imp.name_len) || imp.name_len == 0 ||
            imp.name_len > sk_pe_max_name)
            return "a delay-load import's name outside the input or its bound";
    }
    const char *text;
    size_t len;
    unsigned count = 0;
    for (unsigned i = 0; sk_pe_forwarder_at(&img, &i, &text, &len) == 1; count++) {
        if (count >= sk_pe_max_functions)
            return "more forwarders than the bound";
        if (!inside(data, size, text, len) || len == 0 || len > sk_pe_max_name)
            return "a forwarder's text outside the input or its bound";
    }
    std::string why = check_walk(data, size, false);
    return why.empty() ? check_walk(data, size, true) : why;
}
