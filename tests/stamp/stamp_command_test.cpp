// sk-launcher itself, the tree's own build of it (under wine in the Windows
// tree): every refusal of a table of bad inputs and of byte-patched copies of
// the real template, launchers it stamps for a program of the tests' own run
// for real, and launchers with a damaged record.
#include "probe_report.h"
#include "run_child.h"
#ifdef _WIN32
#include "run_wide.h"
#endif
#include "test_files.h"
#include "test_host.h"
#include "test_lines.h"

#include "record/record_format.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#include <imagehlp.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace sk_test;

namespace {

#ifdef _WIN32
const bool windows = true;
#else
const bool windows = false;
#endif

// The suite's own scratch directory for the running test.
std::string scratch_dir()
{
    return fresh_test_dir(host_path(SK_TEST_SCRATCH_DIR));
}

std::string tool()
{
    return host_path(SK_TEST_STAMP_TOOL);
}

std::string templ()
{
    return host_path(SK_TEST_TEMPLATE);
}

// The command with args, in cwd (empty: the test's own directory).
child_result stamp(const std::vector<std::string> &args, const std::string &cwd = "")
{
    child_request req;
    req.program = tool();
    req.argv = {tool()};
    req.argv.insert(req.argv.end(), args.begin(), args.end());
    req.env = base_env(system_path());
    if (!cwd.empty())
        req.cwd = cwd;
    return run_child(req);
}

// Standard error as written, without the CR that text mode puts before LF.
std::string plain_err(const std::string &err)
{
    std::string out;
    for (size_t i = 0; i < err.size(); i++)
        if (!(err[i] == '\r' && i + 1 < err.size() && err[i + 1] == '\n'))
            out += err[i];
    return out;
}

std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(fs_path(dir)))
        names.push_back(utf8_of(e.path().filename()));
    return names;
}

// Little-endian fields, read and written by the test's own code rather than
// stamp/image.cpp's: the rows find and damage the fields that the tool must
// read, so with the tool's readers a fault in them (a byte order, a width)
// would move the patches and the reads alike, and every row would agree.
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

#ifdef _WIN32
// The system's own reading of a PE checksum: the header's value must be what
// imagehlp computes from the file.
void expect_system_checksum(const std::string &file)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, file.c_str(), -1, nullptr, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, file.c_str(), -1, &w[0], n);
    DWORD header = 0, computed = 0;
    ASSERT_EQ(MapFileAndCheckSumW(w.c_str(), &header, &computed), (DWORD)CHECKSUM_SUCCESS) << file;
    EXPECT_EQ(header, computed) << file;
}
#else
void expect_system_checksum(const std::string &) {}
#endif

