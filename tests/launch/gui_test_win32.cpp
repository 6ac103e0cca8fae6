// GUI launchers beside console ones of the same programs, each started by
// a GUI parent without a console or a terminal (the GUI driver), as
// Explorer or an IDE starts them: the program's console, the parent's wait
// for input idle, arguments, statuses, the environment, the trace and the
// fatal line where there is no standard error.
#include "launch_support.h"
#include "wide_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <sstream>

using namespace sk_test;

namespace {

std::string gui_launcher(const std::string &name)
{
    return join(host_path(SK_TEST_GUI_BIN), name + ".exe");
}

// "key value" lines, as the driver and the GUI program write them; a key
// that comes again ("arg") is kept in order under "key#<n>".
std::map<std::string, std::string> key_values(const std::string &text)
{
    std::map<std::string, std::string> m;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t sp = line.find(' ');
        std::string k = line.substr(0, sp), v = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (k == "arg") {
            sp = v.find(' ');
            k = "arg#" + v.substr(0, sp);
            v = sp == std::string::npos ? "" : v.substr(sp + 1);
        }
        m[k] = v;
    }
    return m;
}

std::string hex4(const std::u16string &s)
{
    std::string out;
    char buf[8];
    for (char16_t c : s) {
        snprintf(buf, sizeof buf, "%04x", (unsigned)c);
        out += buf;
    }
    return out;
}

std::string hex(unsigned long v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%lx", v);
    return buf;
}

struct gui_run {
    std::map<std::string, std::string> driver; // the driver's findings
    std::map<std::string, std::string> program; // the GUI program's report, if any
    std::string out;                            // the launcher's output file
};

// Starts the launcher from the GUI driver with args; no_handles gives it no
// standard handle at all.
gui_run drive(const std::string &launcher, const std::vector<std::u16string> &args,
              const std::vector<std::pair<std::u16string, std::u16string>> &vars, bool no_handles = false,
              unsigned long idle_limit_ms = 10000)
{
    const std::string scratch = scratch_dir();
    const std::string result = join(scratch, "result"), out = join(scratch, "out"),
                      report = join(scratch, "report");
    std::vector<std::u16string> line = {u16(launcher)};
    line.insert(line.end(), args.begin(), args.end());
    wide_request req;
    req.application = u16(host_path(SK_TEST_GUI_DRIVER));
    req.command_line = wide_command_line({req.application, u16(result), no_handles ? u"-" : u16(out),
                                          u16(std::to_string(idle_limit_ms)), u16(launcher),
                                          wide_command_line(line)});
    req.cwd = u16(scratch);
    req.env = wide_base_env(u16(system_path()));
    wide_env_set(req.env, u"SK_GUI_REPORT", u16(report));
    for (const auto &v : vars)
        wide_env_set(req.env, v.first, v.second);
    wide_result r = run_wide(req);
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 0u) << r.err;
    gui_run g;
    g.driver = key_values(read_file(result));
    EXPECT_EQ(g.driver["started"], "1") << read_file(result);
    EXPECT_EQ(g.driver["ended"], "1") << "the launcher did not end";
    // The parent itself has no console, so none is inherited.
    EXPECT_EQ(g.driver["consoles"], "0");
    if (GetFileAttributesW((const wchar_t *)u16(report).c_str()) != INVALID_FILE_ATTRIBUTES)
        g.program = key_values(read_file(report));
    if (!no_handles)
        g.out = read_file(out);
    return g;
}

unsigned long long number(const std::string &s)
{
    return std::strtoull(s.c_str(), nullptr, 10);
}

} // namespace

