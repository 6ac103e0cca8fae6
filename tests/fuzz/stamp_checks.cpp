// The launcher's record reader and sk-launcher's image stamping, held to
// what they promise. The stamped image is read again here, by code of the
// checks' own, from its headers to its record.
#include "fuzz_checks.h"

#include "record/record_parse.h"
#include "stamp.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace {

uint64_t le(const std::string &b, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= (uint64_t)(unsigned char)b[at + i] << (8 * i);
    return v;
}

uint64_t round_up(uint64_t v, uint64_t a)
{
    return (v + a - 1) / a * a;
}

bool all_zero(const std::string &b, size_t from, size_t to)
{
    for (size_t i = from; i < to; i++)
        if (b[i])
            return false;
    return true;
}

// The fields of a record as the format describes them, walked with sizes
// that are never subtracted from: each field's start and length, all of
// them (count may exceed the fields the launcher knows). False when the
// record is not whole.
bool walk_record(const std::string &r, std::vector<std::pair<size_t, size_t>> &fields, size_t &end)
{
    fields.clear();
    if (r.size() < 16 || r.size() > sk_record_max_size || r.compare(0, 8, SK_RECORD_MAGIC) != 0)
        return false;
    const uint64_t count = le(r, 8, 8);
    if (count < sk_record_fields)
        return false;
    size_t at = 16;
    for (uint64_t i = 0; i < count; i++) {
        if (at + 8 > r.size())
            return false;
        const uint64_t n = le(r, at, 8);
        if (n >= r.size() || at + 8 + n + 1 > r.size() || r[at + 8 + n] != '\0')
            return false;
        fields.push_back({at + 8, (size_t)n});
        at += 8 + n + 1;
    }
    end = at;
    return true;
}

// What sk_parse_record gives back, against the walk.
std::string compare_parse(const std::string &r)
{
    // A block of exactly the record's size, so that the sanitizer sees a
    // read beyond it.
    std::vector<unsigned char> block(r.begin(), r.end());
    const unsigned char *p = block.empty() ? nullptr : block.data();
    std::vector<unsigned char> none(1);
    if (!p)
        p = none.data();
    const char *field[sk_record_fields];
    const int got = sk_parse_record(p, r.size(), field);
    std::vector<std::pair<size_t, size_t>> fields;
    size_t end = 0;
    const bool whole = walk_record(r, fields, end);
    if (got != (whole ? 1 : 0))
        return whole ? "a whole record was refused" : "a damaged record was taken";
    if (!whole)
        return "";
    for (size_t i = 0; i < sk_record_fields; i++)
        if ((const unsigned char *)field[i] != p + fields[i].first)
            return "field " + std::to_string(i) + " points elsewhere than its bytes";
    // Written again from its fields, the record is its own bytes.
    std::vector<std::string> values;
    for (const auto &f : fields)
        values.push_back(r.substr(f.first, f.second));
    if (sk_stamp::build_record(values) != r.substr(0, end))
        return "the record's fields, written again, give other bytes";
    return "";
}

} // namespace

std::string check_record_input(const uint8_t *data, size_t size)
{
    const std::string input((const char *)data, size);
    std::string err = compare_parse(input);
    if (!err.empty())
        return "as a record: " + err;
    // The input's lines as the fields of a record that sk-launcher writes:
    // the launcher must take it, and find each field as it was.
    std::vector<std::string> values;
    size_t at = 0;
    while (values.size() < 40) {
        size_t nl = input.find('\n', at);
        values.push_back(input.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos)
            break;
        at = nl + 1;
    }
    values.resize(std::max(values.size(), (size_t)sk_record_fields));
    const std::string r = sk_stamp::build_record(values);
    if (r.size() > sk_record_max_size)
        return "";
    const char *field[sk_record_fields];
    if (!sk_parse_record((const unsigned char *)r.data(), r.size(), field))
        return "a record that sk-launcher writes was refused";
    for (size_t i = 0; i < sk_record_fields; i++)
        if (memcmp(field[i], values[i].data(), values[i].size()) != 0 || field[i][values[i].size()] != '\0')
            return "field " + std::to_string(i) + " came back otherwise";
    return compare_parse(r);
}

