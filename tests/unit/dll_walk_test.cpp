// The walk of a program's DLLs over a world held in memory: images laid out
// here (pe_layout.h), found by name in any case as Windows finds them, so
// that the launcher's diagnosis and sk-launcher's install walk are held to
// the loader's rules on every host.
#include "pe_layout.h"

#include "walk/dll_walk.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace pe_layout;

// An image: the DLLs it imports, each with its functions ("#N" for an
// ordinal), and the names it exports (ordinals from 1, in this order).
struct image_spec {
    // The order matters, since the walk follows the imports as they are listed. A DLL may have an
    // empty list of functions: it is then still imported, but there is nothing to look up in it.
    std::vector<std::pair<std::string, std::vector<std::string>>> imports;
    std::vector<std::string> exports;
    // The defaults describe an x86-64 image in the PE32+ format, the kind the walk accepts. Tests
    // change one or both to get an image of the wrong kind.
    unsigned machine = 0x8664, magic = 0x20b;
};

// Room for n bytes at the end of the section, 8-aligned; returns its offset.
size_t take(bytes &sec, size_t n)
{
    // Rounding up to a multiple of 8 turns a size of 13 into offset 16. The new bytes are zero,
    // and the tables rely on that for their end entries. Growing may move the section's memory, so
    // callers keep offsets and not pointers.
    size_t at = (sec.size() + 7) & ~(size_t)7;
    sec.resize(at + n, 0);
    return at;
}

// With a hint of 2, two zero bytes come before the string, as a PE import-by-name entry has a
// 16-bit hint there. The address returned is that of the entry's start, hint included.
uint32_t text(bytes &sec, const std::string &s, size_t hint = 0)
{
    size_t at = take(sec, hint + s.size() + 1);
    memcpy(&sec[at + hint], s.c_str(), s.size() + 1);
    return sec_rva + (uint32_t)at;
}

bytes image(const image_spec &s)
{
    layout l;
    size_t n = s.imports.size();
    if (n) {
        // One descriptor of 20 bytes more than there are DLLs: the last one stays zero and ends
        // the list.
        l.import_rva = sec_rva + (uint32_t)take(l.section, (n + 1) * 20);
        for (size_t i = 0; i < n; i++) {
            const std::vector<std::string> &fns = s.imports[i].second;
            // Entries are 8 bytes, the PE32+ size, with a zero one at the end. They keep that size
            // when s.magic says PE32, because such images serve to be refused before their imports
            // are read.
            size_t table = take(l.section, (fns.size() + 1) * 8);
            for (size_t j = 0; j < fns.size(); j++) {
                if (fns[j][0] == '#') {
                    put32(l.section, table + 8 * j, (uint32_t)atoi(fns[j].c_str() + 1));
                    // The top bit of the 64-bit entry marks an import by ordinal. It falls in the
                    // upper half, which is written 4 bytes further on as the entry is
                    // little-endian.
                    put32(l.section, table + 8 * j + 4, 0x80000000u);
                } else {
                    put32(l.section, table + 8 * j, text(l.section, fns[j], 2));
                }
            }
            size_t d = l.import_rva - sec_rva + 20 * i;
            // The lookup table at 0 and the address table at 16 are one and the same here, as in a
            // file that no loader has filled in yet. The field at 12 is the address of the DLL's
            // name.
            put32(l.section, d, sec_rva + (uint32_t)table);
            put32(l.section, d + 12, text(l.section, s.imports[i].first));
            put32(l.section, d + 16, sec_rva + (uint32_t)table);
        }
    }
    if (!s.exports.empty()) {
        uint32_t k = (uint32_t)s.exports.size();
        size_t dir = take(l.section, 40), funcs = take(l.section, 4 * k),
               names = take(l.section, 4 * k), ords = take(l.section, 2 * k);
        // The ordinal base is 1 and the table of ordinals holds plain indexes from 0, so the
        // second name is reached as "#2".
        put32(l.section, dir + 16, 1);
        put32(l.section, dir + 20, k);
        put32(l.section, dir + 24, k);
        put32(l.section, dir + 28, sec_rva + (uint32_t)funcs);
        put32(l.section, dir + 32, sec_rva + (uint32_t)names);
        put32(l.section, dir + 36, sec_rva + (uint32_t)ords);
        for (uint32_t i = 0; i < k; i++) {
            put32(l.section, funcs + 4 * i, sec_rva);
            put32(l.section, names + 4 * i, text(l.section, s.exports[i]));
            put16(l.section, ords + 2 * i, i);
        }
        l.export_rva = sec_rva + (uint32_t)dir;
        // The size is taken after the loop so that it covers the name strings as well, which are
        // added to the section behind the tables.
        l.export_size = (uint32_t)(l.section.size() - dir);
    }
    l.machine = s.machine;
    l.magic = s.magic;
    return image_of(l);
}