TEST(StampCommand, RefusesBadInputWithOneLineAndStatusTwo)
{
    const std::string work = scratch_dir();
    const std::string out_dir = join(work, "out");
    fs::create_directories(fs_path(out_dir));
    const std::string out = join(out_dir, std::string("p") + launcher_suffix);
    const std::string text = join(work, "notes.txt");
    {
        std::ofstream f(fs_path(text), std::ios::binary);
        ASSERT_TRUE(f);
        f << "not an image\n";
    }
    const std::string program = host_path(SK_TEST_PROBE);
    const std::string stamped = host_path(SK_TEST_STAMPED);
    const std::string missing = join(work, "no-such-template");
    const std::string unwritable = join(join(work, "no-such-dir"), "p");
    const std::string T = templ();
    const std::string other = windows ? "native" : "windows";

    struct row {
        const char *note;
        std::vector<std::string> args;
        std::string line; // the message after "sk-launcher: "
        bool prefix = false; // the rest of the line is the system's wording
    };
    std::vector<row> rows = {
        {"no --target", {"--template", T, "-o", out}, "--target is required"},
        {"no output", {"--template", T, "--target", "p.exe"}, "-o is required"},
        {"an option without its value", {"--template", T, "--target", "p.exe", "-o"},
         "option -o needs a value"},
        {"an unknown option", {"--template", T, "--target", "p.exe", "--frobnicate", "-o", out},
         "unknown option '--frobnicate' (--help lists them)"},
        {"a stray argument", {"--template", T, "--target", "p.exe", "extra", "-o", out},
         "unexpected argument 'extra' (--help lists the options)"},
        {"an empty exe-path directory",
         {"--template", T, "--target", "p.exe", "--exe-path-var", "PATH", "--exe-path-dir", "", "-o", out},
         "the directory '' is empty (the launcher's own directory is '.')"},
        {"an empty lib-path directory",
         {"--template", T, "--target", "p.exe", "--lib-path-var", "PATH", "--lib-path-dir", "", "-o", out},
         "the directory '' is empty (the launcher's own directory is '.')"},
        {"a line feed in a directory",
         {"--template", T, "--target", "p.exe", "--lib-path-var", "PATH", "--lib-path-dir", "/opt/a\nb", "-o", out},
         "the directory '/opt/a\\nb' holds a line feed, which the companion script cannot hold"},
        {"a colon inside a POSIX directory",
         {"--template", T, "--target", "p.exe", "--exe-path-var", "PATH", "--exe-path-dir", "/opt/a:b", "-o", out},
         "the directory '/opt/a:b' holds a ':', which would split the companion script's list"},
        {"a variable that is no shell name",
         {"--template", T, "--target", "p.exe", "--exe-path-var", "MY-PATH", "--exe-path-dir", "/opt/bin", "-o", out},
         "the variable name 'MY-PATH' cannot stand in the companion script"},
        {"a program name the script cannot hold", {"--template", T, "--target", "p q.exe", "-o", out},
         "the program name 'p q.exe' cannot stand in the companion script"},
        {"a relative dependency", {"--template", T, "--target", "p.exe", "--deplib", "lib/a.skl", "-o", out},
         "the dependency 'lib/a.skl' is not an absolute file name"},
        {"an unknown platform", {"--template", T, "--platform", "vms", "--target", "p.exe", "-o", out},
         "--platform is windows or native, not 'vms'"},
        {"the other platform than the template's",
         {"--template", T, "--platform", other, "--target", "p.exe", "-o", out},
         "the template '" + T + "' is a " + (windows ? "windows" : "native") + " launcher, not a " + other +
             " one"},
        {"an unknown Windows form", {"--template", T, "--windows-form", "cygwin", "--target", "p.exe", "-o", out},
         "--windows-form is wine, msys or given, not 'cygwin'"},
        {"an unknown subsystem", {"--template", T, "--subsystem", "gui", "--target", "p.exe", "-o", out},
         "--subsystem is console or windows, not 'gui'"},
        {"a template that is no image", {"--template", text, "--target", "p.exe", "-o", out},
         "the template '" + text + "' is neither a PE nor an ELF image: not a launcher template"},
        {"an image that is no template", {"--template", program, "--target", "p.exe", "-o", out},
         "the template '" + program + "' holds no launcher anchor: not a launcher template"},
        {"a launcher, not a template", {"--template", stamped, "--target", "p.exe", "-o", out},
         "the template '" + stamped + "' is a launcher already, not a template"},
        {"no template there", {"--template", missing, "--target", "p.exe", "-o", out},
         "cannot read the template '" + missing + "': ", true},
        {"an output that cannot be written", {"--template", T, "--target", "p.exe", "-o", unwritable},
         "cannot write '" + unwritable + "': ", true},
        // The one sink: a control byte of a value is escaped, a backslash
        // stays one.
        {"a tab in a value", {"--template", T, "--target", "p\tq.exe", "-o", out},
         "the program name 'p\\tq.exe' cannot stand in the companion script"},
        {"a control byte in an option", {"--template", T, "--target", "p.exe", "--x\x1b[2J", "-o", out},
         "unknown option '--x\\x1B[2J' (--help lists them)"},
        {"a backslash in a value", {"--template", T, "--target", "p.exe", "--deplib", "lib\\a.skl", "-o", out},
         "the dependency 'lib\\a.skl' is not an absolute file name"},
    };
    if (windows) {
        rows.push_back({"msys form of a directory without a drive letter",
                        {"--template", T, "--windows-form", "msys", "--target", "p.exe", "--exe-path-var", "PATH",
                         "--exe-path-dir", "/usr/bin", "-o", out},
                        "the directory '/usr/bin' has no drive letter component (/c/...) for the msys form"});
        rows.push_back({"a POSIX directory where Windows ones are given",
                        {"--template", T, "--windows-form", "given", "--target", "p.exe", "--exe-path-var", "PATH",
                         "--exe-path-dir", "/usr/bin", "-o", out},
                        "the directory '/usr/bin' is not an absolute Windows directory"});
        rows.push_back({"a semicolon inside a Windows directory",
                        {"--template", T, "--windows-form", "given", "--target", "p.exe", "--exe-path-var", "PATH",
                         "--exe-path-dir", "C:\\a;b", "-o", out},
                        "the directory 'C:\\a;b' holds a ';', which would split the launcher's list"});
    } else {
        rows.push_back({"a Windows form for a native launcher",
                        {"--template", T, "--windows-form", "msys", "--target", "p.exe", "-o", out},
                        "--windows-form applies to Windows launchers only"});
    }
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        child_result c = stamp(r.args);
        ASSERT_TRUE(c.started) << c.error;
        EXPECT_EQ(c.status, 2);
        EXPECT_EQ(c.out, "");
        const std::string err = plain_err(c.err);
        const std::string want = "sk-launcher: " + r.line;
        if (r.prefix) {
            EXPECT_EQ(err.rfind(want, 0), 0u) << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        } else {
            EXPECT_EQ(err, want + "\n");
        }
        EXPECT_EQ(entries(out_dir), std::vector<std::string>{}) << "a refused run left a file";
    }
}

// As a linker launcher: of the link command only --sk-args=FILE is read,
// and its lines make the launcher that the same arguments, resolved, make
// directly; an old file at OUT does not survive a refused link.
TEST(StampCommand, AsALinkerLauncherTakesItsArgumentsFromTheFile)
{
    const std::string work = scratch_dir();
    const std::string bin = join(work, "bin");
    fs::create_directories(fs_path(bin));
    const std::string linked = join(bin, std::string("p") + launcher_suffix);
    const std::string direct = join(work, std::string("direct") + launcher_suffix);
    const std::string args = join(work, "p.args");
    write_file(args, "--target\np.exe\n--relative-within\n" + work + "\n--lib-path-var\nPATH\n--template\n" +
                         templ() + "\n-o\n" + linked + "\n--lib-dir-of=" + join(join(work, "lib"), "a.so") +
                         "\n--lib-dir-of=\n--lib-dir-of=" + join(join(work, "lib"), "b.so") + "\n");
    child_result c = stamp({"--link", "cc", "-O2", "--sk-args=" + args, "-o", "ignored"});
    ASSERT_TRUE(c.started) << c.error;
    ASSERT_EQ(c.status, 0) << c.err;
    c = stamp({"--target", "p.exe", "--lib-path-var", "PATH", "--lib-path-dir", "../lib", "--template", templ(),
               "-o", direct});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(read_file(linked) == read_file(direct)) << "the linked launcher differs from the direct one";

    write_file(args, "--target\np.exe\n--frobnicate\nx\n-o\n" + linked + "\n");
    c = stamp({"--link", "cc", "--sk-args=" + args});
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(plain_err(c.err), "sk-launcher: unknown option '--frobnicate' (--help lists them)\n");
    EXPECT_FALSE(fs::exists(fs_path(linked))) << "a refused link left the old launcher";

    c = stamp({"--link", "cc", "-o", "x"});
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(plain_err(c.err), "sk-launcher: --link: no --sk-args=FILE in the link command\n");
}