namespace {

const std::string anchor_magic(SK_ANCHOR_MAGIC, sizeof SK_ANCHOR_MAGIC);

// The bytes of out that the stamp may have changed within the template's
// length are those of [from, to) in changed; every other one must be in's.
std::string unchanged_but(const std::string &in, const std::string &out, size_t upto,
                          const std::vector<std::pair<size_t, size_t>> &changed)
{
    std::vector<bool> may(upto, false);
    for (const auto &c : changed)
        for (size_t i = c.first; i < c.second && i < upto; i++)
            may[i] = true;
    for (size_t i = 0; i < upto; i++)
        if (!may[i] && in[i] != out[i])
            return "byte " + std::to_string(i) + " of the template changed";
    return "";
}

std::string check_pe(const std::string &in, const std::string &out, const std::string &record, size_t anchor)
{
    const size_t pe = le(in, 0x3c, 4), opt = pe + 24;
    const size_t nsec = le(in, pe + 6, 2), table = opt + le(in, pe + 20, 2);
    const uint64_t sa = le(in, opt + 32, 4), fa = le(in, opt + 36, 4);
    const uint64_t image_size = le(in, opt + 56, 4);
    if (le(out, pe + 6, 2) != nsec + 1)
        return "not one section more";
    const size_t entry = table + 40 * nsec;
    const uint64_t va = le(out, entry + 12, 4), raw = le(out, entry + 20, 4);
    const uint64_t raw_size = le(out, entry + 16, 4);
    if (out.compare(entry, 8, std::string(".skrec\0\0", 8)) != 0 || le(out, entry + 8, 4) != record.size() ||
        va != image_size || va % sa != 0 || raw != round_up(in.size(), fa) ||
        raw_size != round_up(record.size(), fa) || le(out, entry + 36, 4) != 0x40000040 ||
        !all_zero(out, entry + 24, entry + 36))
        return "the new section header is not the record's, read only, at the template's ends";
    if (out.size() != raw + raw_size || out.compare(raw, record.size(), record) != 0 ||
        !all_zero(out, in.size(), raw) || !all_zero(out, raw + record.size(), out.size()))
        return "the file is not the template, zeros, the record and zeros";
    const uint64_t end = le(out, opt + 56, 4);
    if (end != round_up(va + record.size(), sa))
        return "SizeOfImage is not the new section's aligned end";
    if (le(out, opt + 8, 4) != le(in, opt + 8, 4) + raw_size)
        return "SizeOfInitializedData did not grow by the new section";
    // Every old section lies below the new one, inside the file.
    uint64_t anchor_rva = 0;
    bool found = false;
    for (size_t i = 0; i < nsec; i++) {
        const size_t s = table + 40 * i;
        const uint64_t s_vsize = le(out, s + 8, 4), s_va = le(out, s + 12, 4);
        const uint64_t s_raw_size = le(out, s + 16, 4), s_raw = le(out, s + 20, 4);
        if (s_va + std::max(s_vsize, s_raw_size) > va)
            return "a section reaches into the new one in memory";
        if (s_raw_size && s_raw + s_raw_size > in.size())
            return "a section's data lies beyond the template";
        if (s_raw_size && anchor >= s_raw && anchor + sk_anchor_size <= s_raw + std::min(s_raw_size, s_vsize)) {
            anchor_rva = anchor - s_raw + s_va;
            found = true;
        }
    }
    if (!found || anchor_rva + (uint64_t)le(out, anchor + 24, 8) != va)
        return "the anchor does not lead to the new section in memory";
    // The checksum: the sum of the file's words, the field's own bytes as
    // zeros, its carries folded in at the end.
    const size_t field = opt + 64;
    std::string zeroed = out;
    zeroed.replace(field, 4, 4, '\0');
    uint64_t sum = 0;
    for (size_t i = 0; i < zeroed.size(); i += 2)
        sum += le(zeroed, i, i + 1 < zeroed.size() ? 2 : 1);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    if (le(out, field, 4) != sum + out.size())
        return "the checksum is not the file's";
    return unchanged_but(in, out, in.size(),
                         {{pe + 6, pe + 8}, {opt + 8, opt + 12}, {opt + 56, opt + 60}, {opt + 64, opt + 68},
                          {entry, entry + 40}, {anchor + 24, anchor + 40}});
}

std::string check_elf(const std::string &in, const std::string &out, const std::string &record, size_t anchor)
{
    const size_t phoff = le(in, 32, 8), phnum = le(in, 56, 2);
    if (le(out, 32, 8) != phoff || le(out, 56, 2) != phnum)
        return "the program header table moved";
    if (le(out, 40, 8) != 0 || le(out, 60, 2) != 0 || le(out, 62, 2) != 0)
        return "section headers left";
    size_t lp = 0;
    for (size_t i = 0; i < phnum; i++)
        if (le(in, phoff + 56 * i, 4) == 1)
            lp = phoff + 56 * i;
    const uint64_t off = le(in, lp + 8, 8), vaddr = le(in, lp + 16, 8);
    const uint64_t filesz = le(in, lp + 32, 8), memsz = le(in, lp + 40, 8);
    if (memsz - filesz > sk_stamp::max_zero_fill)
        return "more zeros written than the limit";
    if (le(out, lp + 32, 8) != memsz + record.size() || le(out, lp + 40, 8) != memsz + record.size())
        return "the last PT_LOAD is not the template's grown by the record, all in the file";
    if (out.size() != off + memsz + record.size() || !all_zero(out, off + filesz, off + memsz) ||
        out.compare(off + memsz, std::string::npos, record) != 0)
        return "the file is not the template, the .bss as zeros and the record";
    const uint64_t record_vaddr = vaddr + memsz;
    bool found = false;
    for (size_t i = 0; i < phnum; i++) {
        const size_t ph = phoff + 56 * i;
        const uint64_t p_off = le(out, ph + 8, 8), p_vaddr = le(out, ph + 16, 8);
        const uint64_t p_filesz = le(out, ph + 32, 8), p_memsz = le(out, ph + 40, 8);
        if (p_filesz && p_off + p_filesz > out.size())
            return "a segment lies beyond the file";
        if (le(out, ph, 4) != 1)
            continue;
        if (p_vaddr + p_memsz > record_vaddr + record.size())
            return "a loadable segment lies above the record";
        // The template's own extent of the segment holds the anchor.
        const uint64_t held = ph == lp ? filesz : p_filesz;
        if (anchor >= p_off && anchor + sk_anchor_size <= p_off + held)
            found = anchor - p_off + p_vaddr + le(out, anchor + 24, 8) == record_vaddr;
    }
    if (!found)
        return "the anchor does not lead to the record in memory";
    return unchanged_but(in, out, off + filesz,
                         {{40, 48}, {60, 64}, {lp + 32, lp + 48}, {anchor + 24, anchor + 40}});
}

} // namespace

