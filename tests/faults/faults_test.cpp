// Hostile input and failing surroundings, end to end: the real launcher is
// started with exactly the command line, current directory, environment and
// standard output of each case, and what it does is compared with what it
// must do. One table; each row says in which trees it applies.
#include "runner.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#ifndef _WIN32
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#endif

namespace {

enum : unsigned { native = 1, windows = 2, both = native | windows };

#ifdef _WIN32
const unsigned this_tree = windows;
#else
const unsigned this_tree = native;
#endif

// The Windows limit of one command line, its terminating NUL included.
const size_t win_line_limit = 32767;

const char launcher_name[] = "probe_alder";

#ifdef _WIN32
std::string host_path(std::string p)
{
    for (char &c : p)
        if (c == '/')
            c = '\\';
    return "Z:" + p;
}
const char exe_suffix[] = ".exe";
#else
std::string host_path(const std::string &p)
{
    return p;
}
const char exe_suffix[] = "";
#endif

std::string launcher_dir()
{
    return host_path(SK_LAUNCHER_DIR);
}

std::string launcher_path()
{
    return host_path(std::string(SK_LAUNCHER_DIR) + "/" + launcher_name + exe_suffix);
}

// Slot 0 of the started program when the launcher was found under its
// absolute name: its directory with forward slashes, ".libs/", its name.
std::string child_slot0()
{
    std::string s = launcher_dir() + "/.libs/" + launcher_name + ".exe";
    for (char &c : s)
        if (c == '\\')
            c = '/';
    return s;
}

// One argument that makes the started program's command line exactly
// `length` characters long.
std::string filler(size_t length)
{
    size_t used = win_command_line({child_slot0()}).size() + 1;
    return std::string(length - used, 'x');
}

#ifndef _WIN32
// Directories that the native rows stand in; made once for the program.
struct scratch {
    std::string root;
    std::string long_dir;   // deeper than 259 bytes
    std::string noexec_dir; // holds a copy of the launcher without the owner-execute bit
};
scratch *dirs;

class scratch_env : public ::testing::Environment {
public:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        char tmpl[] = "/tmp/sk-faults-XXXXXX";
        dirs = new scratch;
        dirs->root = mkdtemp(tmpl);
        dirs->long_dir = dirs->root;
        while (dirs->long_dir.size() <= 300)
            dirs->long_dir += "/" + std::string(60, 'd');
        fs::create_directories(dirs->long_dir);
        dirs->noexec_dir = dirs->root + "/noexec";
        fs::create_directories(dirs->noexec_dir);
        std::string copy = dirs->noexec_dir + "/" + launcher_name;
        fs::copy_file(launcher_path(), copy);
        // Group and others may run it, the owner may not.
        chmod(copy.c_str(), 0655);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dirs->root);
        delete dirs;
        dirs = nullptr;
    }
};
::testing::Environment *const scratch_registered =
    ::testing::AddGlobalTestEnvironment(new scratch_env);
#endif

struct fault_case {
    const char *what;
    unsigned trees;
    // Fills the request; it comes with the launcher as program and argv[0]
    // its absolute name.
    void (*prepare)(run_request &req);
    int status;     // -1: ended by `signal`
    int signal;
    bool runs;      // the program ran and got exactly the forwarded arguments
    // Standard error as a regular expression; %F stands for the start of a
    // fatal line: program name, source tag, line number and "FATAL: ".
    const char *err;
    // Run once to count the launcher's allocations, then once with each of
    // them failing in turn: every run must end with the fatal line of
    // must_alloc.
    bool each_allocation = false;
    size_t child_line = 0; // Windows: the started program's command line length
};

