// valgrind's memcheck over native launcher runs, down every road a run can
// take: no invalid read or write, no jump or system call on an uninitialised
// value. Leaks are not counted: the launcher keeps on purpose, until it
// ends, program_name, newargz with the strings copied into it,
// sk_argv_zero, the quoted vector where the platform quotes, and the
// "name=value" entries handed to putenv, which belong to the environment.
#include "runner.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

const int memcheck_error_status = 99;

std::string launcher()
{
    return std::string(SK_LAUNCHER_DIR) + "/probe_alder";
}

// A copy of the launcher with no program beside it, and a current
// directory too long to be read.
struct scratch {
    std::string root, lone, long_dir;
};
scratch *dirs;

struct memcheck_case {
    const char *what;
    // argv[0] is the launcher's absolute name unless the case changes it;
    // valgrind looks a bare name up on the case's PATH and starts the
    // launcher under that name.
    void (*prepare)(run_request &req);
    int status;
};

const memcheck_case cases[] = {
    {"arguments forwarded, empty ones and blanks among them",
     [](run_request &r) { r.argv.insert(r.argv.end(), {"a", "", "b c", "\"\\", "\t"}); }, 0},
    {"the debug trace of every stage",
     [](run_request &r) { r.argv.insert(r.argv.end(), {"x", "--sk-debug", "y"}); }, 0},
    {"the dump", [](run_request &r) { r.argv.push_back("--sk-dump-script"); }, 0},
    {"the dump to a full device",
     [](run_request &r) {
         r.argv.push_back("--sk-dump-script");
         r.out = out_to::full_device;
     },
     1},
    {"a search through PATH and the current directory, traced",
     [](run_request &r) {
         r.argv = {"probe_alder", "--sk-debug", "a"};
         r.cwd = "/";
         r.env = {std::string("PATH=/nonexistent::") + SK_LAUNCHER_DIR};
     },
     0},
    {"an unrecognised option", [](run_request &r) { r.argv.push_back("--sk-bogus"); }, 1},
    {"the program missing from .libs, traced",
     [](run_request &r) {
         r.argv = {dirs->lone + "/probe_alder", "--sk-debug"};
     },
     127},
    {"the current directory too long to be read",
     [](run_request &r) {
         r.argv = {"probe_alder"};
         r.cwd = dirs->long_dir;
         r.env = {std::string("PATH=:") + SK_LAUNCHER_DIR};
     },
     1},
};

class Memcheck : public ::testing::TestWithParam<memcheck_case> {
public:
    static void SetUpTestSuite()
    {
        namespace fs = std::filesystem;
        char tmpl[] = "/tmp/sk-memcheck-XXXXXX";
        dirs = new scratch;
        dirs->root = mkdtemp(tmpl);
        dirs->lone = dirs->root + "/lone";
        fs::create_directories(dirs->lone);
        fs::copy_file(launcher(), dirs->lone + "/probe_alder");
        chmod((dirs->lone + "/probe_alder").c_str(), 0755);
        dirs->long_dir = dirs->root;
        while (dirs->long_dir.size() <= 300)
            dirs->long_dir += "/" + std::string(60, 'd');
        fs::create_directories(dirs->long_dir);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(dirs->root);
        delete dirs;
        dirs = nullptr;
    }
};

void PrintTo(const memcheck_case &c, std::ostream *os)
{
    *os << c.what;
}

TEST_P(Memcheck, Run)
{
    const memcheck_case &c = GetParam();
    run_request req;
    req.program = launcher();
    req.argv = {launcher()};
    c.prepare(req);
    std::vector<std::string> args = {SK_VALGRIND, "-q", "--tool=memcheck",
                                     "--error-exitcode=" + std::to_string(memcheck_error_status),
                                     "--track-origins=yes", "--leak-check=no"};
    args.insert(args.end(), req.argv.begin(), req.argv.end());
    req.program = SK_VALGRIND;
    req.argv = args;

    run_result res = run_program(req);
    ASSERT_TRUE(res.started) << res.error;
    EXPECT_EQ(res.status, c.status) << res.err.substr(0, 4000);
    EXPECT_FALSE(std::regex_search(res.err, std::regex("==[0-9]+=="))) << res.err.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Table, Memcheck, ::testing::ValuesIn(cases));

} // namespace
