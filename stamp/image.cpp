// The record, and putting it into a PE32+ or an ELF64 template image.
#include "stamp.h"

#include "record/record_write.h"
#include "support/support.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

namespace sk_stamp {

namespace {

unsigned char *bytes_at(std::string &b, size_t at)
{
    return (unsigned char *)&b[at];
}

uint64_t get(const std::string &b, size_t at, int bytes)
{
    return sk_load_le((const unsigned char *)b.data() + at, bytes);
}

void put(std::string &b, size_t at, int bytes, uint64_t v)
{
    sk_store_le(bytes_at(b, at), bytes, v);
}

uint64_t align_up(uint64_t v, uint64_t a)
{
    return a ? (v + a - 1) / a * a : v;
}

// 1 when the len bytes at at lie inside size bytes; no sum can wrap.
bool within(uint64_t at, uint64_t len, uint64_t size)
{
    return at <= size && len <= size - at;
}

bool power_of_two(uint64_t v)
{
    return v && !(v & (v - 1));
}

std::string hex(uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), digits[v & 15]);
        v >>= 4;
    } while (v);
    return "0x" + s;
}

// A section's name as a diagnostic shows it: its bytes are the file's.
std::string section_name(const std::string &image, size_t at)
{
    std::string name;
    for (size_t i = at; i < at + 8 && image[i]; i++)
        name += image[i] > ' ' && image[i] < 0x7f ? image[i] : '?';
    return name;
}

// The file offset of the template's anchor: its magic, once in the file,
// with both numbers still 0.
bool find_anchor(const std::string &image, size_t &at, std::string &why)
{
    const std::string magic(SK_ANCHOR_MAGIC, sizeof SK_ANCHOR_MAGIC); // with its NUL
    at = image.find(magic);
    if (at == std::string::npos || !within(at, sk_anchor_size, image.size())) {
        why = "holds no launcher anchor: not a launcher template";
        return false;
    }
    if (image.find(magic, at + 1) != std::string::npos) {
        why = "holds more than one launcher anchor: not a launcher template";
        return false;
    }
    if (!sk_anchor_is_blank((const unsigned char *)image.data() + at)) {
        why = "is a launcher already, not a template";
        return false;
    }
    return true;
}

void patch_anchor(std::string &image, size_t at, int64_t distance, uint64_t length)
{
    sk_write_anchor(bytes_at(image, at), distance, length);
}

// The PE checksum: 16-bit words summed with their carries folded in, the
// four bytes of the checksum field itself taken as 0 (wherever the headers
// put them), plus the file's length.
uint32_t pe_checksum(const std::string &image, size_t field)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < image.size(); i += 2) {
        uint32_t w = 0;
        for (size_t k = 0; k < 2 && i + k < image.size(); k++)
            if (i + k < field || i + k >= field + 4)
                w |= (uint32_t)(unsigned char)image[i + k] << (8 * k);
        sum += w;
        sum = (sum & 0xffff) + (sum >> 16);
    }
    sum = (sum & 0xffff) + (sum >> 16);
    return (uint32_t)(sum + image.size());
}

const uint64_t pe_limit = 0xffffffffu;
// The data directory of the certificate table, whose address is a file
// offset: a signature covers the file as it is.
const size_t pe_security_directory = 4;

