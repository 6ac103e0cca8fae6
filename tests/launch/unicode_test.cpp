// Text outside the ANSI code page, driven through the wide API into the
// real launchers: arguments, the launchers' own directories and PATH reach
// the program unit for unit.
#include "launch_support.h"
#include "wide_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

using namespace sk_test;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> launchers = {"probe_alder_mt", "probe_alder", "probe_birch_r",
                                            "probe_cedar"};

std::string fd()
{
    return forward_slashes(launcher_dir());
}

// The runtime's narrow file names pass through the ANSI code page; these
// names must not.
fs::path wide_path(const std::string &utf8)
{
    std::u16string w = u16(utf8);
    return fs::path(std::wstring(w.begin(), w.end()));
}

void copy_wide(const std::string &from, const std::string &to_utf8)
{
    fs::path to = wide_path(to_utf8);
    fs::create_directories(to.parent_path());
    fs::copy_file(fs_path(from), to, fs::copy_options::overwrite_existing);
}

std::vector<std::string> shown(const std::vector<std::u16string> &v)
{
    std::vector<std::string> s;
    for (const std::u16string &w : v)
        s.push_back(show(w));
    return s;
}

// Pieces that random arguments are made of: every character that the
// quoting treats specially, runs of backslashes before a quote and at the
// end, other scripts, characters outside the BMP and unpaired surrogates
// in every neighbourhood.
const std::u16string pieces[] = {
    u"a", u"Z", u"0", u" ", u"  ", u"\t", u"\"", u"\\", u"\\\\", u"\\\\\\", u"\\\"",
    u"\\\\\"", u"\\\\\\\"", u"\"\"", u"*", u"?", u"%PATH%", u"^&|<>", u"'",
    u"\u00e9", u"\u20ac", u"\u00ff",                          // in code page 1252
    u"\u03a9\u03b1", u"\u043c\u0438\u0440", u"\u65e5\u672c\u8a9e", u"\uac00",
    u"\u0627\u0644", u"\u05d0", u"\u0e01", u"\ufeff", u"\ufffd",
    u"\U0001F600", u"\U00010000", u"\U0010FFFF", u"\U0001D11E",
    std::u16string(1, (char16_t)0xD800), std::u16string(1, (char16_t)0xDBFF),
    std::u16string(1, (char16_t)0xDC00), std::u16string(1, (char16_t)0xDFFF),
    std::u16string{(char16_t)0xD83D, (char16_t)0xD83D, (char16_t)0xDE00}, // high, pair
    std::u16string{(char16_t)0xDC00, (char16_t)0xD800},                   // low, high
};

std::u16string random_arg(std::mt19937 &rng)
{
    std::u16string a;
    int n = std::uniform_int_distribution<int>(0, 8)(rng);
    std::uniform_int_distribution<size_t> pick(0, sizeof pieces / sizeof pieces[0] - 1);
    for (int i = 0; i < n; i++)
        a += pieces[pick(rng)];
    return a;
}

} // namespace

// Seeded random vectors through each launcher: the program's wide argv
// holds every argument unit for unit, after argv[0] as the launcher names
// its program.
TEST(Unicode, RandomWideVectorsThroughEveryLauncher)
{
    const int per_launcher = 40;
    const std::map<std::string, std::string> slot0 = {
        {"probe_alder_mt", fd() + "/.libs/probe_alder_mt.exe"},
        {"probe_alder", fd() + "/.libs/probe_alder.exe"},
        {"probe_birch_r", fd() + "/.libs/probe_birch_r.exe"},
        {"probe_cedar", fd() + "/.libs/probe_cedar.exe"},
    };
    std::mt19937 rng(20261220);
    // What the arguments held: a generator that lost a kind of piece would
    // leave the test passing on easier text.
    int empty = 0, quoted = 0, astral = 0, unpaired = 0;
    for (const std::string &name : launchers) {
        const std::u16string file = u16(launcher_file(name));
        for (int v = 0; v < per_launcher; v++) {
            std::vector<std::u16string> argv = {file};
            int argc = std::uniform_int_distribution<int>(0, 6)(rng);
            for (int i = 0; i < argc; i++) {
                argv.push_back(random_arg(rng));
                const std::u16string &a = argv.back();
                empty += a.empty();
                quoted += a.find(u'"') != std::u16string::npos;
                for (size_t k = 0; k < a.size(); k++) {
                    bool high = a[k] >= 0xD800 && a[k] <= 0xDBFF;
                    bool low = a[k] >= 0xDC00 && a[k] <= 0xDFFF;
                    if (high && k + 1 < a.size() && a[k + 1] >= 0xDC00 && a[k + 1] <= 0xDFFF) {
                        astral++;
                        k++;
                    } else if (high || low) {
                        unpaired++;
                    }
                }
            }
            SCOPED_TRACE(name + " vector " + std::to_string(v));
            wide_request req;
            req.application = file;
            req.command_line = wide_command_line(argv);
            req.cwd = u16(launcher_dir());
            req.env = wide_base_env(u16(system_path()));
            wide_result r = run_wide(req);
            ASSERT_TRUE(r.started) << r.error;
            ASSERT_FALSE(r.timed_out);
            EXPECT_EQ(r.code, 0u) << r.err;
            EXPECT_EQ(r.err, "");
            std::vector<std::u16string> expected = argv;
            expected[0] = u16(slot0.at(name));
            probe_report rep = report_of(r);
            EXPECT_EQ(rep.name, name);
            EXPECT_EQ(rep.wargs, expected) << "got:\n"
                                           << testing::PrintToString(shown(rep.wargs))
                                           << "\nsent:\n"
                                           << testing::PrintToString(shown(argv));
        }
    }
    EXPECT_GT(empty, 0);
    EXPECT_GT(quoted, 0);
    EXPECT_GT(astral, 0);
    EXPECT_GT(unpaired, 0);
}