// The files of a world, by "DIR/NAME" as the system spells the name; a
// file whose bytes are empty cannot be read, for the reason in why.
struct world {
    std::map<std::string, bytes> files;
    std::string why;
    std::string events; // the missing entries told, in order
};

// Only A to Z are folded; bytes beyond ASCII have to match exactly.
std::string folded(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return s;
}

// The copy returned has the spelling of the files' key and not the one asked for: "sys" and
// "kernel32.dll" give "sys/KERNEL32.DLL". map can then look the path up exactly. The copy comes
// from strdup, and nothing in this test frees it.
char *find(void *ctx, const char *dir, const char *name)
{
    world *wd = (world *)ctx;
    std::string want = folded(std::string(dir) + "/" + name);
    for (const auto &f : wd->files)
        if (folded(f.first) == want)
            return strdup(f.first.c_str());
    return nullptr;
}

const unsigned char *map(void *ctx, const char *path, size_t *size, char **why)
{
    world *wd = (world *)ctx;
    // at() throws for an unknown path, so a path must be one that find returned or the program's
    // own. The pointer given back leads into the world's bytes, so files must not change while a
    // walk is using them.
    const bytes &b = wd->files.at(path);
    if (b.empty()) {
        *why = strdup(wd->why.c_str());
        return nullptr;
    }
    *size = b.size();
    return b.data();
}

void entry_missing(void *ctx, const sk_dll_walk *w, int m, int d, const sk_pe_function *fn)
{
    world *wd = (world *)ctx;
    // A function imported by ordinal has no name and is shown as "#9". A name is taken with its
    // length instead of being read up to a NUL. Here m is the module that imports and d the one
    // that lacks the function.
    wd->events += std::string(" ") + w->mods[m].name + " lacks " +
                  (fn->name ? std::string(fn->name, fn->name_len) : "#" + std::to_string(fn->ordinal)) +
                  " of " + w->mods[d].name + ";";
}

// Both tables are indexed by the walk's enum values, so their order must follow the enums in
// dll_walk.h.
const char *const how_names[] = {"walked", "system", "api-set", "missing", "wrong", "unreadable"};
const char *const wrong_names[] = {"not-pe", "x86", "machine", "pe32"};

// A walk's modules in the table's order, "NAME how[:more] in DIR < PARENT"
// each, then the missing entries told.
std::string transcript(const sk_dll_walk &w, const world &wd)
{
    std::string out;
    for (int m = 0; m < w.nmods; m++) {
        const sk_dll_module &d = w.mods[m];
        out += std::string(m ? " " : "") + d.name + " " + how_names[d.how];
        if (d.how == sk_dll_wrong)
            out += std::string(":") + wrong_names[d.wrong];
        if (d.how == sk_dll_unreadable)
            out += std::string(":") + (d.why ? d.why : "(no reason)");
        // A negative index means that no directory holds the module, as with the program itself,
        // an API set or a DLL that is missing.
        if (d.at >= 0)
            out += std::string(" in ") + w.dirs->dir[d.at];
        // from and to bound the directories that were searched. The number shows the rule applied:
        // 4 for an ordinary DLL in the launcher's walk, 1 for a known DLL that is looked for in
        // the system directory alone.
        if (d.how == sk_dll_missing)
            out += " searched " + std::to_string(d.to - d.from);
        if (d.parent >= 0)
            out += std::string(" < ") + w.mods[d.parent].name;
        out += ";";
    }
    return out + wd.events;
}

