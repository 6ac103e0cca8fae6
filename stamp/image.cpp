// The record, and putting it into a PE32+ or an ELF64 template image.
#include "stamp.h"

#include "launcher/record_format.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

namespace sk_stamp {

namespace {

uint64_t get(const std::string &b, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | (unsigned char)b[at + i];
    return v;
}

void put(std::string &b, size_t at, int bytes, uint64_t v)
{
    for (int i = 0; i < bytes; i++, v >>= 8)
        b[at + i] = (char)(v & 0xff);
}

void append(std::string &b, int bytes, uint64_t v)
{
    b.append((size_t)bytes, '\0');
    put(b, b.size() - bytes, bytes, v);
}

uint64_t align_up(uint64_t v, uint64_t a)
{
    return a ? (v + a - 1) / a * a : v;
}

// The file offset of the template's anchor: its magic, once in the file,
// with both numbers still 0.
bool find_anchor(const std::string &image, size_t &at, std::string &why)
{
    const std::string magic(SK_ANCHOR_MAGIC, sizeof SK_ANCHOR_MAGIC); // with its NUL
    at = image.find(magic);
    if (at == std::string::npos || at + sk_anchor_size > image.size()) {
        why = "holds no launcher anchor: not a launcher template";
        return false;
    }
    if (image.find(magic, at + 1) != std::string::npos) {
        why = "holds more than one launcher anchor: not a launcher template";
        return false;
    }
    if (get(image, at + 24, 8) != 0 || get(image, at + 32, 8) != 0) {
        why = "is a launcher already, not a template";
        return false;
    }
    return true;
}

void patch_anchor(std::string &image, size_t at, int64_t distance, uint64_t length)
{
    put(image, at + 24, 8, (uint64_t)distance);
    put(image, at + 32, 8, length);
}

// The PE checksum: 16-bit words summed with their carries folded in, the
// checksum field itself taken as 0, plus the file's length.
uint32_t pe_checksum(const std::string &image, size_t field)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < image.size(); i += 2) {
        if (i == field || i == field + 2)
            continue;
        uint32_t w = (unsigned char)image[i];
        if (i + 1 < image.size())
            w |= (uint32_t)(unsigned char)image[i + 1] << 8;
        sum += w;
        sum = (sum & 0xffff) + (sum >> 16);
    }
    sum = (sum & 0xffff) + (sum >> 16);
    return (uint32_t)(sum + image.size());
}