// The console launcher gives its GUI program the console it made for
// itself (the parent had none); the GUI launcher makes none, and its
// program finds none. Either passes the arguments unit for unit and the
// full 32-bit status.
TEST(GuiLauncher, ItsProgramFindsNoConsoleWhereTheConsoleOnesShares)
{
    struct row {
        const char *launcher;
        const char *consoles;
    };
    const row rows[] = {{"console_program", "2"}, {"gui_program", "0"}};
    const std::vector<std::u16string> args = {u"a b", u"", u"\"q\"", u"tail\\\\", u"\u00fc\u4e2d", u"*"};
    const unsigned long codes[] = {0, 127, 0xC0000005, 0xFFFFFFFF};
    for (const row &r : rows) {
        for (unsigned long code : codes) {
            SCOPED_TRACE(std::string(r.launcher) + " exiting with " + hex(code));
            gui_run g = drive(gui_launcher(r.launcher), args, {{u"SK_GUI_EXIT", u16(hex(code))}});
            EXPECT_EQ(g.driver["code"], hex(code)) << g.out;
            EXPECT_EQ(g.program["consoles"], r.consoles);
            for (size_t i = 0; i < args.size(); i++)
                EXPECT_EQ(g.program["arg#" + std::to_string(i + 1)], hex4(args[i])) << "argument " << i + 1;
            EXPECT_EQ(g.program.count("arg#" + std::to_string(args.size() + 1)), 0u);
        }
    }
}

// A parent's WaitForInputIdle on a GUI launcher returns, long before the
// program ends, for a GUI program that goes idle late or at once and for a
// console program behind it, which has no input idle; behind a program
// that ends at once the launcher never answers it, and it ends with the
// launcher. On a console launcher it fails at once, as on any console
// program. (Windows ends the wait once the program is idle. Wine ends it
// sooner for a program still busy after the launcher's first tenth of a
// second: its WaitForInputIdle, which the launcher calls on its program
// then, makes the caller idle too.)
TEST(GuiLauncher, TheParentsWaitForInputIdleEndsWhenItsProgramIsIdle)
{
    enum ends { long_before_the_end, with_the_launcher, before_the_programs_idle };
    struct row {
        const char *what;
        const char *launcher;
        std::vector<std::pair<std::u16string, std::u16string>> vars;
        const char *idle;
        ends when;
    };
    const row rows[] = {
        {"a GUI program busy for 500 ms, then idle for 2 s", "gui_program",
         {{u"SK_GUI_BUSY_MS", u"500"}, {u"SK_GUI_STAY_MS", u"2000"}}, "0x0", long_before_the_end},
        {"a GUI program idle at once, for 2 s", "gui_program", {{u"SK_GUI_STAY_MS", u"2000"}}, "0x0",
         long_before_the_end},
        {"a console program that runs for 2 s", "gui_probe", {{u"PROBE_SLEEP_MS", u"2000"}}, "0x0",
         long_before_the_end},
        {"a GUI program that ends at once", "gui_program", {}, "0x0", with_the_launcher},
        {"the console launcher", "console_program", {{u"SK_GUI_BUSY_MS", u"500"}, {u"SK_GUI_STAY_MS", u"500"}},
         "0xffffffff", before_the_programs_idle},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        gui_run g = drive(gui_launcher(r.launcher), {}, r.vars);
        EXPECT_EQ(g.driver["code"], "0x0");
        EXPECT_EQ(g.driver["idle"], r.idle);
        const unsigned long long idle_at = number(g.driver["idle_at_ms"]);
        const unsigned long long end =
            number(g.program.count("end_ms") ? g.program["end_ms"] : g.driver["end_at_ms"]);
        switch (r.when) {
        case long_before_the_end:
            EXPECT_EQ(g.driver["ended_at_idle"], "0");
            EXPECT_LT(idle_at + 1000, end) << "the wait ended only with the program";
            break;
        case with_the_launcher:
            // Only where the program ended within a tenth of a second of
            // its creation, before the launcher's wait alone ran out: one
            // slower than that, on a busy machine, is answered for, as any
            // other.
            if (number(g.program["run_ms"]) < 100)
                EXPECT_EQ(g.driver["ended_at_idle"], "1")
                    << "the launcher answered for a program that ended at once";
            break;
        case before_the_programs_idle:
            EXPECT_LT(idle_at, number(g.program["idle_ms"]));
            break;
        }
    }
}

