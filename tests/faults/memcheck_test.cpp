// valgrind's memcheck over native launcher runs, down every road a run can
// take: no invalid read or write, no jump or system call on an uninitialised
// value. Leaks are not counted: the launcher keeps on purpose, until it
// ends, the program's argument vector and path, the quoted vector where
// the platform quotes, and the
// "name=value" entries handed to putenv, which belong to the environment
// (one that a later putenv of the same name replaces is unreachable then,
// but still not freed).
//
// The launcher execs its program: valgrind follows it only when asked
// (--trace-children=yes), so the program runs unchecked, and the status is
// the program's. An error found before the exec is still written to
// standard error at once, which is what the test reads.
#include "launch_support.h"
#include "run_child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace sk_test;

const int memcheck_error_status = 99;

std::string launcher()
{
    return launcher_file("probe_alder");
}

// A copy of the launcher with no program beside it; a current directory
// longer than 259 bytes holding a link to the launcher; a chain of two
// links to it, the first relative.
struct scene {
    std::string lone, long_dir, chain;
};

struct memcheck_case {
    const char *what;
    // argv[0] is the launcher's absolute name unless the case changes it;
    // valgrind looks a bare name up on the case's PATH and starts the
    // launcher under that name.
    void (*prepare)(const scene &s, child_request &req);
    int status;
};

const memcheck_case cases[] = {
    {"arguments forwarded, empty ones and blanks among them",
     [](const scene &, child_request &r) {
         r.argv.insert(r.argv.end(), {"a", "", "b c", "\"\\", "\t"});
     },
     0},
    {"the debug trace of every stage",
     [](const scene &, child_request &r) { r.argv.insert(r.argv.end(), {"x", "--sk-debug", "y"}); },
     0},
    {"the dump", [](const scene &, child_request &r) { r.argv.push_back("--sk-dump-script"); }, 0},
    {"the dump to a full device",
     [](const scene &, child_request &r) {
         r.argv.push_back("--sk-dump-script");
         r.out = out_target::file;
         r.out_file = "/dev/full";
     },
     1},
    {"a search through PATH and the current directory, traced",
     [](const scene &, child_request &r) {
         r.argv = {"probe_alder", "--sk-debug", "a"};
         r.cwd = "/";
         env_set(r.env, "PATH", "/nonexistent::" + launcher_dir());
     },
     0},
    {"an unrecognised option",
     [](const scene &, child_request &r) { r.argv.push_back("--sk-bogus"); }, 1},
    {"the program missing from .libs, traced",
     [](const scene &s, child_request &r) { r.argv = {s.lone + "/probe_alder", "--sk-debug"}; },
     127},
    {"a link found in a current directory longer than 259 bytes",
     [](const scene &s, child_request &r) {
         r.argv = {"probe_alder", "a"};
         r.cwd = s.long_dir;
         env_set(r.env, "PATH", "/nonexistent:");
     },
     0},
    {"a chain of two links followed to the launcher, traced",
     [](const scene &s, child_request &r) { r.argv = {s.chain, "--sk-debug", "a"}; }, 0},
};

class Memcheck : public ::testing::TestWithParam<memcheck_case> {};

void PrintTo(const memcheck_case &c, std::ostream *os)
{
    *os << c.what;
}

TEST_P(Memcheck, Run)
{
    const memcheck_case &c = GetParam();
    scene s;
    std::string dir = scratch_dir();
    s.lone = dir + "/lone";
    copy_to(launcher(), s.lone + "/probe_alder");
    s.long_dir = dir;
    while (s.long_dir.size() <= 300)
        s.long_dir += "/" + std::string(60, 'd');
    std::filesystem::create_directories(s.long_dir);
    std::filesystem::create_symlink(launcher(), s.long_dir + "/probe_alder");
    std::filesystem::create_symlink(launcher(), dir + "/second");
    s.chain = dir + "/links/first";
    std::filesystem::create_directories(dir + "/links");
    std::filesystem::create_symlink("../second", s.chain);

    child_request req;
    req.argv = {launcher()};
    req.env = base_env(system_path());
    c.prepare(s, req);
    req.program = SK_VALGRIND;
    std::vector<std::string> args = {SK_VALGRIND, "-q", "--tool=memcheck",
                                     "--error-exitcode=" + std::to_string(memcheck_error_status),
                                     "--track-origins=yes", "--leak-check=no",
                                     "--trace-children=no"};
    args.insert(args.end(), req.argv.begin(), req.argv.end());
    req.argv = args;

    child_result res = run_child(req);
    ASSERT_TRUE(res.started) << res.error;
    EXPECT_EQ(res.status, c.status) << res.err.substr(0, 4000);
    EXPECT_FALSE(std::regex_search(res.err, std::regex("==[0-9]+=="))) << res.err.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Table, Memcheck, ::testing::ValuesIn(cases));

} // namespace