// A directory's launchers in one run, from a list of blocks of '='-lines:
// each made as its block says; on the next run only those whose bytes would
// change or that went missing are written, the others keep their time, and a
// link's --sk-each=LIST makes one that went missing. A refusal names the
// launcher it came from, and the file that says all are made is not left
// behind by a run that failed.
TEST(StampCommand, OneRunMakesEveryLauncherOfAList)
{
    const std::string work = scratch_dir();
    const std::string bin = join(work, "bin");
    fs::create_directories(fs_path(bin));
    const std::string list = join(work, "launchers.list"), done = join(work, "launchers.done");
    auto launcher = [&](const std::string &name) { return join(bin, name + launcher_suffix); };
    auto block = [&](const std::string &name, const std::string &more) {
        return "=--target\n=" + name + ".exe\n=--lib-path-var\n=PATH\n=--template\n=" + templ() + "\n=--script\n=" +
               join(work, name + ".sh") + "\n=-o\n=" + launcher(name) + "\n" + more + "\n";
    };
    write_file(list, block("changed", "") + block("missing", "") + block("kept", ""));
    child_result c = stamp({"--link-each", list, done});
    ASSERT_TRUE(c.started) << c.error;
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(fs::exists(fs_path(done)));
    // What the same arguments make in a run of their own.
    auto direct = [&](const std::string &name) {
        const std::string file = join(work, std::string("direct") + launcher_suffix);
        child_result d = stamp({"--target", name + ".exe", "--lib-path-var", "PATH", "--template", templ(), "-o", file});
        EXPECT_EQ(d.status, 0) << d.err;
        return read_file(file);
    };
    for (const char *name : {"changed", "missing", "kept"})
        EXPECT_TRUE(read_file(launcher(name)) == direct(name)) << name << " differs from its direct launcher";

    const fs::file_time_type kept_time = fs::last_write_time(fs_path(launcher("kept")));
    const std::string changed_bytes = read_file(launcher("changed"));
    write_file(list, block("changed", "=--lib-path-dir\n=../lib\n") + block("missing", "") + block("kept", ""));
    fs::remove(fs_path(launcher("missing")));
    c = stamp({"--link-each", list, done});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(read_file(launcher("changed")) != changed_bytes) << "a changed launcher was not written";
    EXPECT_TRUE(fs::exists(fs_path(launcher("missing")))) << "a missing launcher was not made again";
    EXPECT_EQ(fs::last_write_time(fs_path(launcher("kept"))), kept_time) << "an up-to-date launcher was written";

    EXPECT_TRUE(read_file(launcher("missing")) == direct("missing")) << "a launcher took another's arguments";
    // As a link, whose other words are the linker's.
    fs::remove(fs_path(launcher("missing")));
    c = stamp({"--link", "cc", "-O2", "--sk-each=" + list, "-o", launcher("missing")});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(fs::exists(fs_path(launcher("missing")))) << "the link did not make its launcher again";
    EXPECT_EQ(fs::last_write_time(fs_path(launcher("kept"))), kept_time) << "the link wrote another launcher";

    struct {
        const char *why;
        std::string list, err;
    } refused[] = {
        {"a bad option, named with its launcher", block("kept", "") + "=--target\n=bad.exe\n=--frobnicate\n=x\n=-o\n=" + launcher("bad") + "\n\n",
         "sk-launcher: " + list + ", launcher 2 (" + launcher("bad") + "): unknown option '--frobnicate' (--help lists them)\n"},
        {"a line without its '='", "=--target\n--o\n\n",
         "sk-launcher: the list '" + list + "': line 2 is neither an argument ('=' and its text) nor empty\n"},
    };
    for (const auto &r : refused) {
        write_file(list, r.list);
        c = stamp({"--link-each", list, done});
        EXPECT_EQ(c.status, 2) << r.why;
        EXPECT_EQ(plain_err(c.err), r.err) << r.why;
        EXPECT_FALSE(fs::exists(fs_path(done))) << r.why << ": a failed run left the file that says all are made";
    }
    c = stamp({"--link-each", list});
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(split_lines(plain_err(c.err)).size(), 1u) << c.err;
}

