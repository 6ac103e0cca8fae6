// Hostile input and failing surroundings, end to end: the real launcher is
// started with exactly the command line, current directory, environment and
// standard output of each case, and what it does is compared with what it
// must do. One table; each row says in which trees it applies.
#include "launch_support.h"
#include "run_child.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace sk_test;
namespace fs = std::filesystem;

enum : unsigned { native = 1, windows = 2, both = native | windows };

#ifdef _WIN32
const unsigned this_tree = windows;
#else
const unsigned this_tree = native;
#endif

// The Windows limit of one command line, its terminating NUL included.
const size_t win_line_limit = 32767;

const char launcher_name[] = "probe_alder";

std::string launcher()
{
    return launcher_file(launcher_name);
}

// Slot 0 of the started program when the launcher was found under its
// absolute name or in its own directory: that directory with forward
// slashes, ".libs/", its name.
std::string child_slot0()
{
    return forward_slashes(launcher_dir() + "/.libs/" + launcher_name + program_suffix);
}

// One argument that makes the started program's command line exactly
// `length` characters long.
std::string filler(size_t length)
{
    // Counted in the program's narrow view, whose code page has one byte
    // for each character of the tree's path.
    size_t used = narrow_view(windows_command_line({child_slot0()})).size() + 1;
    return std::string(length - used, 'x');
}

// Where a native row stands: made afresh for each test.
struct scene {
    std::string dir;
    std::string long_dir;   // deeper than 259 bytes, with a link to the launcher in it
    std::string noexec_dir; // a copy of the launcher without the owner-execute bit
};

scene make_scene()
{
    scene s;
    s.dir = scratch_dir();
#ifndef _WIN32
    s.long_dir = s.dir;
    while (s.long_dir.size() <= 300)
        s.long_dir += "/" + std::string(60, 'd');
    fs::create_directories(s.long_dir);
    fs::create_symlink(launcher(), s.long_dir + "/" + launcher_name);
    s.noexec_dir = s.dir + "/noexec";
    std::string copy = s.noexec_dir + "/" + launcher_name;
    copy_to(launcher(), copy);
    // Group and others may run it, the owner may not.
    chmod(copy.c_str(), 0655);
#endif
    return s;
}

struct fault_run {
    child_request req;
    // Natively: the launcher is started by "sh -c" with this script, its
    // argv[0] as $0, for surroundings that a caller's shell makes.
    std::string shell;
    // Natively: a directory that is made, entered by the driver and removed
    // again just before the launcher starts in it, inheriting it, so that
    // reading the current directory fails.
    std::string removed_cwd;
};

struct fault_case {
    const char *what;
    unsigned trees;
    // Fills the run; it comes with the launcher as program, argv[0] its
    // absolute name, the caller's environment with PATH of the system
    // directories, standard output captured.
    void (*prepare)(const scene &s, fault_run &run);
    int status;     // -1: ended by `signal`
    int signal;
    bool runs;      // the program ran and got exactly the forwarded arguments
    // Standard error as a regular expression; %F stands for the start of a
    // fatal line: program name, source tag, line number and "FATAL: ", %B
    // for the platform's text of E2BIG.
    const char *err;
    // Run once to count the launcher's allocations, then once with each of
    // them failing in turn: every run must end with the fatal line of
    // must_alloc.
    bool each_allocation = false;
    size_t child_line = 0; // Windows: the started program's command line length
};

void add_args(fault_run &run, const std::vector<std::string> &args)
{
    run.req.argv.insert(run.req.argv.end(), args.begin(), args.end());
}

void set_path(fault_run &run, const std::string &value)
{
    env_set(run.req.env, "PATH", value);
}

std::vector<std::string> many_args()
{
    static const char *const kinds[] = {"", "a", "b c", "\\\"", "x\\", "\t"};
    std::vector<std::string> v;
    for (int i = 0; i < 6000; i++)
        v.push_back(kinds[i % 6]);
    return v;
}

std::vector<std::string> every_byte_args()
{
    std::vector<std::string> v(1);
    for (int c = 1; c <= 0xff; c++) {
        v[0] += (char)c;
        v.push_back(std::string(1, (char)c));
    }
    return v;
}

const char full_device[] =
#ifdef _WIN32
    // wine hands a Z: path of a POSIX device straight to the device.
    "Z:\\dev\\full";
#else
    "/dev/full";
#endif