std::string check_image_input(const uint8_t *data, size_t size)
{
    if (size < 2)
        return "";
    // Two bytes choose the record's size, the rest is the template.
    const size_t script = (data[0] | (size_t)data[1] << 8) % 9000;
    const std::string record = sk_stamp::build_record(
        {"p.exe", "Z:\\x;", "PATH", "", "PATH", "./.libs/sk-p", std::string(script, 's')});
    const std::string in((const char *)data + 2, size - 2);
    std::string out = in, why;
    if (!sk_stamp::stamp_image(out, record, why)) {
        if (out != in)
            return "a refused template was changed";
        if (why.empty())
            return "a refusal without a reason";
        return "";
    }
    const size_t anchor = in.find(anchor_magic);
    if (anchor == std::string::npos || in.find(anchor_magic, anchor + 1) != std::string::npos ||
        out.find(anchor_magic) != anchor)
        return "stamped without one anchor";
    if (le(out, anchor + 32, 8) != record.size())
        return "the anchor does not hold the record's length";
    if (sk_stamp::kind_of(out) != sk_stamp::kind_of(in))
        return "the stamp changed the image's kind";
    std::string err = sk_stamp::kind_of(in) == sk_stamp::image_kind::pe ? check_pe(in, out, record, anchor)
                                                                          : check_elf(in, out, record, anchor);
    if (!err.empty())
        return err;
    // Refused as a launcher, or for an anchor that the .bss's zeros
    // completed at the end of the template's bytes.
    std::string again = out;
    if (sk_stamp::stamp_image(again, record, why) ||
        (why != "is a launcher already, not a template" &&
         why != "holds more than one launcher anchor: not a launcher template"))
        return "a stamped image was taken for a template";
    return "";
}