// Behind either launcher the program gets the same environment, the
// library found, the same arguments; the dump is the same text, and the
// GUI launcher's trace reaches its standard error, a file here.
TEST(GuiLauncher, RunsItsProgramAsTheConsoleOneDoes)
{
    const std::vector<std::u16string> args = {u"x", u"a b", u""};
    gui_run c = drive(gui_launcher("console_probe"), args, {{u"PROBE_EXIT", u"0x80000000"}});
    gui_run g = drive(gui_launcher("gui_probe"), args, {{u"PROBE_EXIT", u"0x80000000"}});
    EXPECT_EQ(g.driver["code"], "0x80000000");
    EXPECT_EQ(c.driver["code"], "0x80000000");
    probe_report pc, pg;
    std::string why;
    ASSERT_TRUE(parse_report(c.out, &pc, &why)) << why << "\n" << c.out;
    ASSERT_TRUE(parse_report(g.out, &pg, &why)) << why << "\n" << g.out;
    EXPECT_EQ(pg.lib, pc.lib);
    EXPECT_NE(pg.lib, "none");
    EXPECT_EQ(pg.env, pc.env);
    ASSERT_EQ(pg.args.size(), 4u);
    // The probe reads its argv narrow: the tree's own letters in the ANSI code page.
    EXPECT_EQ(pg.args[0],
              narrow_view(forward_slashes(join(join(host_path(SK_TEST_GUI_BIN), ".libs"), "gui_probe.exe"))));
    EXPECT_EQ(std::vector<std::string>(pg.args.begin() + 1, pg.args.end()),
              std::vector<std::string>(pc.args.begin() + 1, pc.args.end()));

    gui_run dc = drive(gui_launcher("console_probe"), {u"--sk-dump-script"}, {});
    gui_run dg = drive(gui_launcher("gui_probe"), {u"--sk-dump-script"}, {});
    EXPECT_EQ(dg.driver["code"], "0x0");
    EXPECT_NE(dg.out.find("program='sk_gui_probe.exe'"), std::string::npos) << dg.out;
    EXPECT_TRUE(dg.out == dc.out) << "the dumps differ";

    gui_run t = drive(gui_launcher("gui_probe"), {u"--sk-debug", u"x"}, {});
    EXPECT_EQ(t.driver["code"], "0x0");
    EXPECT_NE(t.out.find(": (main) newargz[1]: x\r\n"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find(": (main) sk_argv_zero: "), std::string::npos) << t.out;
}

// The fatal line goes to standard error where the launcher has one, and to
// a message box where it has none; with no display to show the box on
// (wine's, here) the launcher still ends with its status. A program that
// cannot start ends it with 127, and its fatal line goes the same ways.
TEST(GuiLauncher, ItEndsWithItsStatusWithoutStandardError)
{
    gui_run told = drive(gui_launcher("gui_probe"), {u"--sk-bogus"}, {});
    EXPECT_EQ(told.driver["code"], "0x1");
    EXPECT_NE(told.out.find(": FATAL: unrecognized --sk- option: '--sk-bogus'.\r\n"), std::string::npos)
        << told.out;
    gui_run missing = drive(gui_launcher("gui_missing"), {u"x"}, {});
    EXPECT_EQ(missing.driver["code"], "0x7f");
    EXPECT_NE(missing.out.find(": FATAL: couldn't start \""), std::string::npos) << missing.out;

    struct row {
        const char *launcher;
        std::u16string arg;
        const char *code;
    };
    const row rows[] = {{"gui_probe", u"--sk-bogus", "0x1"}, {"gui_missing", u"x", "0x7f"}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.launcher);
        gui_run g = drive(gui_launcher(r.launcher), {r.arg}, {}, true);
        EXPECT_EQ(g.driver["code"], r.code);
    }
}