// Longer than a screen for a reason: one walk down the headers, each value
// checked against the file just before the next step uses it as an offset;
// cut into parts, each part would have to check again what the one before
// it had checked.
bool stamp_pe(std::string &image, const std::string &record, std::string &why)
{
    const uint64_t size = image.size();
    if (size < 0x40)
        return why = "is too short for a PE image", false;
    uint64_t signature = get(image, 0x3c, 4);
    if (!within(signature, 24, size) || image.compare(signature, 4, std::string("PE\0\0", 4)) != 0)
        return why = "is not a PE image", false;
    uint64_t coff = signature + 4;
    uint64_t nsec = get(image, coff + 2, 2);
    uint64_t optional_size = get(image, coff + 16, 2);
    uint64_t optional = coff + 20;
    if (!within(optional, optional_size, size) || optional_size < 112 || get(image, optional, 2) != 0x20b)
        return why = "is not a PE32+ image", false;
    uint64_t sect_align = get(image, optional + 32, 4), file_align = get(image, optional + 36, 4);
    uint64_t image_size = get(image, optional + 56, 4), headers = get(image, optional + 60, 4);
    uint64_t ndirs = get(image, optional + 108, 4);
    // The limits that the format sets and a loader holds an image to.
    if (!power_of_two(file_align) || file_align < 0x200 || file_align > 0x10000)
        return why = "has a FileAlignment of " + hex(file_align) +
                     ", not a power of two from 0x200 to 0x10000", false;
    if (!power_of_two(sect_align) || sect_align < file_align)
        return why = "has a SectionAlignment of " + hex(sect_align) +
                     ", not a power of two at least its FileAlignment", false;
    if (ndirs > (optional_size - 112) / 8)
        return why = "has more data directories than its optional header holds", false;
    uint64_t table = optional + optional_size;
    if (!within(table, 40 * nsec, size))
        return why = "has a damaged section table", false;
    if (headers < table + 40 * nsec || headers > size)
        return why = "has a SizeOfHeaders of " + hex(headers) +
                     ", short of its section table or beyond the file", false;
    if (ndirs > pe_security_directory && get(image, optional + 112 + 8 * pe_security_directory + 4, 4) != 0)
        return why = "carries a certificate table: a signature, which no stamped copy of it could keep",
               false;

    size_t anchor;
    if (!find_anchor(image, anchor, why))
        return false;

    // Sections in ascending order in memory, each at its alignment, their
    // data inside the file after the headers.
    uint64_t va_end = headers;
    int64_t anchor_rva = -1;
    for (uint64_t i = 0; i < nsec; i++) {
        uint64_t s = table + 40 * i;
        uint64_t vsize = get(image, s + 8, 4), va = get(image, s + 12, 4);
        uint64_t raw_size = get(image, s + 16, 4), raw = get(image, s + 20, 4);
        if (va % sect_align != 0 || va < va_end)
            return why = "has its section " + section_name(image, s) +
                         " out of order or out of alignment in memory", false;
        va_end = va + std::max(vsize, raw_size);
        if (!raw_size)
            continue;
        if (!within(raw, raw_size, size))
            return why = "has its section " + section_name(image, s) + " beyond the end of the file", false;
        if (raw < headers)
            return why = "has its section " + section_name(image, s) + " inside its headers", false;
        if (anchor >= raw && anchor + sk_anchor_size <= raw + std::min(raw_size, vsize))
            anchor_rva = (int64_t)(anchor - raw + va);
    }
    if (anchor_rva < 0)
        return why = "holds its anchor outside every section: not a launcher template", false;
    // The new section begins where the image ends in memory, which a
    // SizeOfImage other than the sections' aligned end leaves in doubt.
    if (image_size != align_up(va_end, sect_align))
        return why = "has a SizeOfImage of " + hex(image_size) + ", not the aligned end of its sections",
               false;
    // The new section's header goes after the last one, in the headers'
    // space, where no data directory may point.
    uint64_t entry = table + 40 * nsec;
    if (entry + 40 > headers || nsec >= 0xffff)
        return why = "has no room for one more section header", false;
    for (uint64_t i = entry; i < entry + 40; i++)
        if (image[i] != '\0')
            return why = "has no room for one more section header", false;
    for (uint64_t d = 0; d < ndirs; d++) {
        uint64_t rva = get(image, optional + 112 + 8 * d, 4), len = get(image, optional + 116 + 8 * d, 4);
        if (d != pe_security_directory && len && rva < entry + 40 && rva + len > entry)
            return why = "has no room for one more section header", false;
    }

    uint64_t va = image_size;
    uint64_t raw = align_up(size, file_align);
    uint64_t raw_size = align_up(record.size(), file_align);
    uint64_t end = align_up(va + record.size(), sect_align);
    uint64_t init_data = get(image, optional + 8, 4) + raw_size;
    if (end > pe_limit || raw + raw_size > pe_limit || init_data > pe_limit)
        return why = "would grow beyond what a PE image can hold", false;
    memcpy(&image[entry], ".skrec\0\0", 8);
    put(image, entry + 8, 4, record.size());
    put(image, entry + 12, 4, va);
    put(image, entry + 16, 4, raw_size);
    put(image, entry + 20, 4, raw);
    // Initialized data, read only.
    put(image, entry + 36, 4, 0x40000040);
    put(image, coff + 2, 2, nsec + 1);
    put(image, optional + 8, 4, init_data);
    put(image, optional + 56, 4, end);

    image.resize(raw, '\0');
    image += record;
    image.resize(raw + raw_size, '\0');
    patch_anchor(image, anchor, (int64_t)va - anchor_rva, record.size());
    put(image, optional + 64, 4, pe_checksum(image, optional + 64));
    return true;
}