// Copies of the real template with a few bytes changed, one row per fault
// that once went through (stamped, crashed or read without end): each must
// get one line, status 2 and no file.
TEST(StampCommand, RefusesDamagedCopiesOfTheTemplate)
{
    const std::string work = scratch_dir();
    const std::string out_dir = join(work, "out");
    fs::create_directories(fs_path(out_dir));
    const std::string out = join(out_dir, std::string("p") + launcher_suffix);
    const std::string T = read_file(templ());
    ASSERT_GT(T.size(), 0x400u);

    struct row {
        const char *note;
        std::function<void(std::string &)> patch;
        std::string why; // after "the template '<copy>' "
    };
    std::vector<row> rows;
    if (windows) {
        const size_t pe = get(T, 0x3c, 4), opt = pe + 24;
        const size_t table = opt + get(T, pe + 20, 2);
        ASSERT_GE(get(T, pe + 6, 2), 4u);
        const size_t fourth = table + 3 * 40;
        const std::string fourth_name = T.substr(fourth, T.find('\0', fourth) - fourth);
        const uint64_t fourth_raw = get(T, fourth + 20, 4);
        rows = {
            // The stamp put .skrec over the lost sections' file space.
            {"cut short where the fourth section's data begins",
             [=](std::string &t) { t.resize(fourth_raw); },
             "has its section " + fourth_name + " beyond the end of the file"},
            {"FileAlignment 0", [=](std::string &t) { put(t, opt + 36, 4, 0); },
             "has a FileAlignment of 0x0, not a power of two from 0x200 to 0x10000"},
            {"FileAlignment 3", [=](std::string &t) { put(t, opt + 36, 4, 3); },
             "has a FileAlignment of 0x3, not a power of two from 0x200 to 0x10000"},
            {"SectionAlignment below FileAlignment", [=](std::string &t) { put(t, opt + 32, 4, 0x100); },
             "has a SectionAlignment of 0x100, not a power of two at least its FileAlignment"},
            // It was recomputed from the sections alone, and shrank.
            {"SizeOfImage beyond its sections", [=](std::string &t) { put(t, opt + 56, 4, 0x40000); },
             "has a SizeOfImage of 0x40000, not the aligned end of its sections"},
            // The new section's size wrapped the sum at 32 bits.
            {"SizeOfInitializedData near 2^32", [=](std::string &t) { put(t, opt + 8, 4, 0xffffff00); },
             "would grow beyond what a PE image can hold"},
            // The stamp left a broken signature, no longer last in the file.
            {"a certificate table at its end",
             [=](std::string &t) {
                 put(t, opt + 112 + 4 * 8, 4, t.size());
                 put(t, opt + 112 + 4 * 8 + 4, 4, 0x200);
                 t.append(0x200, '\x5a');
             },
             "carries a certificate table: a signature, which no stamped copy of it could keep"},
        };
    } else {
        const size_t phoff = get(T, 32, 8), phnum = get(T, 56, 2);
        size_t first = phnum, last = phnum;
        for (size_t i = 0; i < phnum; i++) {
            if (get(T, phoff + i * 56, 4) == 1) {
                last = i;
                if (first == phnum)
                    first = i;
            }
        }
        ASSERT_LT(first, last);
        const size_t lp = phoff + last * 56, fp = phoff + first * 56;
        const uint64_t l_filesz = get(T, lp + 32, 8);
        rows = {
            // phoff + 56 * phnum wrapped, and the headers were read far
            // outside the file.
            {"e_phoff near 2^64", [=](std::string &t) { put(t, 32, 8, ~0ull - 7); },
             "has a damaged program header table"},
            {"the last PT_LOAD's file end wraps", [=](std::string &t) { put(t, lp + 8, 8, ~0ull - 15); },
             "has a segment beyond the end of the file"},
            {"an earlier PT_LOAD's file end wraps", [=](std::string &t) { put(t, fp + 8, 8, ~0ull - 15); },
             "has a segment beyond the end of the file"},
            {"the last PT_LOAD's memory end wraps", [=](std::string &t) { put(t, lp + 16, 8, ~0ull - 255); },
             "has a damaged loadable segment"},
            // With no bytes in the file it still has its place there, where
            // the record goes.
            {"the last PT_LOAD beyond the end, empty in the file",
             [=](std::string &t) {
                 put(t, lp + 8, 8, t.size() + 0x1000);
                 put(t, lp + 32, 8, 0);
             },
             "has a segment beyond the end of the file"},
            // Written out as zeros: a 300 MB launcher.
            {".bss of 300 MiB", [=](std::string &t) { put(t, lp + 40, 8, l_filesz + (300ull << 20)); },
             "has a .bss of 314572800 bytes, more than the 1048576 that a launcher may hold as zeros"},
            // std::bad_alloc, and an abort.
            {".bss of 1 TiB", [=](std::string &t) { put(t, lp + 40, 8, l_filesz + (1ull << 40)); },
             "has a .bss of 1099511627776 bytes, more than the 1048576 that a launcher may hold as zeros"},
        };
    }
    int n = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        const std::string copy = join(work, "template" + std::to_string(n++));
        std::string bytes = T;
        r.patch(bytes);
        write_file(copy, bytes);
        child_result c = stamp({"--template", copy, "--target", "p.exe", "-o", out});
        ASSERT_TRUE(c.started) << c.error;
        EXPECT_EQ(c.status, 2);
        EXPECT_EQ(plain_err(c.err), "sk-launcher: the template '" + copy + "' " + r.why + "\n");
        EXPECT_EQ(entries(out_dir), std::vector<std::string>{}) << "a refused run left a file";
    }

    // What is no template by its size or its kind is never read to its end.
    const std::string huge = join(work, "huge");
    write_file(huge, T);
    fs::resize_file(fs_path(huge), (16u << 20) + 1);
    const std::string device = windows ? "NUL" : "/dev/zero";
    struct unread_row {
        std::string file, why;
    };
    std::vector<unread_row> unread = {
        {huge, "larger than 16777216 bytes"},
        // Read until memory ran out, then an abort.
        {device, "not a regular file"},
    };
#ifndef _WIN32
    // A pipe that no one writes: its open waited for ever.
    const std::string fifo = join(work, "fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    unread.push_back({fifo, "not a regular file"});
#endif
    for (const auto &u : unread) {
        SCOPED_TRACE(u.file);
        child_result c = stamp({"--template", u.file, "--target", "p.exe", "-o", out});
        EXPECT_EQ(c.status, 2);
        EXPECT_EQ(plain_err(c.err), "sk-launcher: cannot read the template '" + u.file + "': " + u.why + "\n");
        EXPECT_EQ(entries(out_dir), std::vector<std::string>{}) << "a refused run left a file";
    }
}