// These are arrays and not literals because the table of directories holds pointers to non-const
// char.
char own[] = "own", sys[] = "sys", cwd[] = "cwd", tree[] = "tree";

// The search order of a program in own/: its directory, the system's, the
// current directory, PATH.
sk_search_dirs loader_dirs()
{
    sk_search_dirs dirs = {};
    char *order[] = {own, sys, cwd, tree};
    for (char *d : order)
        dirs.dir[dirs.count++] = d;
    // The system directories are the range from system_from up to but not including system_to,
    // here index 1 alone.
    dirs.system_from = 1;
    dirs.system_to = 2;
    return dirs;
}

// An install's: the search directories and the one installed into, no
// system directory.
sk_search_dirs install_dirs()
{
    sk_search_dirs dirs = {};
    dirs.dir[dirs.count++] = tree;
    dirs.dir[dirs.count++] = own;
    // Equal bounds make the range empty, so no directory counts as the system's.
    dirs.system_from = dirs.system_to = dirs.count;
    return dirs;
}

struct walk_case {
    const char *comment;
    std::map<std::string, image_spec> files; // "own/p.exe" is the program
    std::string expected;
    bool install = false;
    bool lookups = false; // export tables read, missing entries told
};

std::string run(const walk_case &c)
{
    world wd;
    for (const auto &f : c.files)
        wd.files[f.first] = image(f.second);
    // Every case gets these two files, but they show up only where a case imports them. Twelve
    // bytes of x are no PE image, and an empty entry makes map fail with the reason in wd.why.
    wd.files["own/damaged.dll"] = bytes(12, 'x');
    wd.files["tree/denied.dll"] = bytes();
    wd.why = "permission denied";
    sk_search_dirs dirs = c.install ? install_dirs() : loader_dirs();
    const sk_dll_walk_io io = {&wd, find, map, nullptr, c.lookups ? entry_missing : nullptr};
    sk_dll_walk w;
    // The text returned equals no expected transcript, so a failed start shows up as a failed
    // case.
    if (sk_dll_walk_init(&w, &dirs, &io) != 0)
        return "out of memory";
    // The kind of walk has to be set before the program is walked.
    if (c.install)
        sk_dll_walk_for_install(&w);
    sk_dll_walk_program(&w, "own/p.exe");
    // The transcript is made before the walk is freed, because it reads the names and reasons from
    // the walk's modules.
    std::string out = transcript(w, wd);
    sk_dll_walk_free(&w);
    return out;
}

image_spec imports(std::vector<std::string> names)
{
    image_spec s;
    for (const std::string &n : names)
        s.imports.push_back({n, {}});
    return s;
}

} // namespace