const fault_case cases[] = {
    {"a command line of exactly the longest Windows length reaches the program whole", both,
     [](const scene &, fault_run &r) { add_args(r, {filler(win_line_limit - 1)}); }, 0, 0, true,
     "", false, win_line_limit - 1},
    {"one character more: not started, 127, one fatal line that says why", windows,
     [](const scene &, fault_run &r) { add_args(r, {filler(win_line_limit)}); }, 127, 0, false,
     "%Fcouldn't start \"[^\"\n]*\": %B\\.\n"},
    // Started under its bare name from its own directory, so that its own
    // command line stays short enough.
    {"one character more under --sk-debug: the note names the failed start, the fatal line follows",
     windows,
     [](const scene &, fault_run &r) {
         r.req.cwd = launcher_dir();
         r.req.argv = {std::string(launcher_name) + launcher_suffix, "--sk-debug",
                       filler(win_line_limit)};
     },
     127, 0, false,
     "[\\s\\S]*: \\(main\\) failed to launch target \"[^\"\n]*\": %B\n"
     "%Fcouldn't start \"[^\"\n]*\": %B\\.\n"},
    {"natively there is no such limit: three times as long still runs", native,
     [](const scene &, fault_run &r) { add_args(r, {filler(3 * win_line_limit)}); }, 0, 0, true,
     ""},
    {"six thousand arguments, empty ones, blanks, quotes and backslashes among them", both,
     [](const scene &, fault_run &r) { add_args(r, many_args()); }, 0, 0, true, ""},
    {"every byte from 0x01 to 0xff in one argument, and each alone", both,
     [](const scene &, fault_run &r) { add_args(r, every_byte_args()); }, 0, 0, true, ""},
    {"the dump to a full device: the failed write is reported, status 1", both,
     [](const scene &, fault_run &r) {
         add_args(r, {"--sk-dump-script"});
         r.req.out = out_target::file;
         r.req.out_file = full_device;
     },
     1, 0, false, "%Fcouldn't write the script: No space left on device\\.\n"},
#ifdef _WIN32
    {"the dump to a closed pipe: the failed write is reported, status 1", windows,
     [](const scene &, fault_run &r) {
         add_args(r, {"--sk-dump-script"});
         r.req.out = out_target::closed_pipe;
     },
     1, 0, false, "%Fcouldn't write the script: [^\n]+\\.\n"},
#else
    // Like any writer, the launcher dies of SIGPIPE at its default action:
    // the reader sees a killed writer, never a success. Ignoring the signal
    // itself would hand the ignored signal on to the program it starts.
    {"the dump to a closed pipe: killed by SIGPIPE", native,
     [](const scene &, fault_run &r) {
         add_args(r, {"--sk-dump-script"});
         r.req.out = out_target::closed_pipe;
     },
     -1, 13, false, ""},
    {"the dump to a closed pipe with SIGPIPE ignored: the failed write is reported", native,
     [](const scene &, fault_run &r) {
         add_args(r, {"--sk-dump-script"});
         r.req.out = out_target::closed_pipe;
         r.shell = "trap '' PIPE; exec \"$0\" \"$@\"";
     },
     1, 0, false, "%Fcouldn't write the script: Broken pipe\\.\n"},
    {"the dump with no standard output at all: the failed write is reported", native,
     [](const scene &, fault_run &r) {
         add_args(r, {"--sk-dump-script"});
         r.shell = "exec \"$0\" \"$@\" >&-";
     },
     1, 0, false, "%Fcouldn't write the script: Bad file descriptor\\.\n"},
    // Failed writes to standard error go unnoticed and change nothing else.
    {"the debug trace to a full device: the program runs, its status passes", native,
     [](const scene &, fault_run &r) {
         add_args(r, {"--sk-debug", "a"});
         env_set(r.req.env, "PROBE_EXIT", "3");
         r.shell = "exec \"$0\" \"$@\" 2>/dev/full";
     },
     3, 0, true, ""},
    {"a fatal line to a full device: status 1 all the same", native,
     [](const scene &, fault_run &r) {
         add_args(r, {"--sk-bogus"});
         r.shell = "exec \"$0\" \"$@\" 2>/dev/full";
     },
     1, 0, false, ""},
    // The current directory is read only when the search needs it, and
    // natively it may be of any length: one of more than 259 bytes (the
    // Windows limit) holds a link to the launcher, found there.
    {"long current directory, bare name found nowhere on PATH: found there", native,
     [](const scene &s, fault_run &r) {
         r.req.cwd = s.long_dir;
         r.req.argv = {launcher_name, "--sk-debug", "a"};
         set_path(r, "/nonexistent");
     },
     0, 0, true,
     "[\\s\\S]*: \\(main\\) found exe \\(before symlink chase\\) at: /[^\n]*(/d{60})+/"
     "probe_alder\n[\\s\\S]*"},
    {"long current directory, PATH beginning with an empty element: found there", native,
     [](const scene &s, fault_run &r) {
         r.req.cwd = s.long_dir;
         r.req.argv = {launcher_name, "--sk-debug", "a"};
         set_path(r, ":" + launcher_dir());
     },
     0, 0, true,
     "[\\s\\S]*: \\(main\\) found exe \\(before symlink chase\\) at: /[^\n]*(/d{60})+/"
     "probe_alder\n[\\s\\S]*"},
    {"long current directory, a name with a slash: found there", native,
     [](const scene &s, fault_run &r) {
         r.req.cwd = s.long_dir;
         r.req.argv = {std::string("./") + launcher_name, "--sk-debug", "a"};
     },
     0, 0, true,
     "[\\s\\S]*: \\(main\\) found exe \\(before symlink chase\\) at: /[^\n]*(/d{60})+/"
     "\\./probe_alder\n[\\s\\S]*"},
    {"long current directory, found on PATH before any empty element: runs", native,
     [](const scene &s, fault_run &r) {
         r.req.cwd = s.long_dir;
         r.req.argv = {launcher_name, "a"};
         set_path(r, launcher_dir() + ":");
     },
     0, 0, true, ""},
    {"long current directory, absolute name: runs", native,
     [](const scene &s, fault_run &r) {
         r.req.cwd = s.long_dir;
         add_args(r, {"a"});
     },
     0, 0, true, ""},
    // A current directory that was removed cannot be read (ENOENT): where
    // the search needs it, the run ends there; where not, nothing changes.
    {"removed current directory, bare name found nowhere on PATH: getcwd fails", native,
     [](const scene &s, fault_run &r) {
         r.removed_cwd = s.dir + "/gone";
         r.req.argv = {launcher_name};
         set_path(r, "/nonexistent");
     },
     1, 0, false, "%Fgetcwd failed: No such file or directory\\.\n"},
    {"removed current directory, PATH beginning with an empty element: getcwd fails", native,
     [](const scene &s, fault_run &r) {
         r.removed_cwd = s.dir + "/gone";
         r.req.argv = {launcher_name};
         set_path(r, ":" + launcher_dir());
     },
     1, 0, false, "%Fgetcwd failed: No such file or directory\\.\n"},
    {"removed current directory, a name with a slash: getcwd fails", native,
     [](const scene &s, fault_run &r) {
         r.removed_cwd = s.dir + "/gone";
         r.req.argv = {std::string("./") + launcher_name};
     },
     1, 0, false, "%Fgetcwd failed: No such file or directory\\.\n"},
    {"removed current directory, found on PATH before any empty element: runs", native,
     [](const scene &s, fault_run &r) {
         r.removed_cwd = s.dir + "/gone";
         r.req.argv = {launcher_name, "a"};
         set_path(r, launcher_dir() + ":");
     },
     0, 0, true, ""},
    {"removed current directory, absolute name: runs", native,
     [](const scene &s, fault_run &r) {
         r.removed_cwd = s.dir + "/gone";
         add_args(r, {"a"});
     },
     0, 0, true, ""},
    {"a candidate without the owner-execute bit is passed over", native,
     [](const scene &s, fault_run &r) {
         r.req.argv = {launcher_name, "a"};
         set_path(r, s.noexec_dir + ":" + launcher_dir());
     },
     0, 0, true, ""},
    {"memory exhausted at each allocation of a search through PATH", native,
     [](const scene &s, fault_run &r) {
         r.req.argv = {launcher_name, "a", "", "b c"};
         set_path(r, s.noexec_dir + "::" + launcher_dir());
     },
     1, 0, false, "%Fmemory exhausted\\.\n", true},
    {"memory exhausted at each allocation of a link found in a long current directory", native,
     [](const scene &s, fault_run &r) {
         r.req.cwd = s.long_dir;
         r.req.argv = {launcher_name, "a"};
         set_path(r, "/nonexistent:");
     },
     1, 0, false, "%Fmemory exhausted\\.\n", true},
    {"memory exhausted at each allocation under --sk-debug", native,
     [](const scene &, fault_run &r) { add_args(r, {"x", "--sk-debug", "y"}); }, 1, 0, false,
     "([\\s\\S]*\n)?%Fmemory exhausted\\.\n", true},
    {"memory exhausted at each allocation before the dump", native,
     [](const scene &, fault_run &r) { add_args(r, {"a", "--sk-dump-script"}); }, 1, 0, false,
     "%Fmemory exhausted\\.\n", true},
#endif
};