// Longer than a screen for the reason stamp_pe is: one checked walk down
// the headers.
bool stamp_elf(std::string &image, const std::string &record, std::string &why)
{
    const uint64_t size = image.size();
    if (size < 64 || image[4] != 2 || image[5] != 1)
        return why = "is not a 64-bit little-endian ELF image", false;
    uint64_t type = get(image, 16, 2);
    if (type != 2 && type != 3)
        return why = "is not an ELF executable", false;
    uint64_t phoff = get(image, 32, 8);
    uint64_t phentsize = get(image, 54, 2), phnum = get(image, 56, 2);
    // The stamp writes into the ELF header, the table and the anchor: none
    // may overlap another.
    if (phentsize != 56 || phoff < 64 || !within(phoff, phentsize * phnum, size))
        return why = "has a damaged program header table", false;

    size_t anchor;
    if (!find_anchor(image, anchor, why))
        return false;
    if (anchor < 64 || (anchor < phoff + phentsize * phnum && anchor + sk_anchor_size > phoff))
        return why = "holds its anchor inside its headers: not a launcher template", false;

    const uint64_t pt_load = 1;
    uint64_t last = 0;
    bool any = false;
    for (uint64_t i = 0; i < phnum; i++) {
        uint64_t ph = phoff + i * 56;
        uint64_t off = get(image, ph + 8, 8), vaddr = get(image, ph + 16, 8);
        uint64_t filesz = get(image, ph + 32, 8), memsz = get(image, ph + 40, 8);
        // A loadable segment with no bytes in the file still has its place
        // there, where the last one grows.
        const bool load = get(image, ph, 4) == pt_load;
        if ((filesz || load) && !within(off, filesz, size))
            return why = "has a segment beyond the end of the file", false;
        if (!load)
            continue;
        if (memsz < filesz || memsz > UINT64_MAX - vaddr)
            return why = "has a damaged loadable segment", false;
        last = i;
        any = true;
    }
    if (!any)
        return why = "has no loadable segment", false;
    uint64_t lp = phoff + last * 56;
    uint64_t l_off = get(image, lp + 8, 8), l_vaddr = get(image, lp + 16, 8);
    uint64_t l_filesz = get(image, lp + 32, 8), l_memsz = get(image, lp + 40, 8);
    uint64_t cut = l_off + l_filesz;
    uint64_t zeros = l_memsz - l_filesz;
    if (zeros > max_zero_fill)
        return why = "has a .bss of " + std::to_string(zeros) + " bytes, more than the " +
                     std::to_string(max_zero_fill) + " that a launcher may hold as zeros", false;
    uint64_t record_vaddr = l_vaddr + l_memsz;
    if (record.size() > UINT64_MAX - record_vaddr)
        return why = "would grow beyond the address space", false;

    // The last PT_LOAD grows at its end in the file and in memory: nothing
    // that the loader reads may lie beyond it in either.
    uint64_t anchor_vaddr = 0;
    bool anchor_found = false;
    for (uint64_t i = 0; i < phnum; i++) {
        uint64_t ph = phoff + i * 56;
        uint64_t off = get(image, ph + 8, 8), vaddr = get(image, ph + 16, 8);
        uint64_t filesz = get(image, ph + 32, 8), memsz = get(image, ph + 40, 8);
        if (filesz && !within(off, filesz, cut))
            return why = "has segment data after its last loadable segment", false;
        if (get(image, ph, 4) == pt_load) {
            if (vaddr + memsz > record_vaddr)
                return why = "has a loadable segment above its last one in memory", false;
            if (anchor >= off && anchor + sk_anchor_size <= off + filesz) {
                anchor_vaddr = anchor - off + vaddr;
                anchor_found = true;
            }
        }
    }
    if (!within(phoff, phentsize * phnum, cut))
        return why = "has its program headers after its last loadable segment", false;
    if (!anchor_found)
        return why = "holds its anchor outside every loadable segment: not a launcher template", false;
    // The anchor holds the distance as a signed number.
    if (record_vaddr - anchor_vaddr > (uint64_t)INT64_MAX)
        return why = "would put its record too far from its anchor", false;

    // The section headers and the sections outside the segments (symbols,
    // notes of the tools) go: nothing at run time reads them. The zeros keep
    // the .bss what it was.
    image.resize(cut);
    image.append(zeros, '\0');
    image += record;
    put(image, lp + 32, 8, l_memsz + record.size());
    put(image, lp + 40, 8, l_memsz + record.size());
    put(image, 40, 8, 0); // e_shoff
    put(image, 60, 2, 0); // e_shnum
    put(image, 62, 2, 0); // e_shstrndx
    patch_anchor(image, anchor, (int64_t)(record_vaddr - anchor_vaddr), record.size());
    return true;
}

} // namespace

std::string build_record(const std::vector<std::string> &fields)
{
    std::vector<const char *> field;
    std::vector<unsigned long long> len;
    for (const auto &f : fields) {
        field.push_back(f.data());
        len.push_back(f.size());
    }
    std::string r(sk_record_size(len.data(), len.size()), '\0');
    sk_write_record(bytes_at(r, 0), field.data(), len.data(), len.size());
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
    if (image.size() > max_template_size) {
        why = "is larger than " + std::to_string(max_template_size) + " bytes, more than a template may be";
        return false;
    }
    if (record.empty() || record.size() > max_record_size) {
        why = "cannot take a record of " + std::to_string(record.size()) + " bytes (at most " +
              std::to_string(max_record_size) + ")";
        return false;
    }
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
