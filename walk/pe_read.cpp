#include "pe_read.h"

#include "support/support.h"

#include <string.h>

static uint32_t le16(const unsigned char *p)
{
    return (uint32_t)sk_load_le(p, 2);
}

static uint32_t le32(const unsigned char *p)
{
    return (uint32_t)sk_load_le(p, 4);
}

int sk_pe_open(const unsigned char *data, size_t n, sk_pe_image *img)
{
    memset(img, 0, sizeof *img);
    img->data = data;
    img->size = n;
    if (n < 64 || data[0] != 'M' || data[1] != 'Z')
        return 0;
    uint32_t pe = le32(data + 60);
    if (pe > n || n - pe < 24 || memcmp(data + pe, "PE\0\0", 4) != 0)
        return 0;
    const unsigned char *coff = data + pe + 4;
    img->machine = le16(coff);
    img->nsections = le16(coff + 2);
    uint32_t opt_size = le16(coff + 16);
    uint32_t opt = pe + 24;
    if (n - opt < opt_size || opt_size < 2)
        return 0;
    img->magic = le16(data + opt);
    img->sections = opt + opt_size;
    if ((n - img->sections) / 40 < img->nsections)
        img->nsections = (unsigned)((n - img->sections) / 40);
    // PE32+: the directory count at 108, the directories from 112 on.
    if (img->magic == 0x20b && opt_size >= 112) {
        uint32_t ndirs = le32(data + opt + 108);
        const unsigned char *dirs = data + opt + 112;
        if (ndirs > (opt_size - 112) / 8)
            ndirs = (opt_size - 112) / 8;
        if (ndirs > 0) {
            img->export_rva = le32(dirs);
            img->export_size = le32(dirs + 4);
        }
        if (ndirs > 1) {
            img->import_rva = le32(dirs + 8);
            img->import_size = le32(dirs + 12);
        }
    }
    return 1;
}

// Where the loader would map rva from: *off and *file bytes of the file,
// then *zeros bytes of the zeros that fill a section past its data.
// 0 when rva lies in no section and beyond the headers.
static int locate(const sk_pe_image *img, uint32_t rva, size_t *off, size_t *file, size_t *zeros)
{
    for (unsigned i = 0; i < img->nsections; i++) {
        const unsigned char *s = img->data + img->sections + 40 * (size_t)i;
        uint32_t vsize = le32(s + 8), va = le32(s + 12), raw = le32(s + 16), ptr = le32(s + 20);
        uint32_t span = vsize ? vsize : raw;
        if (rva < va || rva - va >= span)
            continue;
        uint32_t k = rva - va;
        size_t data = 0;
        if (k < raw && ptr < img->size) {
            data = raw - k;
            if (data > span - k)
                data = span - k;
            if (ptr + (size_t)k >= img->size)
                data = 0;
            else if (data > img->size - ptr - k)
                data = img->size - ptr - k;
        }
        *off = (size_t)ptr + k;
        *file = data;
        // Bytes that the file lacks, inside the section's span, are zeros
        // in memory only when they lie past its raw data.
        *zeros = (k + data >= raw) ? span - k - data : 0;
        return 1;
    }
    return 0;
}

// Copies n bytes at rva into out. 0 when any of them is not mapped.
static int read_at(const sk_pe_image *img, uint32_t rva, void *out, size_t n)
{
    unsigned char *o = (unsigned char *)out;
    while (n) {
        size_t off, file, zeros;
        if (!locate(img, rva, &off, &file, &zeros) || file + zeros == 0)
            return 0;
        size_t take = file < n ? file : n;
        memcpy(o, img->data + off, take);
        o += take;
        n -= take;
        size_t z = zeros < n ? zeros : n;
        memset(o, 0, z);
        o += z;
        n -= z;
        if (take + z == 0 || (uint64_t)rva + take + z > 0xffffffffu)
            return n == 0;
        rva += (uint32_t)(take + z);
    }
    return 1;
}

// The NUL-terminated name at rva, at most sk_pe_max_name bytes.
static int name_at(const sk_pe_image *img, uint32_t rva, const char **name, size_t *len)
{
    size_t off, file, zeros;
    if (!locate(img, rva, &off, &file, &zeros))
        return 0;
    const unsigned char *p = img->data + off;
    size_t limit = file < (size_t)sk_pe_max_name ? file : (size_t)sk_pe_max_name;
    const void *nul = limit ? memchr(p, 0, limit) : NULL;
    if (nul)
        *len = (size_t)((const unsigned char *)nul - p);
    else if (file < (size_t)sk_pe_max_name && zeros > 0)
        *len = file; // ended by the section's zeros
    else
        return 0;
    *name = (const char *)p;
    return *len > 0;
}

int sk_pe_import_at(const sk_pe_image *img, unsigned index, sk_pe_import *out)
{
    if (img->magic != 0x20b || !img->import_rva || index >= sk_pe_max_imports)
        return 0;
    unsigned char d[20];
    if (!read_at(img, img->import_rva + 20 * index, d, sizeof d))
        return -1;
    uint32_t lookup = le32(d), name = le32(d + 12), first = le32(d + 16);
    // The loader stops at the entry that names no DLL.
    if (!name)
        return 0;
    if (!name_at(img, name, &out->name, &out->name_len))
        return -1;
    out->lookup_rva = lookup ? lookup : first;
    return 1;
}