TEST(DllWalk, TheLoadersSteps)
{
    // All three begin as an x86-64 image importing below.dll, and arm and pe32 are copied before
    // x86 is changed. below.dll appears in no expected transcript, which shows that the imports of
    // a wrong image are not followed.
    image_spec x86 = imports({"below.dll"}), arm = x86, pe32 = x86;
    x86.machine = 0x14c;
    // x86 differs in both machine and format yet is reported as x86; only pe32, with the right
    // machine, is reported for its format.
    x86.magic = 0x10b;
    arm.machine = 0xaa64;
    pe32.magic = 0x10b;
    // In the first case libc.dll is imported by liba.dll from own/ but found in cwd/, since the
    // order is the program's and cwd comes before tree. user32.dll lies in own/ and is still
    // missing, because a known DLL is looked for in the system directory alone. In an install's
    // walk d3d9.dll is followed when a directory has it, dbghelp.dll counts as the system's when
    // none does, and kernel32.dll is the system's even though tree/ has one.
    const walk_case cases[] = {
        {"depth first, in import order, each DLL where it is first found",
         {{"own/p.exe", imports({"liba.dll", "libb.dll"})},
          {"own/liba.dll", imports({"libc.dll"})},
          {"tree/libb.dll", {}},
          {"cwd/libc.dll", {}},
          {"tree/libc.dll", {}}},
         "own/p.exe walked; liba.dll walked in own < own/p.exe; libc.dll walked in cwd < liba.dll;"
         " libb.dll walked in tree < own/p.exe;"},
        {"a name met again in another case is the module already met",
         {{"own/p.exe", imports({"LibA.dll", "liba.DLL"})},
          {"own/liba.dll", imports({"LIBA.DLL"})}},
         "own/p.exe walked; LibA.dll walked in own < own/p.exe;"},
        {"a cycle ends",
         {{"own/p.exe", imports({"liba.dll"})},
          {"own/liba.dll", imports({"libb.dll"})},
          {"tree/libb.dll", imports({"liba.dll"})}},
         "own/p.exe walked; liba.dll walked in own < own/p.exe; libb.dll walked in tree < liba.dll;"},
        {"a known DLL from the system only, though the program's directory has one",
         {{"own/p.exe", imports({"kernel32.dll", "user32.dll"})},
          {"own/kernel32.dll", {}},
          {"sys/KERNEL32.DLL", {}},
          {"own/user32.dll", {}}},
         "own/p.exe walked; kernel32.dll system in sys < own/p.exe;"
         " user32.dll missing searched 1 < own/p.exe;"},
        {"a DLL of a system directory is trusted: its imports are not followed",
         {{"own/p.exe", imports({"libsys.dll"})},
          {"sys/libsys.dll", imports({"libnowhere.dll"})}},
         "own/p.exe walked; libsys.dll system in sys < own/p.exe;"},
        {"a DLL found nowhere was searched for in every directory; an API set is looked for in none",
         {{"own/p.exe", imports({"libgone.dll", "api-ms-win-crt-runtime-l1-1-0.dll"})}},
         "own/p.exe walked; libgone.dll missing searched 4 < own/p.exe;"
         " api-ms-win-crt-runtime-l1-1-0.dll api-set < own/p.exe;"},
        {"an image of the wrong kind, by what it is instead, and nothing below it walked",
         {{"own/p.exe", imports({"damaged.dll", "libx86.dll", "libarm.dll", "libpe32.dll"})},
          {"own/libx86.dll", x86},
          {"own/libarm.dll", arm},
          {"own/libpe32.dll", pe32}},
         "own/p.exe walked; damaged.dll wrong:not-pe in own < own/p.exe;"
         " libx86.dll wrong:x86 in own < own/p.exe; libarm.dll wrong:machine in own < own/p.exe;"
         " libpe32.dll wrong:pe32 in own < own/p.exe;"},
        {"a file that cannot be read keeps the reason its reader gave",
         {{"own/p.exe", imports({"denied.dll"})}},
         "own/p.exe walked; denied.dll unreadable:permission denied in tree < own/p.exe;"},
        {"a program of the wrong kind is walked no further",
         {{"own/p.exe", x86}},
         "own/p.exe wrong:x86;"},
        {"an install's walk: Windows' own DLLs are the system's though no directory holds them,"
         " a known one whatever the directories hold",
         {{"own/p.exe", imports({"d3d9.dll", "dbghelp.dll", "kernel32.dll", "libgone.dll"})},
          {"tree/d3d9.dll", {}},
          {"tree/kernel32.dll", {}}},
         "own/p.exe walked; d3d9.dll walked in tree < own/p.exe; dbghelp.dll system < own/p.exe;"
         " kernel32.dll system < own/p.exe; libgone.dll missing searched 2 < own/p.exe;",
         true},
        {"the launcher's walk: a system DLL that no system directory holds is missing",
         {{"own/p.exe", imports({"kernel32.dll"})}},
         "own/p.exe walked; kernel32.dll missing searched 1 < own/p.exe;"},
    };
    for (const walk_case &c : cases) {
        SCOPED_TRACE(c.comment);
        EXPECT_EQ(run(c), c.expected);
    }
}