// The mistakes of a first use, each told with what to do instead: a
// directory or a missing one given to -o, a mistyped option, a relative
// directory meant from the current directory (stamped, with a warning).
// Every path is relative, from the test's directory, as a user types them.
TEST(StampCommand, SaysWhatToDo)
{
    const std::string work = scratch_dir();
    fs::create_directories(fs_path(join(work, "build/bin")));
    fs::create_directories(fs_path(join(work, "build/lib/.libs")));
    const std::string T = templ();
    // The absolute name it suggests, in the host's own form.
    std::string libs_abs = join(work, "build/lib/.libs");
    if (windows)
        std::replace(libs_abs.begin(), libs_abs.end(), '/', '\\');

    struct row {
        const char *note;
        std::vector<std::string> args; // after --template T --target my_tool.exe
        int status;
        std::string err; // every line, each after "sk-launcher: "
        bool written;    // build/bin/my_tool.exe made
    };
    const std::vector<row> rows = {
        {"-o naming a directory with a slash", {"-o", "build/bin/"}, 2,
         "-o 'build/bin/' is a directory: -o names the launcher's file, such as 'build/bin/my_tool.exe'", false},
        {"-o naming a directory", {"-o", "build/bin"}, 2,
         "-o 'build/bin' is a directory: -o names the launcher's file, such as 'build/bin/my_tool.exe'", false},
        {"-o in a missing directory", {"-o", "build/nobin/my_tool.exe"}, 2,
         "cannot write 'build/nobin/my_tool.exe': the directory 'build/nobin' does not exist: make it first "
         "(sk-launcher makes no directory)",
         false},
        {"an option with two letters swapped", {"--platfrom", "windows", "-o", "build/bin/my_tool.exe"}, 2,
         "unknown option '--platfrom'; did you mean --platform? (--help lists them)", false},
        {"a mistyped option with its value", {"--lib-path-dri=x", "-o", "build/bin/my_tool.exe"}, 2,
         "unknown option '--lib-path-dri=x'; did you mean --lib-path-dir? (--help lists them)", false},
        {"an option like none", {"--frobnicate", "-o", "build/bin/my_tool.exe"}, 2,
         "unknown option '--frobnicate' (--help lists them)", false},
        {"an option with a word left out", {"--lib-dir", "x", "-o", "build/bin/my_tool.exe"}, 2,
         "unknown option '--lib-dir'; did you mean --lib-path-dir or --lib-dir-of? (--help lists them)", false},
        {"a word of several options", {"--var", "PATH", "-o", "build/bin/my_tool.exe"}, 2,
         "unknown option '--var'; did you mean --exe-path-var or --lib-path-var? (--help lists them)", false},
        {"an option cut short", {"--out", "build/bin/my_tool.exe"}, 2,
         "unknown option '--out'; did you mean --output? (--help lists them)", false},
        {"a slip in the walk's option", {"--needed-dll", "x.exe"}, 2,
         "unknown option '--needed-dll'; did you mean --needed-dlls? (--help lists them)", false},
        // Two slips from "--help", but the start of one option's word.
        {"a short one", {"--temp", "T", "-o", "build/bin/my_tool.exe"}, 2,
         "unknown option '--temp'; did you mean --template? (--help lists them)", false},
        {"the first word of three", {"--lib", "x", "-o", "build/bin/my_tool.exe"}, 2,
         "unknown option '--lib'; did you mean --lib-path-var, --lib-path-dir or --lib-dir-of? (--help lists "
         "them)",
         false},
        {"a slip in an option that the arguments' reading takes",
         {"--relative-withn", "build", "-o", "build/bin/my_tool.exe"}, 2,
         "unknown option '--relative-withn'; did you mean --relative-within? (--help lists them)", false},
        {"the same", {"--lib-dir-off", "x", "-o", "build/bin/my_tool.exe"}, 2,
         "unknown option '--lib-dir-off'; did you mean --lib-dir-of? (--help lists them)", false},
        {"a directory meant from the current one",
         {"--lib-path-var", "PATH", "--lib-path-dir", "build/lib/.libs", "-o", "build/bin/my_tool.exe"}, 0,
         "warning: --lib-path-dir 'build/lib/.libs' is taken relative to the launcher's directory 'build/bin', "
         "where it does not exist; for the directory of that name below the current one, give '" +
             libs_abs + "'",
         true},
        {"the same for the exe path",
         {"--exe-path-var", "PATH", "--exe-path-dir", "build/lib/.libs", "-o", "build/bin/my_tool.exe"}, 0,
         "warning: --exe-path-dir 'build/lib/.libs' is taken relative to the launcher's directory 'build/bin', "
         "where it does not exist; for the directory of that name below the current one, give '" +
             libs_abs + "'",
         true},
        {"a relative directory there from the launcher's",
         {"--lib-path-var", "PATH", "--lib-path-dir", "../lib/.libs", "-o", "build/bin/my_tool.exe"}, 0, "", true},
        {"a relative directory that is nowhere",
         {"--lib-path-var", "PATH", "--lib-path-dir", "lib/.libs", "-o", "build/bin/my_tool.exe"}, 0, "", true},
    };
    const std::string made = join(work, "build/bin/my_tool.exe");
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        fs::remove(fs_path(made));
        std::vector<std::string> args = {"--template", T, "--target", "my_tool.exe"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        child_result c = stamp(args, work);
        ASSERT_TRUE(c.started) << c.error;
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(plain_err(c.err), r.err.empty() ? "" : "sk-launcher: " + r.err + "\n");
        EXPECT_EQ(fs::exists(fs_path(made)), r.written);
    }
}