std::string regex_escape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// The expected standard error with %F filled for a fatal line that names
// the launcher as `name`. Standard error stays in text mode, so on Windows
// every line feed goes out after a carriage return.
std::string err_pattern(const char *pattern, const std::string &name)
{
    std::string fatal = regex_escape(name + ":./.libs/sk-" + launcher_name + ":") + "[0-9]+: FATAL: ";
    std::string out;
    for (const char *p = pattern; *p; p++) {
        if (p[0] == '%' && p[1] == 'F') {
            out += fatal;
            p++;
        } else if (p[0] == '%' && p[1] == 'B') {
            out += regex_escape(std::strerror(E2BIG));
            p++;
        } else if (*p == '\n' && this_tree == windows) {
            out += "\r\n";
        } else {
            out += *p;
        }
    }
    return out;
}

std::string base_name(const std::string &p)
{
    size_t at = p.find_last_of("/\\");
    return at == std::string::npos ? p : p.substr(at + 1);
}

// Starts the run as the row asks; argv[0] of the launcher names it in its
// diagnostics.
child_result start(const fault_run &run)
{
#ifndef _WIN32
    if (!run.removed_cwd.empty()) {
        fault_run inside = run;
        inside.removed_cwd.clear();
        inside.req.cwd.clear();
        child_result r;
        int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (back < 0 || mkdir(run.removed_cwd.c_str(), 0755) != 0
            || chdir(run.removed_cwd.c_str()) != 0 || rmdir(run.removed_cwd.c_str()) != 0) {
            r.error = "making the removed current directory: " + std::string(strerror(errno));
        } else {
            r = start(inside);
        }
        if (back >= 0) {
            if (fchdir(back) != 0)
                ADD_FAILURE() << "cannot return to the test's directory";
            close(back);
        }
        return r;
    }
#endif
    if (run.shell.empty())
        return run_child(run.req);
    child_request req = run.req;
    req.program = "/bin/sh";
    req.argv = {"sh", "-c", run.shell};
    req.argv.insert(req.argv.end(), run.req.argv.begin(), run.req.argv.end());
    return run_child(req);
}