TEST(DllWalk, MissingEntries)
{
    // liba.dll exports alpha as ordinal 1 and gamma as 2, so "alpha" and "#2" are found while
    // "beta" and "#9" are not. gamma is asked of libsys.dll, which exports alpha only; that
    // liba.dll has a gamma does not help.
    image_spec p;
    p.imports = {{"liba.dll", {"alpha", "beta", "#2", "#9"}}, {"libsys.dll", {"gamma"}},
                 {"kernel32.dll", {"GetLastError"}}, {"libgone.dll", {"delta"}}};
    image_spec a;
    a.exports = {"alpha", "gamma"};
    a.imports = {{"libsys.dll", {"alpha", "omega"}}};
    image_spec s;
    s.exports = {"alpha"};
    // What liba.dll lacks is told before what the program lacks, as liba.dll is walked in full
    // first. libsys.dll is met under liba.dll and listed once, but the program's own imports from
    // it are still checked. The last two flags ask for an install's walk and for the lookups.
    walk_case c = {"each function that the module found lacks, by name or ordinal; none of a "
                   "DLL not found or of a system DLL that no directory holds",
                   {{"own/p.exe", p}, {"own/liba.dll", a}, {"tree/libsys.dll", s}},
                   "own/p.exe walked; liba.dll walked in own < own/p.exe;"
                   " libsys.dll walked in tree < liba.dll; kernel32.dll system < own/p.exe;"
                   " libgone.dll missing searched 2 < own/p.exe;"
                   " liba.dll lacks omega of libsys.dll; own/p.exe lacks beta of liba.dll;"
                   " own/p.exe lacks #9 of liba.dll; own/p.exe lacks gamma of libsys.dll;",
                   true, true};
    EXPECT_EQ(run(c), c.expected);
}

TEST(DllWalk, ModuleBound)
{
    // A program that imports more DLLs than the table holds: the walk
    // stops at its bound and says so, every module kept reached.
    std::vector<std::string> names;
    // None of these DLLs exists in the world, so each takes one place as a missing module and adds
    // no others.
    for (int i = 0; i < sk_dll_max_modules + 40; i++)
        names.push_back("lib" + std::to_string(i) + ".dll");
    world wd;
    wd.files["own/p.exe"] = image(imports(names));
    sk_search_dirs dirs = loader_dirs();
    const sk_dll_walk_io io = {&wd, find, map, nullptr, nullptr};
    sk_dll_walk w;
    ASSERT_EQ(sk_dll_walk_init(&w, &dirs, &io), 0);
    // Reaching the bound is no failure of the call: it returns 0, and w.full is what tells that
    // the list is cut short.
    EXPECT_EQ(sk_dll_walk_program(&w, "own/p.exe"), 0);
    EXPECT_EQ(w.nmods, (int)sk_dll_max_modules);
    EXPECT_EQ(w.full, 1);
    EXPECT_EQ(w.out_of_mem, 0);
    // The program takes index 0 and lib0.dll index 1, so the last index, sk_dll_max_modules - 1,
    // holds the DLL numbered sk_dll_max_modules - 2.
    EXPECT_STREQ(w.mods[w.nmods - 1].name, ("lib" + std::to_string(sk_dll_max_modules - 2) + ".dll").c_str());
    sk_dll_walk_free(&w);
}
