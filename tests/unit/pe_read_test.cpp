// The PE reader against images laid out here byte by byte (pe_layout.h).
#include "pe_layout.h"

#include "walk/pe_read.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace pe_layout;

// One DLL "libfoo.dll" imported: "alpha" by name and ordinal 5.
layout one_import()
{
    // The sound image that most rows of ImportTables start from, each spoiling or changing one
    // place in it. Offsets are into the section; the RVA stored in a field is that offset plus
    // 0x1000.
    layout l;
    // The zeros are part of the layout: those at 20 end the descriptors and those at 0x50 end the
    // lookup table.
    l.section.assign(0x200, 0);
    l.import_rva = sec_rva;
    // Descriptor 0 at 0, the zero descriptor at 20; lookup table at 0x40.
    put32(l.section, 0, sec_rva + 0x40);
    put32(l.section, 12, str_at(l.section, 0x80, "libfoo.dll"));
    // The import address table at 0x60 stays zero here, so what is read has to come from the
    // lookup table.
    put32(l.section, 16, sec_rva + 0x60);
    // Two bytes of hint come before a function's name, so "alpha" itself begins at 0x92. The
    // length 2 is needed because the hint contains a NUL.
    put32(l.section, 0x40, str_at(l.section, 0x90, std::string("\x01\x00", 2) + "alpha"));
    put32(l.section, 0x48, 5);
    // The upper half of the 64-bit entry begun at 0x48. Its top bit marks an import by ordinal,
    // and the low half gives the 5.
    put32(l.section, 0x4c, 0x80000000u);
    return l;
}

// Turns an image into one line of text that a row can state whole. The result of opening goes to
// status; unless it is 1, img is not read and the text stays empty.
std::string read_all(const bytes &b, int *status)
{
    sk_pe_image img;
    std::string out;
    *status = sk_pe_open(b.data(), b.size(), &img);
    if (*status != 1)
        return out;
    // In decimal: 0x8664 shows as 34404 and 0x14c as 332.
    out += "machine " + std::to_string(img.machine) + ";";
    for (unsigned i = 0;; i++) {
        sk_pe_import imp;
        int r = sk_pe_import_at(&img, i, &imp);
        // Below 0 is damage and 0 the regular end. Both stop the loop, so the word is what keeps
        // them apart in the text.
        if (r < 0)
            out += "damaged;";
        if (r <= 0)
            break;
        out += std::string(imp.name, imp.name_len) + ":";
        for (unsigned j = 0;; j++) {
            sk_pe_function fn;
            int f = sk_pe_function_at(&img, imp.lookup_rva, j, &fn);
            // Damage in a lookup table ends this DLL's functions alone; the outer loop goes on to
            // the next descriptor.
            if (f < 0)
                out += " damaged";
            if (f <= 0)
                break;
            // A null name marks an import by ordinal.
            out += fn.name ? " " + std::string(fn.name, fn.name_len) : " #" + std::to_string(fn.ordinal);
        }
        out += ";";
    }
    return out;
}

} // namespace