void check_run(const fault_case &c, const fault_run &run, const child_result &res,
               const std::string &name)
{
    ASSERT_TRUE(res.started) << res.error;
    if (c.status >= 0) {
        EXPECT_EQ(res.status, c.status);
    } else {
        EXPECT_EQ(res.signal, c.signal) << "status " << res.status;
    }
    // std::regex recurses for each character that a leading [\s\S]* takes:
    // over the trace of a 32 KiB argument the stack runs out, and the test
    // process died in silence. The text before the rest is searched for
    // instead, the rest anchored at the end.
    const std::string any = "[\\s\\S]*";
    const bool led = std::string(c.err).compare(0, any.size(), any) == 0;
    const std::string pattern = err_pattern(c.err + (led ? any.size() : 0), name);
    EXPECT_TRUE(led ? std::regex_search(res.err, std::regex(pattern + "$"))
                    : std::regex_match(res.err, std::regex(pattern)))
        << "standard error: " << res.err.substr(0, 2000);
    if (run.req.out != out_target::capture)
        return;
    if (!c.runs) {
        EXPECT_EQ(res.out, "");
        return;
    }
    probe_report rep;
    std::string why;
    ASSERT_TRUE(parse_report(res.out, &rep, &why)) << why << "\n" << res.out.substr(0, 2000);
    std::vector<std::string> forwarded;
    for (size_t i = 1; i < run.req.argv.size(); i++)
        if (run.req.argv[i] != "--sk-debug")
            forwarded.push_back(run.req.argv[i]);
    ASSERT_FALSE(rep.args.empty());
    EXPECT_TRUE(std::vector<std::string>(rep.args.begin() + 1, rep.args.end()) == forwarded)
        << "the program received " << rep.args.size() - 1 << " arguments, "
        << forwarded.size() << " were forwarded";
    if (c.child_line && rep.has_cmdline)
        EXPECT_EQ(rep.cmdline.size(), c.child_line);
}

