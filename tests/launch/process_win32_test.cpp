// The Windows launchers as processes, driven through the wide API: every
// exit code, a launcher that is terminated, console control events, the
// launcher's choice of its own file, and a program that cannot start.
#include "launch_support.h"
#include "wide_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

using namespace sk_test;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> launchers = {"probe_alder_mt", "probe_alder", "probe_birch_r",
                                            "probe_cedar"};

wide_request start_of(const std::string &file, std::vector<std::u16string> args = {})
{
    wide_request req;
    req.application = u16(file);
    args.insert(args.begin(), req.application);
    req.command_line = wide_command_line(args);
    req.cwd = u16(launcher_dir());
    req.env = wide_base_env(u16(system_path()));
    return req;
}

// "key value" lines as the console driver writes them.
std::map<std::string, std::string> key_values(const std::string &text)
{
    std::map<std::string, std::string> m;
    std::istringstream in(text);
    std::string k, v;
    while (in >> k >> v)
        m[k] = v;
    return m;
}

bool file_exists(const std::string &name)
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string hex(unsigned long v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%lx", v);
    return buf;
}

} // namespace

// The launcher ends with its program's exit code, all 32 bits of it: no
// value is taken for a failed start, none is cut to a byte.
TEST(Process, ExitCodesAcross32Bits)
{
    const unsigned long codes[] = {0,          1,          3,          127,
                                   255,        256,        0x7FFFFFFF, 0x80000000,
                                   0xC0000005, 0xC000013A, 0xFFFFFFFE, 0xFFFFFFFF};
    for (const std::string &name : launchers) {
        for (unsigned long code : codes) {
            SCOPED_TRACE(name + " exiting with " + hex(code));
            wide_request req = start_of(launcher_file(name), {u"a"});
            wide_env_set(req.env, u"PROBE_EXIT", u16(hex(code)));
            wide_result r = run_wide(req);
            ASSERT_TRUE(r.started) << r.error;
            ASSERT_FALSE(r.timed_out);
            EXPECT_EQ(hex(r.code), hex(code)) << r.err;
            EXPECT_EQ(report_of(r).name, name);
        }
    }
}

// A launcher terminated while its program runs (what a harness's timeout
// does) takes the program along: it never gets to write its report file,
// and its process is gone at once. The trace written so far is not lost
// with it: that is when it is read.
TEST(Process, TerminatedLauncherTakesItsProgram)
{
    const std::string scratch = scratch_dir();
    const std::string ready = join(scratch, "ready"), report = join(scratch, "report");
    for (const std::string &name : {std::string("probe_alder"), std::string("probe_cedar")}) {
        SCOPED_TRACE(name);
        fs::remove(fs_path(ready));
        fs::remove(fs_path(report));
        wide_request req = start_of(launcher_file(name), {u"--sk-debug"});
        wide_env_set(req.env, u"PROBE_READY_FILE", u16(ready));
        wide_env_set(req.env, u"PROBE_REPORT_FILE", u16(report));
        wide_env_set(req.env, u"PROBE_SLEEP_MS", u"20000");
        req.terminate_when = u16(ready);
        wide_result r = run_wide(req);
        ASSERT_TRUE(r.started) << r.error;
        ASSERT_TRUE(r.terminated) << "the program never got ready:\n" << r.err;
        std::istringstream in(read_file(ready));
        std::string key;
        unsigned long pid = 0;
        in >> key >> pid;
        ASSERT_EQ(key, "pid");
        HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION,
                               FALSE, (DWORD)pid);
        if (h) {
            // Gone already, or going: well before its 20 s are over.
            DWORD waited = WaitForSingleObject(h, 5000);
            EXPECT_EQ(waited, (DWORD)WAIT_OBJECT_0) << "the program outlived its launcher";
            if (waited != WAIT_OBJECT_0)
                TerminateProcess(h, 1);
            CloseHandle(h);
        }
        EXPECT_FALSE(file_exists(report));
        EXPECT_NE(r.err.find("(main) sk_argv_zero: "), std::string::npos)
            << "the trace is lost:\n" << r.err;
    }
}

// Ctrl+C reaches every process of the console. The launcher stays, the
// program handles the event and ends with its own status, and the
// launcher ends with that status. The driver gives itself a console, which
// is the only way to send the event under wine.
TEST(Process, ConsoleControlEventsAreTheProgramsOwn)
{
    const std::string scratch = scratch_dir();
    struct row {
        const char *comment;
        std::string launcher, kind;
    };
    const row rows[] = {
        {"Ctrl+C, a program that imports the DLL", "probe_alder", "c"},
        {"Ctrl+C, a program that imports nothing", "probe_cedar", "c"},
    };
    // Ctrl+Break cannot be sent here: under wine 8.0 GenerateConsoleCtrlEvent
    // (CTRL_BREAK_EVENT, 0) fails with error 6 (invalid handle) from the same
    // driver and console in which CTRL_C_EVENT arrives.
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        const std::string result = join(scratch, "result"), ready = join(scratch, "ready"),
                          report = join(scratch, "report"), out = join(scratch, "out");
        for (const std::string &f : {result, ready, report, out})
            fs::remove(fs_path(f));
        const std::string file = launcher_file(c.launcher);
        wide_request req;
        req.application = u16(host_path(SK_TEST_CONSOLE_DRIVER));
        req.command_line = wide_command_line(
            {req.application, u16(result), u16(ready), u16(report), u16(out), u16(c.kind),
             u16(file), wide_command_line({u16(file), u"a"})});
        req.cwd = u16(launcher_dir());
        req.env = wide_base_env(u16(system_path()));
        wide_env_set(req.env, u"PROBE_READY_FILE", u16(ready));
        wide_env_set(req.env, u"PROBE_REPORT_FILE", u16(report));
        wide_env_set(req.env, u"PROBE_CTRL_C", u"ignore");
        wide_env_set(req.env, u"PROBE_SLEEP_MS", u"20000");
        wide_env_set(req.env, u"PROBE_LINGER_MS", u"1000");
        wide_env_set(req.env, u"PROBE_EXIT", u"42");
        req.timeout_ms = 120000;
        wide_result r = run_wide(req);
        ASSERT_TRUE(r.started) << r.error;
        ASSERT_FALSE(r.timed_out);
        ASSERT_EQ(r.code, 0u) << r.err;
        std::map<std::string, std::string> found = key_values(read_file(result));
        const std::string seen = "driver:\n" + read_file(result) + "launcher:\n" +
                                 read_file(out) + "program's report file:\n" +
                                 read_file(report);
        ASSERT_EQ(found["ready"], "1") << seen;
        ASSERT_EQ(found["sent"], "1") << seen;
        EXPECT_EQ(found["reported"], "1") << seen;
        // The program saw one Ctrl+C (event 0), and so did the driver.
        EXPECT_EQ(read_file(report), "ctrl_c 1 0\n") << seen;
        EXPECT_EQ(found["driver_events"], "1") << seen;
        EXPECT_EQ(found["alive_after_event"], "1") << seen;
        EXPECT_EQ(found["ended"], "1") << seen;
        EXPECT_EQ(found["code"], "0x2a") << seen;
    }
}