void add_args(run_request &req, const std::vector<std::string> &args)
{
    req.argv.insert(req.argv.end(), args.begin(), args.end());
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

const fault_case cases[] = {
    {"a command line of exactly the longest Windows length reaches the program whole", both,
     [](run_request &r) { add_args(r, {filler(win_line_limit - 1)}); }, 0, 0, true, "", false,
     win_line_limit - 1},
    {"one character more: not started, 127, nothing written", windows,
     [](run_request &r) { add_args(r, {filler(win_line_limit)}); }, 127, 0, false, ""},
    // Started under its bare name from its own directory, so that its own
    // command line stays short enough.
    {"one character more under --sk-debug: the last note names the failed start", windows,
     [](run_request &r) {
         r.cwd = launcher_dir();
         r.argv = {std::string(launcher_name) + exe_suffix, "--sk-debug", filler(win_line_limit)};
     },
     127, 0, false,
     "[\\s\\S]*: \\(main\\) failed to launch target \"[^\"\n]*\": Arg list too long\n"},
    {"natively there is no such limit: three times as long still runs", native,
     [](run_request &r) { add_args(r, {filler(3 * win_line_limit)}); }, 0, 0, true, ""},
    {"six thousand arguments, empty ones, blanks, quotes and backslashes among them", both,
     [](run_request &r) { add_args(r, many_args()); }, 0, 0, true, ""},
    {"every byte from 0x01 to 0xff in one argument, and each alone", both,
     [](run_request &r) { add_args(r, every_byte_args()); }, 0, 0, true, ""},
#ifndef _WIN32
    // The current directory is reached only when the search needs it; a
    // directory of more than 259 bytes cannot be read with the limit of 260.
    {"long current directory, bare name found nowhere on PATH: getcwd fails", native,
     [](run_request &r) {
         r.cwd = dirs->long_dir;
         r.argv = {launcher_name};
         r.env = {"PATH=/nonexistent"};
     },
     1, 0, false, "%Fgetcwd failed: Numerical result out of range\\.\n"},
    {"long current directory, PATH beginning with an empty element: getcwd fails", native,
     [](run_request &r) {
         r.cwd = dirs->long_dir;
         r.argv = {launcher_name};
         r.env = {std::string("PATH=:") + SK_LAUNCHER_DIR};
     },
     1, 0, false, "%Fgetcwd failed: Numerical result out of range\\.\n"},
    {"long current directory, a name with a slash: getcwd fails", native,
     [](run_request &r) {
         r.cwd = dirs->long_dir;
         r.argv = {std::string("./") + launcher_name};
     },
     1, 0, false, "%Fgetcwd failed: Numerical result out of range\\.\n"},
    {"long current directory, found on PATH before any empty element: runs", native,
     [](run_request &r) {
         r.cwd = dirs->long_dir;
         r.argv = {launcher_name, "a"};
         r.env = {std::string("PATH=") + SK_LAUNCHER_DIR + ":"};
     },
     0, 0, true, ""},
    {"long current directory, absolute name: runs", native,
     [](run_request &r) {
         r.cwd = dirs->long_dir;
         add_args(r, {"a"});
     },
     0, 0, true, ""},
    {"a candidate without the owner-execute bit is passed over", native,
     [](run_request &r) {
         r.argv = {launcher_name, "a"};
         r.env = {"PATH=" + dirs->noexec_dir + ":" + SK_LAUNCHER_DIR};
     },
     0, 0, true, ""},
    {"memory exhausted at each allocation of a search through PATH", native,
     [](run_request &r) {
         r.argv = {launcher_name, "a", "", "b c"};
         r.env = {"PATH=" + dirs->noexec_dir + "::" + SK_LAUNCHER_DIR};
     },
     1, 0, false, "%Fmemory exhausted\\.\n", true},
    {"memory exhausted at each allocation under --sk-debug", native,
     [](run_request &r) { add_args(r, {"x", "--sk-debug", "y"}); }, 1, 0, false,
     "([\\s\\S]*\n)?%Fmemory exhausted\\.\n", true},
    {"memory exhausted at each allocation before the dump", native,
     [](run_request &r) { add_args(r, {"a", "--sk-dump-script"}); }, 1, 0, false,
     "%Fmemory exhausted\\.\n", true},
    {"the dump to a full device: the failed write is reported, status 1", native,
     [](run_request &r) {
         add_args(r, {"--sk-dump-script"});
         r.out = out_to::full_device;
     },
     1, 0, false, "%Fcouldn't write the script: No space left on device\\.\n"},
    // Like any writer, the launcher dies of SIGPIPE at its default action:
    // the reader sees a killed writer, never a success.
    {"the dump to a closed pipe: killed by SIGPIPE", native,
     [](run_request &r) {
         add_args(r, {"--sk-dump-script"});
         r.out = out_to::closed_pipe;
     },
     -1, 13, false, ""},
    {"the dump to a closed pipe with SIGPIPE ignored: the failed write is reported", native,
     [](run_request &r) {
         add_args(r, {"--sk-dump-script"});
         r.out = out_to::closed_pipe;
         r.sigpipe_ignored = true;
     },
     1, 0, false, "%Fcouldn't write the script: Broken pipe\\.\n"},
    {"the dump with no standard output at all: the failed write is reported", native,
     [](run_request &r) {
         add_args(r, {"--sk-dump-script"});
         r.out = out_to::closed;
     },
     1, 0, false, "%Fcouldn't write the script: Bad file descriptor\\.\n"},
#endif
    // Failed writes to standard error go unnoticed, and change nothing else.
    {"the debug trace to a full device: the program runs, its status passes", both,
     [](run_request &r) {
         add_args(r, {"--sk-debug", "a"});
         r.err_to_full_device = true;
         r.env = {"PROBE_EXIT=3"};
     },
     3, 0, true, ""},
    {"a fatal line to a full device: status 1 all the same", both,
     [](run_request &r) {
         add_args(r, {"--sk-bogus"});
         r.err_to_full_device = true;
     },
     1, 0, false, ""},
    {"the dump to a closed pipe: the failed write is reported, status 1", windows,
     [](run_request &r) {
         add_args(r, {"--sk-dump-script"});
         r.out = out_to::closed_pipe;
     },
     1, 0, false, "%Fcouldn't write the script: [^\n]+\\.\n"},
    {"the dump to a full device: the failed write is reported, status 1", windows,
     [](run_request &r) {
         add_args(r, {"--sk-dump-script"});
         r.out = out_to::full_device;
     },
     1, 0, false, "%Fcouldn't write the script: No space left on device\\.\n"},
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

std::string unhex(const std::string &h)
{
    std::string s;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        s += (char)std::stoi(h.substr(i, 2), nullptr, 16);
    return s;
}

// The probe's report: one "arg <i> <hex>" line per argument received, and
// on Windows its raw command line.
struct probe_report {
    bool complete = false;
    std::vector<std::string> args;
    std::string cmdline;
};

probe_report read_report(const std::string &out)
{
    probe_report r;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.compare(0, 4, "arg ") == 0)
            r.args.push_back(unhex(line.substr(line.find(' ', 4) + 1)));
        else if (line.compare(0, 8, "cmdline ") == 0)
            r.cmdline = unhex(line.substr(8));
        else if (line == "end")
            r.complete = true;
    }
    return r;
}