#if !defined(_WIN32) && !defined(SK_SANITIZED)
// The loader splits LD_PRELOAD at spaces and colons, which a build tree's
// path may hold, so the failing allocator is preloaded from a copy in a
// fresh directory whose path holds neither; both go when the test program
// ends. Empty when no such copy could be made.
struct preload_copy {
    std::string dir, file;
    preload_copy()
    {
        const char *tmp = getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : "/tmp";
        if (base.find_first_of(" :") != std::string::npos)
            base = "/tmp";
        std::string templ = base + "/sk-fail-malloc-XXXXXX";
        if (!mkdtemp(&templ[0]))
            return;
        dir = templ;
        std::error_code ec;
        std::string to = dir + "/" + fs::path(SK_FAIL_MALLOC).filename().string();
        if (fs::copy_file(SK_FAIL_MALLOC, to, ec))
            file = to;
    }
    ~preload_copy()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
};

const std::string &fail_malloc_preload()
{
    static preload_copy copy;
    return copy.file;
}

void each_allocation(const fault_case &c, const scene &s, const fault_run &run)
{
    std::string count_file = s.dir + "/malloc-count";
    const std::string preload = fail_malloc_preload();
    ASSERT_FALSE(preload.empty()) << "no copy of " << SK_FAIL_MALLOC << " for LD_PRELOAD";
    ASSERT_EQ(preload.find_first_of(" :"), std::string::npos) << preload;
    fault_run counting = run;
    env_set(counting.req.env, "LD_PRELOAD", preload);
    env_set(counting.req.env, "SK_MALLOC_COUNT_FILE", count_file);
    child_result counted = start(counting);
    ASSERT_TRUE(counted.started) << counted.error;
    ASSERT_EQ(counted.status, 0) << counted.err;
    std::ifstream in(fs_path(count_file));
    ASSERT_TRUE(in) << "the preloaded allocator did not load: no " << count_file;
    size_t count = 0;
    in >> count;
    ASSERT_GE(count, 2u) << "the preloaded allocator saw no allocations";
    std::cout << "[          ] " << count << " allocations\n";

    for (size_t n = 1; n <= count; n++) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
        fault_run failing = run;
        env_set(failing.req.env, "LD_PRELOAD", preload);
        env_set(failing.req.env, "SK_FAIL_MALLOC_AT", std::to_string(n));
        // Before main has named the launcher, the diagnostics use the
        // initial name.
        check_run(c, failing, start(failing),
                  n == 1 ? "stagekit-wrapper" : base_name(run.req.argv[0]));
    }
}
#endif

class Faults : public ::testing::TestWithParam<fault_case> {};

TEST_P(Faults, Case)
{
    const fault_case &c = GetParam();
    SCOPED_TRACE(c.what);
    scene s = make_scene();
    fault_run run;
    run.req.program = launcher();
    // The rows send arbitrary bytes and exact lengths through the narrow
    // start-up path: each byte is one character of the command line, and
    // argv[0] is spelt in that code page.
    run.req.ansi_command_line = true;
    run.req.argv = {narrow_view(launcher())};
    run.req.env = base_env(system_path());
    c.prepare(s, run);
#ifdef _WIN32
    ASSERT_LT(windows_command_line(run.req.argv).size(), win_line_limit)
        << "the case itself is too long";
#elif !defined(SK_SANITIZED)
    if (c.each_allocation) {
        each_allocation(c, s, run);
        return;
    }
#endif
    check_run(c, run, start(run), base_name(run.req.argv[0]));
}

void PrintTo(const fault_case &c, std::ostream *os)
{
    *os << c.what;
}

std::vector<fault_case> cases_of_this_tree()
{
    std::vector<fault_case> v;
    for (const fault_case &c : cases) {
#ifdef SK_SANITIZED
        // The sanitizer's allocator cannot be preloaded over.
        if (c.each_allocation)
            continue;
#endif
        if (c.trees & this_tree)
            v.push_back(c);
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::ValuesIn(cases_of_this_tree()));

#ifndef _WIN32
// The two reads of the current directory are two call statements, and each
// fatal line names its own.
TEST(FaultsGetcwd, EachFailureNamesItsOwnLine)
{
    scene s = make_scene();
    std::vector<std::string> lines;
    for (const char *path : {"/nonexistent", ":/nonexistent"}) {
        SCOPED_TRACE(path);
        fault_run run;
        run.req.program = launcher();
        run.req.argv = {launcher_name};
        run.req.env = base_env(path);
        run.removed_cwd = s.dir + "/gone";
        child_result res = start(run);
        ASSERT_TRUE(res.started) << res.error;
        EXPECT_EQ(res.status, 1);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            res.err, m, std::regex(":([0-9]+): FATAL: getcwd failed: No such file or directory\\.\n")))
            << res.err;
        lines.push_back(m[1]);
    }
    EXPECT_NE(lines[0], lines[1]);
}
#endif

} // namespace
