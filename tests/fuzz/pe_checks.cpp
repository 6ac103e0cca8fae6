// The PE reader on any bytes: it answers without reading outside them, and
// every name it gives lies inside them and within its bound.
#include "fuzz_checks.h"

#include "diagnose/pe_read.h"

static bool inside(const uint8_t *data, size_t size, const char *p, size_t n)
{
    const uint8_t *q = (const uint8_t *)p;
    return q >= data && n <= size && q - data <= (ptrdiff_t)(size - n);
}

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
    return "";
}