void check_run(const fault_case &c, const run_request &req, const run_result &res,
               const std::string &name)
{
    ASSERT_TRUE(res.started) << res.error;
    if (c.status >= 0) {
        EXPECT_EQ(res.status, c.status);
    } else {
        EXPECT_EQ(res.signal, c.signal) << "status " << res.status;
    }
    EXPECT_TRUE(std::regex_match(res.err, std::regex(err_pattern(c.err, name))))
        << "standard error: " << res.err.substr(0, 2000);
    if (req.out != out_to::file)
        return;
    probe_report rep = read_report(res.out);
    if (!c.runs) {
        EXPECT_EQ(res.out, "");
        return;
    }
    ASSERT_TRUE(rep.complete) << res.out.substr(0, 2000);
    std::vector<std::string> forwarded;
    for (size_t i = 1; i < req.argv.size(); i++)
        if (req.argv[i] != "--sk-debug")
            forwarded.push_back(req.argv[i]);
    ASSERT_FALSE(rep.args.empty());
    EXPECT_TRUE(std::vector<std::string>(rep.args.begin() + 1, rep.args.end()) == forwarded)
        << "the program received " << rep.args.size() - 1 << " arguments, "
        << forwarded.size() << " were forwarded";
    if (c.child_line && !rep.cmdline.empty())
        EXPECT_EQ(rep.cmdline.size(), c.child_line);
}