TEST(PeRead, ImportTables)
{
    struct row {
        const char *comment;
        bytes image;
        int open;
        std::string imports;
    };
    std::vector<row> rows;
    rows.push_back({"by name and by ordinal", image_of(one_import()), 1,
                    "machine 34404;libfoo.dll: alpha #5;"});
    {
        layout l = one_import();
        put32(l.section, 0, 0); // no OriginalFirstThunk: the IAT is read
        // One entry, ended by the zeros at 0x68, so "#5" is not in the expected text.
        put32(l.section, 0x60, sec_rva + 0x90);
        rows.push_back({"the IAT read where no lookup table is", image_of(l), 1,
                        "machine 34404;libfoo.dll: alpha;"});
    }
    {
        bytes b = image_of(one_import());
        b[0] = 'X';
        rows.push_back({"no MZ", b, 0, ""});
    }
    {
        bytes b = image_of(one_import());
        put32(b, 60, 0x7fffffff);
        rows.push_back({"e_lfanew beyond the file", b, 0, ""});
    }
    {
        bytes b = image_of(one_import());
        // 70 bytes hold the DOS header, the PE signature at 0x40 and the machine at 0x44, and
        // break off there.
        b.resize(70);
        rows.push_back({"too short for its headers", b, 0, ""});
    }
    {
        layout l = one_import();
        // The image opens and the loop ends at once without "damaged;", although import_rva is
        // still set.
        l.machine = 0x14c;
        l.magic = 0x10b;
        rows.push_back({"a 32-bit image: its machine, no PE32+ directories", image_of(l), 1,
                        "machine 332;"});
    }
    {
        layout l = one_import();
        l.import_rva = 0x9000;
        rows.push_back({"an import directory outside every section", image_of(l), 1,
                        "machine 34404;damaged;"});
    }
    {
        layout l = one_import();
        // "libfoo.dll" fills 0x80 to 0x89, so the cut takes just its NUL. With a virtual size of
        // 0x200 the bytes after it read as zero and end the name. "alpha" at 0x90 is cut away as
        // well, hence the damage among the functions.
        l.section.resize(0x8a);
        l.vsize = 0x200;
        rows.push_back({"a name ended by the section's zeros past its data", image_of(l), 1,
                        "machine 34404;libfoo.dll: damaged;"});
    }
    {
        layout l = one_import();
        // The same cut, but vsize stays 0 and image_of then uses the raw size, 0x8a: no zeros
        // follow, the name has no end, and the import itself is damaged.
        l.section.resize(0x8a);
        rows.push_back({"a name running off the end of the file", image_of(l), 1,
                        "machine 34404;damaged;"});
    }
    {
        layout l = one_import();
        // The upper half of the first entry: a bit above the 32-bit RVA is set while the top bit,
        // which would make it an ordinal, is not.
        put32(l.section, 0x44, 0x00000100);
        rows.push_back({"a name entry with high bits set", image_of(l), 1,
                        "machine 34404;libfoo.dll: damaged;"});
    }
    {
        layout l = one_import();
        // The second descriptor starts at 20, so its name field is at 32. The zeros at 40 now end
        // the table.
        put32(l.section, 20, sec_rva + 0x40);
        put32(l.section, 32, sec_rva + 0x80); // a second descriptor naming it again
        rows.push_back({"the same DLL twice is listed twice", image_of(l), 1,
                        "machine 34404;libfoo.dll: alpha #5;libfoo.dll: alpha #5;"});
    }
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        int open = -1;
        // read_all sets open, so this line has to come before the check of it.
        EXPECT_EQ(read_all(c.image, &open), c.imports);
        EXPECT_EQ(open, c.open);
    }
}