// The launcher runs the program beside its own running file: started by a
// bare name whose search finds another tree's copy first, or finds
// nothing, or meets a directory of its name.
TEST(Process, TheProgramBesideTheRunningLauncher)
{
    const std::string scratch = scratch_dir();
    const std::string T = join(scratch, "tree"), Y = join(scratch, "dirs"),
                      O = join(scratch, "other");
    const std::string name = "probe_alder_mt";
    // Another tree's launcher, whose program tells itself apart.
    copy_to(launcher_file(name), join(T, name + ".exe"));
    copy_to(program_file("probe_cedar"), join(join(T, ".libs"), name + ".exe"));
    fs::create_directories(fs_path(join(Y, name + ".exe")));
    fs::create_directories(fs_path(O));
    const std::string D = launcher_dir(), own = launcher_file(name);
    struct row {
        const char *comment;
        std::string path;
        std::string note; // the debug note about the running image; "" none
    };
    const row rows[] = {
        {"another tree's copy earlier on PATH", T + ";" + D,
         "(main) the search found another file than the running image: " + own},
        {"a bare argv[0], the launcher in no PATH directory", system_path(),
         "(main) the search found nothing; the running image is: " + own},
        {"a directory of the launcher's name on PATH is passed over", Y + ";" + D, ""},
    };
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        wide_request req;
        req.application = u16(own);
        req.command_line = wide_command_line({u16(name), u"--sk-debug", u"a"});
        req.cwd = u16(O);
        req.env = wide_base_env(u16(c.path));
        wide_result r = run_wide(req);
        ASSERT_TRUE(r.started) << r.error;
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.code, 0u) << r.err;
        probe_report rep = report_of(r);
        EXPECT_EQ(rep.name, name);
        EXPECT_EQ(rep.wargs, (std::vector<std::u16string>{
                                 u16(forward_slashes(D) + "/.libs/" + name + ".exe"), u"a"}));
        EXPECT_EQ(r.err.find("couldn't find"), std::string::npos) << r.err;
        if (c.note.empty())
            EXPECT_EQ(r.err.find("(main) the search found"), std::string::npos) << r.err;
        else
            EXPECT_NE(r.err.find(c.note + "\r\n"), std::string::npos) << r.err;
    }
}

// A program that cannot start, from a launcher in a directory named
// outside the code page: 127 and the fatal line, and under --sk-debug the
// note before it, each naming the path tried, in UTF-8, and the reason.
TEST(Process, FailedStartEndsWith127)
{
    const std::string dir = join(scratch_dir(), "\xce\xa9\xd0\xbc\xd0\xb8\xd1\x80");
    std::u16string wdir = u16(dir);
    fs::path to = fs::path(std::wstring(wdir.begin(), wdir.end())) / L"probe_alder.exe";
    fs::create_directories(to.parent_path());
    fs::copy_file(fs_path(launcher_file("probe_alder")), to, fs::copy_options::overwrite_existing);
    const std::string file = join(dir, "probe_alder.exe");
    const std::string tried = "\"" + forward_slashes(dir) + "/.libs/probe_alder.exe\": ";
    const std::string told = ": FATAL: couldn't start " + tried + std::strerror(ENOENT) + ".\r\n";

    wide_result quiet = run_wide(start_of(file, {u"a"}));
    ASSERT_TRUE(quiet.started) << quiet.error;
    EXPECT_EQ(quiet.code, 127u);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err.find('\n'), quiet.err.size() - 1) << quiet.err;
    ASSERT_GE(quiet.err.size(), told.size());
    EXPECT_EQ(quiet.err.substr(quiet.err.size() - told.size()), told) << quiet.err;

    wide_result r = run_wide(start_of(file, {u"--sk-debug", u"a"}));
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.code, 127u);
    EXPECT_EQ(r.out, "");
    const std::string note =
        "(main) failed to launch target " + tried + std::strerror(ENOENT) + "\r\n";
    const size_t at = r.err.rfind(note);
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string after = r.err.substr(at + note.size());
    EXPECT_EQ(after.find('\n'), after.size() - 1) << r.err;
    ASSERT_GE(after.size(), told.size());
    EXPECT_EQ(after.substr(after.size() - told.size()), told) << r.err;
}