int sk_pe_function_at(const sk_pe_image *img, uint32_t lookup_rva, unsigned index,
                      sk_pe_function *out)
{
    if (index >= sk_pe_max_functions || !lookup_rva)
        return 0;
    unsigned char t[8];
    if (!read_at(img, lookup_rva + 8 * index, t, sizeof t))
        return -1;
    uint32_t lo = le32(t), hi = le32(t + 4);
    if (!lo && !hi)
        return 0;
    if (hi & 0x80000000u) {
        out->name = NULL;
        out->name_len = 0;
        out->ordinal = lo & 0xffff;
        return 1;
    }
    if (hi)
        return -1;
    // A hint of two bytes, then the name.
    out->ordinal = 0;
    if (lo > 0xfffffffdu || !name_at(img, lo + 2, &out->name, &out->name_len))
        return -1;
    return 1;
}

int sk_pe_exports(const sk_pe_image *img, const sk_pe_function *fn)
{
    unsigned char e[40];
    if (img->magic != 0x20b || !img->export_rva || !read_at(img, img->export_rva, e, sizeof e))
        return 0;
    uint32_t base = le32(e + 16), nfuncs = le32(e + 20), nnames = le32(e + 24);
    uint32_t funcs = le32(e + 28), names = le32(e + 32), ords = le32(e + 36);
    if (nfuncs > sk_pe_max_functions)
        nfuncs = sk_pe_max_functions;
    if (nnames > sk_pe_max_functions)
        nnames = sk_pe_max_functions;
    uint32_t index;
    if (!fn->name) {
        if (fn->ordinal < base)
            return 0;
        index = fn->ordinal - base;
    } else {
        // A plain scan: a table out of order is read in full all the same.
        unsigned char o[2];
        uint32_t i;
        for (i = 0; i < nnames; i++) {
            unsigned char r[4];
            const char *name;
            size_t len;
            if (!read_at(img, names + 4 * i, r, 4) || !name_at(img, le32(r), &name, &len))
                continue;
            if (len == fn->name_len && memcmp(name, fn->name, len) == 0)
                break;
        }
        if (i == nnames || !read_at(img, ords + 2 * i, o, 2))
            return 0;
        index = le16(o);
    }
    unsigned char a[4];
    if (index >= nfuncs || !read_at(img, funcs + 4 * index, a, 4))
        return 0;
    return le32(a) != 0;
}

// The optional header's offset in the file, as sk_pe_open found it valid.
static uint32_t optional_header(const sk_pe_image *img)
{
    return le32(img->data + 60) + 24;
}

int sk_pe_delay_import_at(const sk_pe_image *img, unsigned index, sk_pe_import *out)
{
    if (img->magic != 0x20b || index >= sk_pe_max_imports)
        return 0;
    uint32_t opt = optional_header(img);
    uint32_t opt_size = le16(img->data + opt - 4);
    // The delay-load directory is the 14th; the image base at 24, 8 bytes.
    if (opt_size < 112 + 14 * 8 || le32(img->data + opt + 108) < 14)
        return 0;
    uint32_t dir = le32(img->data + opt + 112 + 13 * 8);
    uint32_t size = le32(img->data + opt + 112 + 13 * 8 + 4);
    // The table ends at its zero entry, or where the directory's size does.
    if (!dir || index >= size / 32)
        return 0;
    uint64_t base = sk_load_le(img->data + opt + 24, 8);
    unsigned char d[32];
    if ((uint64_t)dir + 32 * (uint64_t)index > 0xffffffffu || !read_at(img, dir + 32 * index, d, sizeof d))
        return -1;
    uint32_t attributes = le32(d);
    uint64_t name = le32(d + 4), names = le32(d + 16);
    if (!name)
        return 0;
    // Without the attribute's first bit, the fields are addresses, not RVAs
    // (the old form of the table).
    if (!(attributes & 1)) {
        if (name < base || name - base > 0xffffffffu || (names && (names < base || names - base > 0xffffffffu)))
            return -1;
        name -= base;
        names = names ? names - base : 0;
    }
    if (!name_at(img, (uint32_t)name, &out->name, &out->name_len))
        return -1;
    out->lookup_rva = (uint32_t)names;
    return 1;
}

int sk_pe_forwarder_at(const sk_pe_image *img, unsigned *index, const char **text, size_t *len)
{
    unsigned char e[40];
    if (img->magic != 0x20b || !img->export_rva || !read_at(img, img->export_rva, e, sizeof e))
        return 0;
    uint32_t nfuncs = le32(e + 20), funcs = le32(e + 28);
    if (nfuncs > sk_pe_max_functions)
        nfuncs = sk_pe_max_functions;
    for (; *index < nfuncs; ++*index) {
        unsigned char a[4];
        if ((uint64_t)funcs + 4 * (uint64_t)*index > 0xffffffffu || !read_at(img, funcs + 4 * *index, a, 4))
            return 0;
        // An address inside the export directory is a forwarder's text.
        uint32_t rva = le32(a);
        if (rva < img->export_rva || rva - img->export_rva >= img->export_size)
            continue;
        if (!name_at(img, rva, text, len))
            continue;
        ++*index;
        return 1;
    }
    return 0;
}