TEST(PeRead, ExportLookups)
{
    // Exports: base 3, functions {0x1100, 0, 0x1104}, names "beta" -> 0,
    // "gamma" -> 1 (whose address is 0: not there).
    layout l;
    l.section.assign(0x200, 0);
    l.export_rva = sec_rva;
    // Fields of the export directory: the ordinal base at 16, the counts of functions and names at
    // 20 and 24, then the RVAs of the tables of addresses, names and name indexes.
    put32(l.section, 16, 3);
    put32(l.section, 20, 3);
    put32(l.section, 24, 2);
    put32(l.section, 28, sec_rva + 0x40);
    put32(l.section, 32, sec_rva + 0x60);
    put32(l.section, 36, sec_rva + 0x70);
    put32(l.section, 0x40, 0x1100);
    // The third address. The second, at 0x44, keeps its zero and is what both "gamma" and ordinal
    // 4 lead to.
    put32(l.section, 0x48, 0x1104);
    put32(l.section, 0x60, str_at(l.section, 0x80, "beta"));
    put32(l.section, 0x64, str_at(l.section, 0x88, "gamma"));
    // These 16-bit entries are indexes into the addresses, without the base: "gamma" has 1, which
    // is ordinal 4.
    put16(l.section, 0x70, 0);
    put16(l.section, 0x72, 1);
    bytes b = image_of(l);
    sk_pe_image img;
    ASSERT_EQ(sk_pe_open(b.data(), b.size(), &img), 1);
    struct row {
        const char *comment;
        const char *name;
        unsigned ordinal;
        int exported;
    };
    // With base 3 and three addresses the ordinals run from 3 to 5. Ordinal 5 is index 2 and
    // 0x1104; 6 would be index 3, one past the table.
    const row rows[] = {
        {"a name in the table", "beta", 0, 1},
        {"a name not in the table", "delta", 0, 0},
        {"a prefix of a name is not the name", "bet", 0, 0},
        {"a name whose address is 0", "gamma", 0, 0},
        {"the first ordinal", nullptr, 3, 1},
        {"an ordinal whose address is 0", nullptr, 4, 0},
        {"the last ordinal", nullptr, 5, 1},
        {"an ordinal below the base", nullptr, 2, 0},
        {"an ordinal past the table", nullptr, 6, 0},
    };
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        // With a null name the ordinal is what is asked for; with a name the rows leave the
        // ordinal at 0.
        sk_pe_function fn{c.name, c.name ? strlen(c.name) : 0, c.ordinal};
        EXPECT_EQ(sk_pe_exports(&img, &fn), c.exported);
    }
    // An image without an export directory exports nothing.
    bytes none = image_of(one_import());
    ASSERT_EQ(sk_pe_open(none.data(), none.size(), &img), 1);
    sk_pe_function fn{"alpha", 5, 0};
    EXPECT_EQ(sk_pe_exports(&img, &fn), 0);
}

// The delay-load directory's names, and how its end and its damage show.
std::string delay_names(const bytes &b)
{
    sk_pe_image img;
    if (sk_pe_open(b.data(), b.size(), &img) != 1)
        return "not open";
    std::string out;
    for (unsigned i = 0;; i++) {
        sk_pe_import imp;
        // The same convention as in read_all: 1 for an entry, 0 for the end, below 0 for damage.
        int r = sk_pe_delay_import_at(&img, i, &imp);
        if (r < 0)
            out += "damaged;";
        if (r <= 0)
            break;
        // The RVA of the names table in decimal: 0x1180 shows as 4480 and 0x1190 as 4496.
        out += std::string(imp.name, imp.name_len) + "@" + std::to_string(imp.lookup_rva) + ";";
    }
    return out;
}

