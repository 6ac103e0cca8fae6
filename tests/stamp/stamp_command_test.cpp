// sk-launcher itself, the tree's own build of it (under wine in the Windows
// tree): every refusal of a table of bad inputs, and launchers it stamps for
// a program of the tests' own, run for real.
#include "launch_support.h"
#include "run_child.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

std::string tool()
{
    return host_path(SK_TEST_STAMP_TOOL);
}

std::string templ()
{
    return host_path(SK_TEST_TEMPLATE);
}

child_result stamp(const std::vector<std::string> &args)
{
    child_request req;
    req.program = tool();
    req.argv = {tool()};
    req.argv.insert(req.argv.end(), args.begin(), args.end());
    req.env = base_env(system_path());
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
        {"a relative exe-path directory",
         {"--template", T, "--target", "p.exe", "--exe-path-var", "PATH", "--exe-path-dir", "opt/bin", "-o", out},
         "the directory 'opt/bin' is not an absolute POSIX directory"},
        {"a relative lib-path directory",
         {"--template", T, "--target", "p.exe", "--lib-path-var", "PATH", "--lib-path-dir", "./lib", "-o", out},
         "the directory './lib' is not an absolute POSIX directory"},
        {"a line feed in a directory",
         {"--template", T, "--target", "p.exe", "--lib-path-var", "PATH", "--lib-path-dir", "/opt/a\nb", "-o", out},
         "the directory '/opt/a\\nb' holds a line feed, which the companion script cannot hold"},
        {"a colon inside a POSIX directory",
         {"--template", T, "--target", "p.exe", "--exe-path-var", "PATH", "--exe-path-dir", "/opt/a:b", "-o", out},
         "the directory '/opt/a:b' holds a ':', which would split the companion script's list"},
        {"directories without their variable",
         {"--template", T, "--target", "p.exe", "--exe-path-dir", "/opt/bin", "-o", out},
         "--exe-path-dir needs --exe-path-var"},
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

TEST(StampCommand, HelpAndVersion)
{
    child_result c = stamp({"--help"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out.rfind("usage: sk-launcher --target PROG.exe", 0), 0u) << c.out;
    c = stamp({"--version"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(plain_err(c.out), "sk-launcher (Velk stagekit) 2.4.2\n");
}

// A launcher stamped for the tests' own program in a directory of the
// test's own, started for real.
struct stamped_case {
    const char *note;
    std::vector<std::string> options;
    std::string path_front;  // what the launcher puts in front of PATH
    std::optional<std::string> lib_value; // LD_LIBRARY_PATH that the program sees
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
        copy_to(host_path(SK_TEST_PROBE), join(join(dir, ".libs"), "stamp_probe.exe"));
        const std::string launcher = join(dir, std::string("stamp_probe") + launcher_suffix);
        const std::string script = join(dir, "stamp_probe.sh");
        std::vector<std::string> args = {"--template", templ(), "--target", "stamp_probe.exe"};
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
        EXPECT_EQ(p.env["PATH"], c.path_front + path);
        if (c.lib_value)
            EXPECT_EQ(p.env["LD_LIBRARY_PATH"], *c.lib_value);

        child_result d = run_launcher(launcher, {"--sk-dump-script"}, path);
        EXPECT_EQ(d.status, 0) << d.err;
        EXPECT_TRUE(d.out == read_file(script)) << "the dump differs from the written script";
    }
}

// More than any deliverable holds: the record has no size limit.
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
