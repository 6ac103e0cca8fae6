// PE32+ images laid out in memory byte by byte, for the tests of the PE
// reader and of the walk: one section at RVA 0x1000, file offset 0x200,
// holding whatever a case puts there.
#ifndef SK_TESTS_PE_LAYOUT_H
#define SK_TESTS_PE_LAYOUT_H

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pe_layout {

typedef std::vector<unsigned char> bytes;

inline void put16(bytes &b, size_t at, unsigned v)
{
    b[at] = (unsigned char)v;
    b[at + 1] = (unsigned char)(v >> 8);
}

inline void put32(bytes &b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xffff);
    put16(b, at + 2, v >> 16);
}

constexpr uint32_t sec_rva = 0x1000, sec_off = 0x200;

struct layout {
    unsigned machine = 0x8664, magic = 0x20b;
    bytes section;          // the section's raw data
    uint32_t vsize = 0;     // 0: its raw size
    uint32_t import_rva = 0, export_rva = 0, export_size = 0;
    uint32_t delay_rva = 0, delay_size = 0;
    uint64_t image_base = 0x140000000ull;
};

inline bytes image_of(const layout &l)
{
    bytes b(sec_off + l.section.size(), 0);
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 60, 0x40);
    memcpy(&b[0x40], "PE\0\0", 4);
    put16(b, 0x44, l.machine);
    put16(b, 0x46, 1);
    put16(b, 0x54, 240);
    put16(b, 0x58, l.magic);
    put32(b, 0x58 + 108, 16);
    put32(b, 0x58 + 24, (uint32_t)l.image_base);
    put32(b, 0x58 + 28, (uint32_t)(l.image_base >> 32));
    put32(b, 0x58 + 112, l.export_rva);
    put32(b, 0x58 + 116, l.export_size);
    put32(b, 0x58 + 120, l.import_rva);
    put32(b, 0x58 + 112 + 13 * 8, l.delay_rva);
    put32(b, 0x58 + 112 + 13 * 8 + 4, l.delay_size);
    size_t s = 0x58 + 240;
    memcpy(&b[s], ".idata", 6);
    put32(b, s + 8, l.vsize ? l.vsize : (uint32_t)l.section.size());
    put32(b, s + 12, sec_rva);
    put32(b, s + 16, (uint32_t)l.section.size());
    put32(b, s + 20, sec_off);
    std::copy(l.section.begin(), l.section.end(), b.begin() + sec_off);
    return b;
}

// Writes s and its NUL at offset at of the section; returns its RVA.
inline uint32_t str_at(bytes &sec, size_t at, const std::string &s)
{
    if (sec.size() < at + s.size() + 1)
        sec.resize(at + s.size() + 1, 0);
    memcpy(&sec[at], s.c_str(), s.size() + 1);
    return sec_rva + (uint32_t)at;
}


} // namespace pe_layout

#endif