TEST(PeRead, DelayLoadImports)
{
    // Entries of 32 bytes at 0: attributes, name, handle, IAT, names table.
    auto entry = [](layout &l, size_t at, uint32_t attributes, uint32_t name, uint32_t names) {
        // Attributes of 1 mean that the fields are RVAs, 0 that they are addresses. The handle at
        // 8 and the IAT at 12 are left zero.
        put32(l.section, at, attributes);
        put32(l.section, at + 4, name);
        put32(l.section, at + 16, names);
    };
    struct row {
        const char *comment;
        layout l;
        std::string names;
    };
    std::vector<row> rows;
    {
        layout l;
        l.section.assign(0x200, 0);
        l.delay_rva = sec_rva;
        l.delay_size = 3 * 32;
        entry(l, 0, 1, str_at(l.section, 0x100, "libone.dll"), sec_rva + 0x180);
        entry(l, 32, 1, str_at(l.section, 0x110, "libtwo.dll"), sec_rva + 0x190);
        rows.push_back({"two entries and the zero one, by RVA", l,
                        "libone.dll@4480;libtwo.dll@4496;"});
    }
    {
        layout l;
        l.section.assign(0x200, 0);
        // Low enough for an address to fit the entry's 32-bit fields, which the layout's default
        // base of 0x140000000 is not.
        l.image_base = 0x10000000;
        l.delay_rva = sec_rva;
        l.delay_size = 2 * 32;
        uint32_t name = str_at(l.section, 0x100, "libold.dll");
        // The name is stored as 0x10001100; less the base that is RVA 0x1100, where the string
        // lies.
        entry(l, 0, 0, 0x10000000 + name, 0x10000000 + sec_rva + 0x180);
        rows.push_back({"the old form: addresses, less the image base", l, "libold.dll@4480;"});
    }
    {
        layout l;
        l.section.assign(0x200, 0);
        l.delay_rva = sec_rva;
        // Room for one entry. The second is well formed but lies past the size, so "libtwo.dll"
        // must not show up.
        l.delay_size = 32;
        entry(l, 0, 1, str_at(l.section, 0x100, "libone.dll"), 0);
        entry(l, 32, 1, str_at(l.section, 0x110, "libtwo.dll"), 0);
        rows.push_back({"the directory's size ends the table before its zero entry", l,
                        "libone.dll@0;"});
    }
    {
        layout l;
        l.section.assign(0x200, 0);
        l.delay_rva = sec_rva;
        l.delay_size = 64;
        entry(l, 0, 1, 0x9000, 0);
        rows.push_back({"a name outside every section", l, "damaged;"});
    }
    {
        layout l;
        l.section.assign(0x200, 0);
        l.delay_rva = sec_rva;
        l.delay_size = 64;
        // Attributes 0 make 0x10 an address, and taking off the default base would go below zero.
        entry(l, 0, 0, 0x10, 0);
        rows.push_back({"an address below the image base", l, "damaged;"});
    }
    {
        layout l;
        l.section.assign(0x40, 0);
        // 16 bytes of the section are left for an entry of 32. They are all zero, yet this counts
        // as damage and not as the zero entry that ends the table.
        l.delay_rva = sec_rva + 0x30;
        l.delay_size = 64;
        rows.push_back({"an entry running off the section", l, "damaged;"});
    }
    // delay_rva is 0 here, and the text is empty: having no directory is not damage.
    rows.push_back({"no delay-load directory", one_import(), ""});
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        EXPECT_EQ(delay_names(image_of(c.l)), c.names);
    }
}

TEST(PeRead, Forwarders)
{
    // Exports at 0, size 0x100: four functions, the first and the third
    // forwarded (their addresses inside the directory), the second code,
    // the fourth a forwarder whose text runs off the file.
    layout l;
    l.section.assign(0x100, 0);
    l.export_rva = sec_rva;
    // The directory covers the whole section, so an address anywhere in the section marks a
    // forwarder, and 0x3000 in the second slot does not.
    l.export_size = 0x100;
    // Four functions and no names: forwarders are found through the addresses, so the table of
    // names is not needed.
    put32(l.section, 20, 4);
    put32(l.section, 28, sec_rva + 0x40);
    put32(l.section, 0x40, str_at(l.section, 0x80, "libtarget.realfn"));
    put32(l.section, 0x44, 0x3000);
    put32(l.section, 0x48, str_at(l.section, 0x98, "api-ms-win-core-x-l1-1-0.#12"));
    put32(l.section, 0x4c, sec_rva + 0xff);
    // The last byte of the file, with no NUL after it.
    l.section[0xff] = 'x';
    bytes b = image_of(l);
    sk_pe_image img;
    ASSERT_EQ(sk_pe_open(b.data(), b.size(), &img), 1);
    std::string got;
    const char *text;
    size_t len;
    // The loop has no step of its own: the call moves i on through the pointer, past the second
    // function, which is not forwarded. A result other than 1 ends it, so the fourth adds no text.
    for (unsigned i = 0; sk_pe_forwarder_at(&img, &i, &text, &len) == 1;)
        got += std::string(text, len) + ";";
    EXPECT_EQ(got, "libtarget.realfn;api-ms-win-core-x-l1-1-0.#12;");
    // An image without exports forwards nothing.
    bytes none = image_of(one_import());
    ASSERT_EQ(sk_pe_open(none.data(), none.size(), &img), 1);
    // Starts again from 0, as the i of the loop above is gone with it. The result must be exactly
    // 0 here.
    unsigned i = 0;
    EXPECT_EQ(sk_pe_forwarder_at(&img, &i, &text, &len), 0);
}