// A launcher copied, with its program, into a directory whose name lies
// outside the code page finds itself by its absolute name, through the
// current directory and along PATH, and starts the program beside it.
TEST(Unicode, LaunchersInDirectoriesWithSuchNames)
{
    const std::string scratch = scratch_dir();
    const std::string other = join(scratch, "other");
    fs::create_directories(fs_path(other));
    const char *const dirs[] = {
        "\xce\xa9\xd0\xbc\xd0\xb8\xd1\x80",             // Greek and Cyrillic
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",         // CJK
        "with space \xce\xa9",                          // a space, Greek
        "\xf0\x9d\x84\x9e clef",                        // outside the BMP
    };
    enum how { absolute, current_dir, along_path };
    for (const char *d : dirs) {
        const std::string dir = join(scratch, d);
        const std::string file = join(dir, "probe_alder.exe");
        copy_wide(launcher_file("probe_alder"), file);
        copy_wide(program_file("probe_alder"), join(join(dir, ".libs"), "probe_alder.exe"));
        const std::string slot0 = forward_slashes(dir) + "/.libs/probe_alder.exe";
        struct row {
            const char *comment;
            how way;
            std::string found; // as the trace shows the launcher's own file
        };
        const row rows[] = {
            {"by absolute name", absolute, file},
            {"through the current directory", current_dir, dir + "/probe_alder.exe"},
            {"along PATH", along_path, dir + "/probe_alder.exe"},
        };
        for (const row &c : rows) {
            SCOPED_TRACE(std::string(d) + ": " + c.comment);
            wide_request req;
            std::u16string path = u16(system_path());
            std::u16string argv0;
            switch (c.way) {
            case absolute:
                req.application = u16(file);
                argv0 = u16(file);
                req.cwd = u16(other);
                break;
            case current_dir:
                // As a shell that found it in its current directory starts it.
                req.application = u16(file);
                argv0 = u"probe_alder";
                req.cwd = u16(dir);
                break;
            case along_path:
                // As a shell that searched PATH itself starts it.
                req.application = u16(file);
                argv0 = u"probe_alder";
                path += u";" + u16(dir);
                req.cwd = u16(other);
                break;
            }
            req.command_line = wide_command_line({argv0, u"--sk-debug", u"\u65e5 a"});
            req.env = wide_base_env(path);
            wide_result r = run_wide(req);
            ASSERT_TRUE(r.started) << r.error;
            ASSERT_FALSE(r.timed_out);
            EXPECT_EQ(r.code, 0u) << r.err;
            probe_report rep = report_of(r);
            EXPECT_EQ(rep.name, "probe_alder");
            EXPECT_EQ(rep.lib, "libprobe");
            EXPECT_EQ(rep.wargs, (std::vector<std::u16string>{u16(slot0), u"\u65e5 a"}));
            // The trace goes to the pipe as UTF-8; the search itself found
            // the file, so no note about the running image.
            EXPECT_NE(r.err.find("(main) found exe (before symlink chase) at: " + c.found +
                                 "\r\n"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(r.err.find("(main) the search found"), std::string::npos) << r.err;
        }
    }
}

// PATH entries outside the code page, and one holding an unpaired
// surrogate, stay exactly as they were behind the directories that the
// launcher puts in front.
TEST(Unicode, PathEntriesKeptExactly)
{
    const std::u16string lone_high(1, (char16_t)0xD800), lone_low(1, (char16_t)0xDFFF);
    const std::u16string old_path = u"C:\\\u03a9\u043c\u0438\u0440\\bin;C:\\\u65e5\u672c\\" +
                                    lone_high + u"x" + lone_low + u";C:\\\U0001F600;" +
                                    u16(system_path());
    const std::u16string L = u16(lib_dir()), I = u16(host_path("/usr/local/lib")),
                         B = u16(host_path("/usr/local/bin"));
    for (const std::string &name : launchers) {
        SCOPED_TRACE(name);
        wide_request req;
        req.application = u16(launcher_file(name));
        req.command_line = wide_command_line({req.application});
        req.cwd = u16(launcher_dir());
        req.env = wide_base_env(old_path);
        wide_result r = run_wide(req);
        ASSERT_TRUE(r.started) << r.error;
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.code, 0u) << r.err;
        probe_report rep = report_of(r);
        const std::u16string expected =
            name == "probe_cedar" ? old_path : L + u";" + L + u";" + I + u";" + B + u";" + old_path;
        EXPECT_EQ(show(rep.wenv[std::string("PATH")]), show(expected));
        EXPECT_EQ(rep.wenv[std::string("PATH")], expected);
    }
}