bool stamp_pe(std::string &image, const std::string &record, std::string &why)
{
    if (image.size() < 0x40)
        return why = "is too short for a PE image", false;
    size_t pe = (size_t)get(image, 0x3c, 4);
    if (pe + 24 > image.size() || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
        return why = "is not a PE image", false;
    size_t coff = pe + 4;
    size_t nsec = (size_t)get(image, coff + 2, 2);
    size_t opt_size = (size_t)get(image, coff + 16, 2);
    size_t opt = coff + 20;
    if (opt + opt_size > image.size() || opt_size < 112 || get(image, opt, 2) != 0x20b)
        return why = "is not a PE32+ image", false;
    uint64_t sect_align = get(image, opt + 32, 4), file_align = get(image, opt + 36, 4);
    uint64_t headers = get(image, opt + 60, 4);
    size_t table = opt + opt_size;
    if (table + 40 * nsec > image.size())
        return why = "has a damaged section table", false;

    size_t anchor;
    if (!find_anchor(image, anchor, why))
        return false;

    uint64_t va_end = 0, first_raw = headers;
    int64_t anchor_rva = -1;
    for (size_t i = 0; i < nsec; i++) {
        size_t s = table + 40 * i;
        uint64_t vsize = get(image, s + 8, 4), va = get(image, s + 12, 4);
        uint64_t raw_size = get(image, s + 16, 4), raw = get(image, s + 20, 4);
        va_end = std::max(va_end, va + std::max(vsize, raw_size));
        if (raw_size && raw < first_raw)
            first_raw = raw;
        if (raw_size && anchor >= raw && anchor + sk_anchor_size <= raw + std::min(raw_size, vsize))
            anchor_rva = (int64_t)(anchor - raw + va);
    }
    if (anchor_rva < 0)
        return why = "holds its anchor outside every section: not a launcher template", false;
    // The new section's header goes after the last one, in the headers'
    // space, which must not reach the first section's data.
    size_t entry = table + 40 * nsec;
    if (entry + 40 > headers || entry + 40 > first_raw)
        return why = "has no room for one more section header", false;
    for (size_t i = entry; i < entry + 40; i++)
        if (image[i] != '\0')
            return why = "has no room for one more section header", false;

    uint64_t va = align_up(va_end, sect_align);
    uint64_t raw = align_up(image.size(), file_align);
    uint64_t raw_size = align_up(record.size(), file_align);
    if (va + record.size() > 0xffffffffu || raw + raw_size > 0xffffffffu)
        return why = "would grow beyond what a PE image can hold", false;
    memcpy(&image[entry], ".skrec\0\0", 8);
    put(image, entry + 8, 4, record.size());
    put(image, entry + 12, 4, va);
    put(image, entry + 16, 4, raw_size);
    put(image, entry + 20, 4, raw);
    // Initialized data, read only.
    put(image, entry + 36, 4, 0x40000040);
    put(image, coff + 2, 2, nsec + 1);
    put(image, opt + 8, 4, get(image, opt + 8, 4) + raw_size);
    put(image, opt + 56, 4, align_up(va + record.size(), sect_align));

    image.resize(raw, '\0');
    image += record;
    image.resize(raw + raw_size, '\0');
    patch_anchor(image, anchor, (int64_t)va - anchor_rva, record.size());
    put(image, opt + 64, 4, pe_checksum(image, opt + 64));
    return true;
}

bool stamp_elf(std::string &image, const std::string &record, std::string &why)
{
    if (image.size() < 64 || image[4] != 2 || image[5] != 1)
        return why = "is not a 64-bit little-endian ELF image", false;
    uint64_t type = get(image, 16, 2);
    if (type != 2 && type != 3)
        return why = "is not an ELF executable", false;
    uint64_t phoff = get(image, 32, 8);
    size_t phentsize = (size_t)get(image, 54, 2), phnum = (size_t)get(image, 56, 2);
    if (phentsize != 56 || phoff + phentsize * phnum > image.size())
        return why = "has a damaged program header table", false;

    size_t anchor;
    if (!find_anchor(image, anchor, why))
        return false;

    const uint64_t pt_load = 1;
    size_t last = 0;
    bool any = false;
    for (size_t i = 0; i < phnum; i++)
        if (get(image, phoff + i * 56, 4) == pt_load)
            last = i, any = true;
    if (!any)
        return why = "has no loadable segment", false;
    size_t lp = phoff + last * 56;
    uint64_t l_off = get(image, lp + 8, 8), l_vaddr = get(image, lp + 16, 8);
    uint64_t l_filesz = get(image, lp + 32, 8), l_memsz = get(image, lp + 40, 8);
    uint64_t cut = l_off + l_filesz;
    if (cut > image.size() || l_memsz < l_filesz)
        return why = "has a damaged last loadable segment", false;

    // The last PT_LOAD grows at its end in the file and in memory: nothing
    // that the loader reads may lie beyond it in either.
    int64_t anchor_vaddr = -1;
    for (size_t i = 0; i < phnum; i++) {
        size_t ph = phoff + i * 56;
        uint64_t off = get(image, ph + 8, 8), vaddr = get(image, ph + 16, 8);
        uint64_t filesz = get(image, ph + 32, 8), memsz = get(image, ph + 40, 8);
        if (filesz && off + filesz > cut)
            return why = "has segment data after its last loadable segment", false;
        if (get(image, ph, 4) == pt_load) {
            if (vaddr + memsz > l_vaddr + l_memsz)
                return why = "has a loadable segment above its last one in memory", false;
            if (anchor >= off && anchor + sk_anchor_size <= off + filesz)
                anchor_vaddr = (int64_t)(anchor - off + vaddr);
        }
    }
    if (phoff + phentsize * phnum > cut)
        return why = "has its program headers after its last loadable segment", false;
    if (anchor_vaddr < 0)
        return why = "holds its anchor outside every loadable segment: not a launcher template", false;

    // The section headers and the sections outside the segments (symbols,
    // notes of the tools) go: nothing at run time reads them. The zeros keep
    // the .bss what it was.
    image.resize(cut);
    image.append(l_memsz - l_filesz, '\0');
    uint64_t record_vaddr = l_vaddr + l_memsz;
    image += record;
    put(image, lp + 32, 8, l_memsz + record.size());
    put(image, lp + 40, 8, l_memsz + record.size());
    put(image, 40, 8, 0); // e_shoff
    put(image, 60, 2, 0); // e_shnum
    put(image, 62, 2, 0); // e_shstrndx
    patch_anchor(image, anchor, (int64_t)record_vaddr - anchor_vaddr, record.size());
    return true;
}

} // namespace

std::string build_record(const std::vector<std::string> &fields)
{
    std::string r(SK_RECORD_MAGIC, sk_record_magic_size);
    append(r, 8, fields.size());
    for (const auto &f : fields) {
        append(r, 8, f.size());
        r += f;
        r += '\0';
    }
    return r;
}

image_kind kind_of(const std::string &image)
{
    if (image.compare(0, 4, "\x7f" "ELF") == 0)
        return image_kind::elf;
    if (image.compare(0, 2, "MZ") == 0)
        return image_kind::pe;
    return image_kind::unknown;
}

bool stamp_image(std::string &image, const std::string &record, std::string &why)
{
    switch (kind_of(image)) {
    case image_kind::pe:
        return stamp_pe(image, record, why);
    case image_kind::elf:
        return stamp_elf(image, record, why);
    default:
        why = "is neither a PE nor an ELF image: not a launcher template";
        return false;
    }
}

} // namespace sk_stamp