#ifndef _WIN32
// A Windows file name given to a command that would write a native launcher
// by default is refused: the Linux file runs under wine, as a Linux
// program, and ends with 0. A platform or template chosen writes it.
TEST(StampCommand, AWindowsNameWithTheNativeDefaultIsRefused)
{
    const std::string work = scratch_dir();
    struct row {
        const char *note;
        std::vector<std::string> args; // after --target my_tool.exe
        int status;
        std::string err;
    };
    const std::vector<row> rows = {
        {"by default", {"-o", "x.exe"}, 2,
         "sk-launcher: -o 'x.exe' is a Windows file name, but the launcher would be a native one, this host's: "
         "give --platform windows for a Windows launcher (or --platform native for a native one by this "
         "name)\n"},
        {"in capitals", {"-o", "x.EXE"}, 2,
         "sk-launcher: -o 'x.EXE' is a Windows file name, but the launcher would be a native one, this host's: "
         "give --platform windows for a Windows launcher (or --platform native for a native one by this "
         "name)\n"},
        {"native chosen", {"--platform", "native", "-o", "x.exe"}, 0, ""},
        {"the template chosen", {"--template", templ(), "-o", "x.exe"}, 0, ""},
        {"a native name", {"-o", "x"}, 0, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        std::vector<std::string> args = {"--target", "my_tool.exe"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        child_result c = stamp(args, work);
        ASSERT_TRUE(c.started) << c.error;
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(fs::exists(fs_path(join(work, r.args.back()))), r.status == 0);
    }
}
#endif

#ifdef _WIN32
// Names cross to the system in UTF-16 through the launcher's own WTF-8: a
// launcher whose name holds an unpaired surrogate is written under exactly
// that name, never under one with U+FFFD in its place. A file system that
// cannot hold the name (wine's, over Linux names) has the write refused,
// and the refusal spells the name as given.
TEST(StampCommand, AnUnpairedSurrogateInANameSurvives)
{
    const std::u16string dir = u16(scratch_dir());
    const std::u16string name = u"lone" + std::u16string(1, u'\xD800') + u".exe";
    const std::u16string out = dir + u"\\" + name;
    wide_request req;
    req.application = u16(tool());
    req.command_line = wide_command_line(
        {u16(tool()), u"--template", u16(templ()), u"--target", u"stamp_probe.exe", u"-o", out});
    req.env = wide_environment();
    wide_result r = run_wide(req);
    ASSERT_TRUE(r.started) << r.error;
    const DWORD a = GetFileAttributesW(reinterpret_cast<const wchar_t *>(out.c_str()));
    if (r.code == 0) {
        EXPECT_EQ(r.err, "");
        EXPECT_NE(a, INVALID_FILE_ATTRIBUTES) << show(out) << " was not written";
    } else {
        EXPECT_EQ(r.code, 2u);
        EXPECT_NE(r.err.find("\\lone\xED\xA0\x80.exe': "), std::string::npos) << r.err;
    }
    const std::u16string replaced = dir + u"\\lone\xFFFD.exe";
    EXPECT_EQ(GetFileAttributesW(reinterpret_cast<const wchar_t *>(replaced.c_str())),
              INVALID_FILE_ATTRIBUTES);
}
#endif

// Every form's words are read by the one parse: '=', the suggestions and
// the refusals alike, an option of one form named as its form's in the
// other's, a form only as the first argument.
TEST(StampCommand, EveryFormReadsItsWordsAlike)
{
    const std::string work = scratch_dir();
    struct row {
        const char *note;
        std::vector<std::string> args;
        int status;
        std::string err; // after "sk-launcher: "
        bool prefix;     // the rest of the line is the system's wording
    };
    const std::vector<row> rows = {
        {"the walk's option in a launcher's words", {"--into", work, "--target", "p.exe"}, 2,
         "--into belongs to --needed-dlls, not to a launcher's options (--help lists them)", false},
        {"a launcher's option in the walk's", {"--needed-dlls", "--lib-path-dir", work, "p.exe"}, 2,
         "--lib-path-dir belongs to a launcher's options, not to --needed-dlls, which takes --into, --search-dir "
         "and --system-dir",
         false},
        {"a slip in the walk's option", {"--needed-dlls", "--serch-dir", work, "p.exe"}, 2,
         "unknown option '--serch-dir'; did you mean --search-dir? (--help lists them)", false},
        {"a form not first", {"--target", "p.exe", "--needed-dlls", "-o", "x"}, 2,
         "--needed-dlls is a form of the command of its own, only as its first argument (--help lists them)",
         false},
        {"an empty directory after '='", {"--needed-dlls", "--search-dir=", "p.exe"}, 2,
         "option --search-dir needs a directory, not an empty word", false},
        {"after '=' and --, the walk reads the program", {"--needed-dlls", "--into=" + work, "--", "--p.exe"}, 2,
         "cannot read '--p.exe': ", true},
        {"the version in the walk's form", {"--needed-dlls", "--version"}, 0, "", false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        child_result c = stamp(r.args, work);
        ASSERT_TRUE(c.started) << c.error;
        EXPECT_EQ(c.status, r.status);
        const std::string err = plain_err(c.err);
        const std::string want = r.err.empty() ? "" : "sk-launcher: " + r.err;
        if (r.prefix) {
            EXPECT_EQ(err.rfind(want, 0), 0u) << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        } else {
            EXPECT_EQ(err, want.empty() ? "" : want + "\n");
        }
    }
    child_result c = stamp({"--needed-dlls", "--help"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(plain_err(c.out), "usage: sk-launcher --needed-dlls [--into DIR] [--search-dir DIR]...\n"
                                "                   [--system-dir DIR]... PROGRAM...\n");
}

TEST(StampCommand, HelpAndVersion)
{
    child_result c = stamp({"--help"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out.rfind("usage: sk-launcher --target PROG.exe", 0), 0u) << c.out;
    c = stamp({"--version"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(plain_err(c.out), "sk-launcher (Velk stagekit) 2.4.2\n");
}

// The console launcher is the template's own subsystem, the same bytes
// with the option or without. A GUI one differs in the subsystem field and
// the checksum alone, the checksum still the system's; natively the choice
// changes nothing.
TEST(StampCommand, TheSubsystemIsTheOnlyDifferenceOfAGuiLauncher)
{
    const std::string work = scratch_dir();
    std::string image[3];
    const char *choice[3] = {nullptr, "console", "windows"};
    for (int i = 0; i < 3; i++) {
        const std::string out = join(work, "p" + std::to_string(i) + launcher_suffix);
        std::vector<std::string> args = {"--template", templ(), "--target", "p.exe", "-o", out};
        if (choice[i])
            args.insert(args.end(), {"--subsystem", choice[i]});
        child_result c = stamp(args);
        ASSERT_EQ(c.status, 0) << c.err;
        image[i] = read_file(out);
        expect_system_checksum(out);
    }
    EXPECT_TRUE(image[1] == image[0]) << "--subsystem console changed the launcher";
    if (!windows) {
        EXPECT_TRUE(image[2] == image[0]) << "--subsystem windows changed a native launcher";
        return;
    }
    ASSERT_EQ(image[2].size(), image[0].size());
    const size_t opt = get(image[0], 0x3c, 4) + 24;
    EXPECT_EQ(get(image[0], opt + 68, 2), 3u);
    EXPECT_EQ(get(image[2], opt + 68, 2), 2u);
    std::vector<size_t> differ;
    for (size_t i = 0; i < image[0].size(); i++)
        if (image[0][i] != image[2][i])
            differ.push_back(i);
    for (size_t at : differ)
        EXPECT_TRUE(at == opt + 68 || (at >= opt + 64 && at < opt + 68)) << "byte " << at << " differs";
}

// A launcher stamped for the tests' own program in a directory of the
// test's own, started for real.
struct stamped_case {
    const char *note;
    std::vector<std::string> options;
    std::string path_front;  // what the launcher puts in front of PATH
    std::optional<std::string> lib_value; // LD_LIBRARY_PATH that the program sees
    std::string target = "stamp_probe.exe"; // --target, and the program's file in .libs
};

child_result run_launcher(const std::string &launcher, const std::vector<std::string> &args,
                          const std::string &path)
{
    child_request req;
    req.program = launcher;
    req.argv = {launcher};
    req.argv.insert(req.argv.end(), args.begin(), args.end());
    req.env = base_env(path);
    return run_child(req);
}

TEST(StampCommand, StampedLaunchersRunTheirProgram)
{
    const char *z = windows ? "Z:\\opt\\sk-stamp\\" : "/opt/sk-stamp/";
    const char *sep = windows ? ";" : ":";
    std::vector<stamped_case> cases = {
        {"exe-path and lib-path directories, one variable",
         {"--exe-path-var", "PATH", "--exe-path-dir", "/opt/sk-stamp/bin", "--exe-path-dir", "/opt/sk-stamp/@name@",
          "--lib-path-var", "PATH", "--lib-path-dir", "/opt/sk-stamp/lib"},
         std::string(z) + "lib" + sep + z + "bin" + sep + z + "@name@" + sep, std::nullopt},
        {"no directories", {"--lib-path-var", "PATH"}, "", std::nullopt},
        // As sk_add_launcher's: PATH for both on Windows, natively
        // LD_LIBRARY_PATH for the libraries.
        {"directories without their variables", {"--exe-path-dir", "/opt/sk-stamp/bin", "--lib-path-dir", "/opt/sk-stamp/lib"},
         windows ? std::string(z) + "lib" + sep + z + "bin" + sep : std::string(z) + "bin" + sep,
         windows ? std::nullopt : std::optional<std::string>("/opt/sk-stamp/lib")},
        // Windows takes the suffix in any case; the launcher starts the file
        // named, as the script does, not .libs/stamp_probe.EXE.exe.
        {"the target's suffix in capitals", {"--lib-path-var", "PATH"}, "", std::nullopt, "stamp_probe.EXE"},
        // {D}: the launcher's directory, with its separator, as it runs.
        {"relative directories, taken from the launcher's",
         {"--exe-path-var", "PATH", "--exe-path-dir", "../sk bin", "--exe-path-dir", "/opt/sk-stamp/bin",
          "--lib-path-var", "PATH", "--lib-path-dir", ".", "--lib-path-dir", "lib/.libs"},
         std::string("{D}.") + sep + (windows ? "{D}lib\\.libs" : "{D}lib/.libs") + sep +
             (windows ? "{D}..\\sk bin" : "{D}../sk bin") + sep + z + "bin" + sep,
         std::nullopt},
    };
    if (windows) {
        cases.push_back({"msys form", {"--windows-form", "msys", "--exe-path-var", "PATH", "--exe-path-dir",
                                       "/c/sk/bin", "--exe-path-dir", "/d"},
                         "C:\\sk\\bin;D:\\;", std::nullopt});
        cases.push_back({"Windows forms given", {"--windows-form", "given", "--exe-path-var", "PATH",
                                                 "--exe-path-dir", "C:\\sk\\bin", "--exe-path-dir", "d:/x"},
                         "C:\\sk\\bin;d:/x;", std::nullopt});
    } else {
        cases.push_back({"a lib-path variable of its own, unset before",
                         {"--lib-path-var", "LD_LIBRARY_PATH", "--lib-path-dir", "/opt/sk-stamp/lib", "--lib-path-dir",
                          "/opt/sk-stamp/lib2"},
                         "", std::string("/opt/sk-stamp/lib:/opt/sk-stamp/lib2")});
    }
    const std::string work = scratch_dir();
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note);
        const std::string dir = join(work, "case" + std::to_string(n++));
        copy_to(host_path(SK_TEST_PROBE), join(join(dir, ".libs"), c.target));
        const std::string launcher = join(dir, std::string("stamp_probe") + launcher_suffix);
        const std::string script = join(dir, "stamp_probe.sh");
        std::vector<std::string> args = {"--template", templ(), "--target", c.target};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"--script", script, "-o", launcher});
        child_result s = stamp(args);
        ASSERT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(s.err, "");
#ifndef _WIN32
        struct stat st;
        ASSERT_EQ(stat(launcher.c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR) << "not executable";
#endif
        // Written under a temporary name and renamed: nothing else is left.
        std::vector<std::string> names = entries(dir);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{".libs", "stamp_probe" + std::string(launcher_suffix),
                                                   "stamp_probe.sh"}));

        const std::string path = system_path();
        child_result r = run_launcher(launcher, {"a", "b c", ""}, path);
        ASSERT_EQ(r.status, 0) << r.err;
        probe_report p;
        std::string why;
        ASSERT_TRUE(parse_report(r.out, &p, &why)) << why << "\n" << r.out;
        EXPECT_EQ(p.name, "stamp_probe");
        ASSERT_EQ(p.args.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(p.args.begin() + 1, p.args.end()),
                  (std::vector<std::string>{"a", "b c", ""}));
        std::string front = c.path_front;
        std::string own_dir = dir + "/";
        if (windows)
            std::replace(own_dir.begin(), own_dir.end(), '/', '\\');
        for (size_t at; (at = front.find("{D}")) != std::string::npos;)
            front.replace(at, 3, own_dir);
        // The probe reads PATH narrow: the tree's own letters in the ANSI code page.
        EXPECT_EQ(p.env["PATH"], narrow_view(front) + path);
        if (c.lib_value)
            EXPECT_EQ(p.env["LD_LIBRARY_PATH"], *c.lib_value);

        child_result d = run_launcher(launcher, {"--sk-dump-script"}, path);
        EXPECT_EQ(d.status, 0) << d.err;
        EXPECT_TRUE(d.out == read_file(script)) << "the dump differs from the written script";
        EXPECT_NE(d.out.find("\n  program='" + c.target + "'\n"), std::string::npos);
        expect_system_checksum(launcher);
#ifndef _WIN32
        // The companion script starts the same program.
        child_request sh;
        sh.program = "/bin/sh";
        sh.argv = {"/bin/sh", script, "a", "b c", ""};
        sh.env = base_env(path);
        child_result q = run_child(sh);
        ASSERT_EQ(q.status, 0) << q.err;
        probe_report qp;
        ASSERT_TRUE(parse_report(q.out, &qp, &why)) << why << "\n" << q.out;
        EXPECT_EQ(qp.args, (std::vector<std::string>{qp.args[0], "a", "b c", ""}));
        EXPECT_EQ(qp.args[0], join(join(dir, ".libs"), c.target));
#endif
    }
}

// A stamped launcher with its record or its anchor damaged ends with its
// fatal line and status 1, never a crash.
TEST(StampCommand, ALauncherWithADamagedRecordEndsWithItsFatalLine)
{
    const std::string work = scratch_dir();
    copy_to(host_path(SK_TEST_PROBE), join(join(work, ".libs"), "stamp_probe.exe"));
    const std::string launcher = join(work, std::string("stamp_probe") + launcher_suffix);
    child_result s = stamp({"--template", templ(), "--target", "stamp_probe.exe", "--exe-path-var", "PATH",
                            "--exe-path-dir", "/opt/sk", "-o", launcher});
    ASSERT_EQ(s.status, 0) << s.err;
    const std::string good = read_file(launcher);
    const size_t anchor = good.find(std::string(SK_ANCHOR_MAGIC, sizeof SK_ANCHOR_MAGIC));
    ASSERT_NE(anchor, std::string::npos);
    const uint64_t length = get(good, anchor + 32, 8);
    // The record is the last thing that the stamp wrote.
    const size_t rec = good.rfind(SK_RECORD_MAGIC);
    ASSERT_NE(rec, std::string::npos);
    ASSERT_LE(rec + length, good.size());
    const uint64_t count = get(good, rec + 8, 8);
    size_t last = rec + 16;
    for (uint64_t i = 0; i + 1 < count; i++)
        last += 9 + get(good, last, 8);
    const uint64_t last_len = get(good, last, 8);
    ASSERT_EQ(last + 9 + last_len, rec + length);
    ASSERT_GT(last_len, 8u);

    const struct {
        const char *note;
        std::function<void(std::string &)> patch;
    } rows[] = {
        {"as stamped, for the line the others are held to", [](std::string &) {}},
        // Its last 8 bytes then were read as a length that the bytes left
        // minus 9, wrapped, let through: a read far beyond the image.
        {"one field more counted, where 8 bytes are left",
         [&](std::string &b) {
             put(b, rec + 8, 8, count + 1);
             put(b, last, 8, last_len - 8);
             b[last + 8 + last_len - 8] = '\0';
         }},
        {"fewer fields than the launcher knows", [&](std::string &b) { put(b, rec + 8, 8, sk_record_fields - 1); }},
        {"a field without its NUL", [&](std::string &b) { b[last + 8 + last_len] = 'x'; }},
        {"a field longer than the record", [&](std::string &b) { put(b, last, 8, last_len + 1); }},
        {"the magic changed", [&](std::string &b) { b[rec + 7] = '9'; }},
        {"the anchor's distance far below the image", [&](std::string &b) { put(b, anchor + 24, 8, ~0ull << 40); }},
        {"the anchor's length beyond any record",
         [&](std::string &b) { put(b, anchor + 32, 8, sk_record_max_size + 1); }},
    };
    // The record names the launcher: without one, it goes by the
    // template's name and tag.
    bool first = true;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.note);
        std::string bytes = good;
        r.patch(bytes);
        write_file(launcher, bytes, 0755);
        child_result c = run_launcher(launcher, {"x"}, system_path());
        ASSERT_TRUE(c.started) << c.error;
        if (first) {
            EXPECT_EQ(c.status, 0) << c.err;
            first = false;
            continue;
        }
        EXPECT_EQ(c.status, 1) << c.err;
        EXPECT_EQ(c.out, "");
        std::vector<std::string> lines;
        std::string why, message;
        int line_no = 0;
        EXPECT_TRUE(stderr_lines(c.err, &lines, &why)) << why;
        EXPECT_EQ(lines.size(), 1u) << c.err;
        EXPECT_TRUE(lines.size() == 1 &&
                    diag_message(lines[0], "stagekit-wrapper", "./.libs/sk-template", &line_no, &message) &&
                    message == "FATAL: the program's data of this launcher is damaged.")
            << c.err;
    }
}

// More than any deliverable holds, still well below the record's limit.
TEST(StampCommand, ALargeRecordStillRuns)
{
    const std::string work = scratch_dir();
    copy_to(host_path(SK_TEST_PROBE), join(join(work, ".libs"), "stamp_probe.exe"));
    const std::string launcher = join(work, std::string("stamp_probe") + launcher_suffix);
    const std::string script = join(work, "stamp_probe.sh");
    std::vector<std::string> args = {"--template", templ(), "--target", "stamp_probe.exe",
                                     "--deplib-base", "/sk/base"};
    // 64 KiB of dependency entries natively; on Windows as much as one
    // command line takes, half of it directories, which the record holds
    // twice (the launcher's list and the script's).
    const int count = windows ? 150 : 1200;
    const std::string tail(50, 'x');
    for (int i = 0; i < count; i++)
        args.insert(args.end(), {"--deplib", "/sk/base/deps/lib" + std::to_string(i) + tail + ".skl"});
    if (windows) {
        args.insert(args.end(), {"--exe-path-var", "PATH"});
        for (int i = 0; i < 150; i++)
            args.insert(args.end(), {"--exe-path-dir", "/sk/" + std::string(60, 'd') + std::to_string(i)});
    }
    args.insert(args.end(), {"--script", script, "-o", launcher});
    child_result s = stamp(args);
    ASSERT_EQ(s.status, 0) << s.err;
    expect_system_checksum(launcher);
    const std::string text = read_file(script);
    EXPECT_GT(text.size(), windows ? 20000u : 65536u);
    EXPECT_GT(fs::file_size(fs_path(launcher)), windows ? 50000u : 100000u);
    EXPECT_NE(text.find(" deps/lib0" + tail + ".skl deps/lib1" + tail + ".skl"), std::string::npos);
    EXPECT_NE(text.find("deps/lib" + std::to_string(count - 1) + tail + ".skl'"), std::string::npos);

    child_result d = run_launcher(launcher, {"--sk-dump-script"}, system_path());
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_TRUE(d.out == text) << "the dump differs from the written script";
    child_result r = run_launcher(launcher, {"x"}, system_path());
    EXPECT_EQ(r.status, 0) << r.err;
    probe_report p;
    std::string why;
    EXPECT_TRUE(parse_report(r.out, &p, &why)) << why;
}

} // namespace