#ifndef _WIN32
// The sanitizer's allocator cannot be preloaded over: the sanitized tree
// leaves these rows out.
#ifndef SK_SANITIZED
void each_allocation(const fault_case &c, run_request req)
{
    std::string count_file = dirs->root + "/malloc-count";
    run_request count_req = req;
    count_req.env.push_back(std::string("LD_PRELOAD=") + SK_FAIL_MALLOC);
    count_req.env.push_back("SK_MALLOC_COUNT_FILE=" + count_file);
    run_result counted = run_program(count_req);
    ASSERT_TRUE(counted.started) << counted.error;
    ASSERT_EQ(counted.status, 0) << counted.err;
    std::ifstream in(count_file);
    size_t count = 0;
    in >> count;
    ASSERT_GT(count, 2u) << "the preloaded allocator saw no allocations";
    std::cout << "[          ] " << count << " allocations\n";

    for (size_t n = 1; n <= count; n++) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
        run_request fail_req = req;
        fail_req.env.push_back(std::string("LD_PRELOAD=") + SK_FAIL_MALLOC);
        fail_req.env.push_back("SK_FAIL_MALLOC_AT=" + std::to_string(n));
        run_result res = run_program(fail_req);
        // Before main has named the launcher, the diagnostics use the
        // initial name.
        check_run(c, fail_req, res, n == 1 ? "stagekit-wrapper" : base_name(req.argv[0]));
    }
}
#endif // SK_SANITIZED
#endif // _WIN32

class Faults : public ::testing::TestWithParam<fault_case> {};

TEST_P(Faults, Case)
{
    const fault_case &c = GetParam();
    SCOPED_TRACE(c.what);
    run_request req;
    req.program = launcher_path();
    req.argv = {launcher_path()};
    c.prepare(req);
#ifdef _WIN32
    ASSERT_LT(win_command_line(req.argv).size(), win_line_limit) << "the case itself is too long";
#elif !defined(SK_SANITIZED)
    if (c.each_allocation) {
        each_allocation(c, req);
        return;
    }
#endif
    check_run(c, req, run_program(req), base_name(req.argv[0]));
}

#ifndef _WIN32
// The two reads of the current directory are two call statements, and each
// fatal line names its own.
TEST(FaultsGetcwd, EachFailureNamesItsOwnLine)
{
    std::vector<std::string> lines;
    for (const char *path : {"PATH=/nonexistent", "PATH=:/nonexistent"}) {
        run_request req;
        req.program = launcher_path();
        req.argv = {launcher_name};
        req.cwd = dirs->long_dir;
        req.env = {path};
        run_result res = run_program(req);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(res.err, m, std::regex(":([0-9]+): FATAL: getcwd"))) << res.err;
        lines.push_back(m[1]);
    }
    EXPECT_NE(lines[0], lines[1]);
}
#endif

void PrintTo(const fault_case &c, std::ostream *os)
{
    *os << c.what;
}

std::vector<fault_case> cases_of_this_tree()
{
    std::vector<fault_case> v;
    for (const fault_case &c : cases) {
#ifdef SK_SANITIZED
        if (c.each_allocation)
            continue;
#endif
        if (c.trees & this_tree)
            v.push_back(c);
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::ValuesIn(cases_of_this_tree()));

} // namespace
