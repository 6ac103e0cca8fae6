// The native launchers as POSIX processes: the launcher becomes its program
// (its process id, its signals, its status), follows links to its own file,
// reads a current directory of any length and takes '\' and "C:" as bytes
// of names. The real launchers and their real programs, started by the
// shared driver, which puts each in a process group of its own and calls a
// hook while the program runs.
#include "launch_support.h"
#include "run_child.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace sk_test;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> launchers = {"probe_alder_mt", "probe_alder", "probe_birch_r",
                                            "probe_cedar"};

// Long enough for any run here; a program that should have ended but hangs
// makes the driver kill it and say so.
const int sleep_long_ms = 30000;

std::string tag_of(const std::string &name)
{
    return "./.libs/sk-" + name;
}

child_request request(const std::string &file, std::vector<std::string> argv,
                      const std::string &path = system_path())
{
    child_request req;
    req.program = file;
    req.argv = std::move(argv);
    req.env = base_env(path);
    // Every run here takes milliseconds; one that hangs is killed and named.
    req.timeout_ms = 10000;
    return req;
}

// The request run, with hook called while the program runs (its report
// complete) with the process id that the driver started.
child_result run_proc(child_request req, std::function<void(long pid)> hook = {})
{
    req.on_report = std::move(hook);
    return run_child(req);
}

probe_report report_of(const child_result &r)
{
    probe_report rep;
    std::string why;
    EXPECT_TRUE(parse_report(r.out, &rep, &why)) << why << "\nstderr:\n" << r.err;
    return rep;
}

// "{S}" in a row stands for the test's scratch directory, "{L}" for the
// directory of the deliverables.
std::string expand(std::string s, const std::string &scratch)
{
    for (size_t at; (at = s.find("{S}")) != std::string::npos;)
        s.replace(at, 3, scratch);
    for (size_t at; (at = s.find("{L}")) != std::string::npos;)
        s.replace(at, 3, launcher_dir());
    return s;
}

std::string link_target_of(const std::string &path)
{
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string("(") + strerror(errno) + ")" : std::string(buf, (size_t)n);
}

void expect_clean_end(const child_result &r)
{
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timed_out) << r.error;
    EXPECT_FALSE(r.group_left) << "a process of the launcher's group outlived it";
}

// The process the driver started is the program: same process id, the
// program's image, the program's status; nothing is left behind.
TEST(PosixProcess, TheLauncherBecomesItsProgram)
{
    for (const std::string &name : launchers) {
        SCOPED_TRACE(name);
        child_request req = request(launcher_file(name), {launcher_file(name), "a"});
        env_set(req.env, "PROBE_SIGINT", "handle");
        env_set(req.env, "PROBE_SLEEP_MS", std::to_string(sleep_long_ms));
        env_set(req.env, "PROBE_EXIT", "7");
        std::string image;
        // While the program sleeps, its image is read; SIGINT, which it
        // handles, then ends the sleep.
        child_result r = run_proc(req, [&](long pid) {
            image = link_target_of("/proc/" + std::to_string(pid) + "/exe");
            kill(pid, SIGINT);
        });
        expect_clean_end(r);
        probe_report rep = report_of(r);
        EXPECT_EQ(rep.name, name);
        EXPECT_EQ(rep.pid, (long)r.pid) << "the program runs in another process";
        EXPECT_EQ(image, fs::canonical(program_file(name)).string());
        EXPECT_TRUE(r.exited && r.status == 7) << "exited " << r.exited << " status " << r.status
                                               << " signal " << r.signal;
        EXPECT_EQ(r.err, "probe: SIGINT handled\n");
    }
}

struct signal_row {
    const char *what;
    bool handles_sigint;
    const char *exit_code; // PROBE_EXIT
    int sig;
    bool to_group;         // kill(-pgid) as a terminal does; else the launcher's pid alone
    // What the caller sees.
    bool exits;
    int status_or_signal;
};

// Signals sent while the program runs reach the program, and the caller sees
// how it ended: its own status when it handles them, death by the signal when
// it does not (never an exit status of 128 + the signal).
TEST(PosixProcess, SignalsReachTheProgram)
{
    const signal_row rows[] = {
        {"SIGINT to the group, the program handles it and ends with 5", true, "5", SIGINT, true,
         true, 5},
        {"SIGINT to the group, the program handles it and ends with 0", true, "0", SIGINT, true,
         true, 0},
        {"SIGINT to the group, not handled: death by SIGINT", false, "0", SIGINT, true, false, 2},
        {"SIGTERM to the launcher's pid alone: the program dies of it", false, "0", SIGTERM,
         false, false, 15},
        {"SIGTERM to the launcher's pid alone while SIGINT is handled", true, "3", SIGTERM, false,
         false, 15},
        {"SIGHUP to the group: death by SIGHUP", false, "0", SIGHUP, true, false, 1},
        {"SIGINT to the launcher's pid alone, handled", true, "4", SIGINT, false, true, 4},
    };
    for (const signal_row &row : rows) {
        SCOPED_TRACE(row.what);
        child_request req = request(launcher_file("probe_alder"), {launcher_file("probe_alder")});
        if (row.handles_sigint)
            env_set(req.env, "PROBE_SIGINT", "handle");
        env_set(req.env, "PROBE_SLEEP_MS", std::to_string(sleep_long_ms));
        env_set(req.env, "PROBE_EXIT", row.exit_code);
        child_result r = run_proc(req, [&](long pid) { kill(row.to_group ? -pid : pid, row.sig); });
        expect_clean_end(r);
        EXPECT_EQ(report_of(r).pid, (long)r.pid);
        if (row.exits) {
            EXPECT_TRUE(r.exited) << "killed by signal " << r.signal;
            EXPECT_EQ(r.status, row.status_or_signal);
            EXPECT_EQ(r.err, "probe: SIGINT handled\n");
        } else {
            EXPECT_TRUE(r.signaled) << "exited with status " << r.status;
            EXPECT_EQ(r.signal, row.status_or_signal);
            EXPECT_EQ(r.err, "");
        }
    }
}

// A program that ends by a signal of its own, or with any status: the caller
// sees exactly that.
TEST(PosixProcess, TheProgramsEndIsTheCallersView)
{
    struct row {
        const char *raise; // PROBE_RAISE, or null
        const char *exit_code;
        bool exits;
        int status_or_signal;
    } rows[] = {
        {"9", "0", false, 9},   // SIGKILL
        {"10", "0", false, 10}, // SIGUSR1
        {"14", "0", false, 14}, // SIGALRM
        {"15", "3", false, 15}, // SIGTERM
        {nullptr, "0", true, 0},
        {nullptr, "1", true, 1},
        {nullptr, "127", true, 127},
        {nullptr, "130", true, 130}, // a status, not a death by SIGINT
        {nullptr, "255", true, 255},
    };
    for (const row &c : rows) {
        SCOPED_TRACE(std::string("raise ") + (c.raise ? c.raise : "none") + ", exit " + c.exit_code);
        child_request req = request(launcher_file("probe_birch_r"), {"probe_birch_r", "x"},
                                   launcher_dir());
        if (c.raise)
            env_set(req.env, "PROBE_RAISE", c.raise);
        env_set(req.env, "PROBE_EXIT", c.exit_code);
        child_result r = run_proc(req);
        expect_clean_end(r);
        EXPECT_EQ(report_of(r).name, "probe_birch_r");
        if (c.exits) {
            EXPECT_TRUE(r.exited && r.status == c.status_or_signal)
                << "status " << r.status << " signal " << r.signal;
        } else {
            EXPECT_TRUE(r.signaled && r.signal == c.status_or_signal)
                << "status " << r.status << " signal " << r.signal;
        }
    }
}

// A tree of the test's own: {S}/tree holds a copy of probe_alder's launcher
// and its program; {S}/links holds links to it, and its own .libs a decoy:
// probe_cedar's program under probe_alder's program name, which runs when
// the launcher looks beside the link instead of beside its target.
void make_link_tree(const std::string &s)
{
    copy_to(launcher_file("probe_alder"), s + "/tree/probe_alder");
    copy_to(program_file("probe_alder"), s + "/tree/.libs/probe_alder");
    copy_to(program_file("probe_cedar"), s + "/links/.libs/probe_alder");
    fs::create_directories(s + "/links/sub");
    fs::create_symlink(s + "/tree/probe_alder", s + "/links/abs");
    fs::create_symlink("../tree/probe_alder", s + "/links/rel");
    fs::create_symlink("sub/hop", s + "/links/chain");
    fs::create_symlink("../../tree/probe_alder", s + "/links/sub/hop");
    fs::create_symlink("sub/abs", s + "/links/mixed");
    fs::create_symlink(s + "/tree/probe_alder", s + "/links/sub/abs");
    fs::create_symlink("../links/rel", s + "/tree/back");
}

TEST(PosixProcess, ALinkToTheLauncherIsFollowedToItsFile)
{
    struct row {
        const char *what;
        const char *file; // what the driver starts
        const char *argv0;
        const char *cwd;
        const char *path; // PATH
        const char *program_argv0;
    } rows[] = {
        {"absolute target", "{S}/links/abs", "{S}/links/abs", "{S}", "/usr/bin:/bin",
         "{S}/tree/.libs/probe_alder"},
        {"relative target, from the link's directory", "{S}/links/rel", "{S}/links/rel", "{S}",
         "/usr/bin:/bin", "{S}/links/../tree/.libs/probe_alder"},
        {"a chain of two relative links", "{S}/links/chain", "{S}/links/chain", "{S}",
         "/usr/bin:/bin", "{S}/links/sub/../../tree/.libs/probe_alder"},
        {"a relative link to an absolute one", "{S}/links/mixed", "{S}/links/mixed", "{S}",
         "/usr/bin:/bin", "{S}/tree/.libs/probe_alder"},
        {"a link beside the launcher to a link elsewhere", "{S}/tree/back", "{S}/tree/back", "{S}",
         "/usr/bin:/bin", "{S}/tree/../links/../tree/.libs/probe_alder"},
        {"a bare name found on PATH", "{S}/links/rel", "rel", "{S}", "/nonexistent:{S}/links",
         "{S}/links/../tree/.libs/probe_alder"},
        {"a name with a slash, from the current directory", "{S}/links/chain", "./chain",
         "{S}/links", "/usr/bin:/bin", "{S}/links/./sub/../../tree/.libs/probe_alder"},
        {"a bare name through an empty PATH element", "{S}/links/mixed", "mixed", "{S}/links",
         ":/nonexistent", "{S}/tree/.libs/probe_alder"},
    };
    const std::string s = scratch_dir();
    make_link_tree(s);
    for (const row &c : rows) {
        SCOPED_TRACE(c.what);
        child_request req = request(expand(c.file, s), {expand(c.argv0, s), "one", "two"},
                                   expand(c.path, s));
        req.cwd = expand(c.cwd, s);
        child_result r = run_proc(req);
        expect_clean_end(r);
        EXPECT_TRUE(r.exited && r.status == 0) << r.err;
        probe_report rep = report_of(r);
        EXPECT_EQ(rep.name, "probe_alder") << "not the program beside the link's target";
        EXPECT_EQ(rep.args, (std::vector<std::string>{expand(c.program_argv0, s), "one", "two"}));
    }
}

// Enters a directory of the given depth step by step (each step a short
// relative name, so no call sees a long path) and leaves and removes it on
// destruction; the driver's child inherits it.
class deep_dir {
public:
    deep_dir(const std::string &base, size_t min_length)
    {
        back_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (back_ < 0 || chdir(base.c_str()) != 0) {
            error_ = std::string("entering ") + base + ": " + strerror(errno);
            return;
        }
        path_ = base;
        const std::string step(100, 'd');
        while (path_.size() <= min_length) {
            if (mkdir(step.c_str(), 0755) != 0 || chdir(step.c_str()) != 0) {
                error_ = "step " + std::to_string(depth_) + ": " + strerror(errno);
                return;
            }
            depth_++;
            path_ += "/" + step;
        }
    }
    ~deep_dir()
    {
        unlink("probe_alder");
        for (; depth_ > 0; depth_--)
            if (chdir("..") != 0 || rmdir(std::string(100, 'd').c_str()) != 0)
                break;
        if (back_ >= 0) {
            if (fchdir(back_) != 0)
                ADD_FAILURE() << "cannot return to the test's directory";
            close(back_);
        }
    }
    const std::string &error() const { return error_; }
    const std::string &path() const { return path_; }

private:
    int back_ = -1;
    int depth_ = 0;
    std::string path_, error_;
};

// The current directory is read whenever the search needs it, of any length.
// Beyond the system's longest path (4096 bytes) no file can be named by its
// absolute name, so there the candidate in it cannot be tested and the
// running image's own file answers.
TEST(PosixProcess, ACurrentDirectoryOfAnyLength)
{
    struct row {
        size_t length;
        const char *argv0;
        const char *path;
        bool named_by_search; // the search itself found the link in the directory
    } rows[] = {
        {300, "probe_alder", ":/nonexistent", true},  // an empty PATH element
        {300, "probe_alder", "/nonexistent", true},   // the current directory after PATH
        {300, "./probe_alder", "/nonexistent", true}, // a name with a slash
        {5000, "probe_alder", ":/nonexistent", false},
        {5000, "./probe_alder", "/nonexistent", false},
    };
    const std::string s = scratch_dir();
    for (const row &c : rows) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes, " + c.argv0 + ", PATH " + c.path);
        deep_dir d(s, c.length);
        ASSERT_EQ(d.error(), "");
        ASSERT_GT(d.path().size(), c.length);
        ASSERT_EQ(symlink(launcher_file("probe_alder").c_str(), "probe_alder"), 0) << strerror(errno);
        child_request req = request(launcher_file("probe_alder"), {c.argv0, "--sk-debug", "a"}, c.path);
        child_result r = run_proc(req);
        expect_clean_end(r);
        EXPECT_TRUE(r.exited && r.status == 0) << r.err.substr(0, 3000);
        probe_report rep = report_of(r);
        EXPECT_EQ(rep.name, "probe_alder");
        ASSERT_EQ(rep.args.size(), 2u);
        EXPECT_EQ(rep.args[1], "a");
        std::string slash = c.argv0[0] == '.' ? "/./" : "/";
        std::string found_note = ": (main) found exe (before symlink chase) at: ";
        if (c.named_by_search) {
            EXPECT_NE(r.err.find(found_note + d.path() + slash + "probe_alder\n"), std::string::npos)
                << r.err.substr(0, 3000);
        } else {
            EXPECT_NE(r.err.find(": (main) the search found nothing; the running image is: " +
                                 launcher_file("probe_alder") + "\n"),
                      std::string::npos)
                << r.err.substr(0, 3000);
            EXPECT_EQ(rep.args[0], launcher_dir() + "/.libs/probe_alder");
        }
    }
}

// Natively '\' and a drive prefix are bytes of a name: a launcher named
// "C:probe_alder" in a directory "a\b" runs the program beside it.
TEST(PosixProcess, BackslashAndDrivePrefixAreBytesOfNames)
{
    struct row {
        const char *what;
        const char *file; // what the driver starts
        const char *argv0;
        const char *cwd;
        const char *path;
        const char *program_argv0;
    } rows[] = {
        {"absolute name", "{S}/a\\b/C:probe_alder", "{S}/a\\b/C:probe_alder", "{S}",
         "/usr/bin:/bin", "{S}/a\\b/.libs/C:probe_alder"},
        {"bare name on PATH", "{S}/a\\b/C:probe_alder", "C:probe_alder", "{S}",
         "/nonexistent:{S}/a\\b", "{S}/a\\b/.libs/C:probe_alder"},
        {"bare name in the current directory", "{S}/a\\b/C:probe_alder", "C:probe_alder",
         "{S}/a\\b", "/nonexistent", "{S}/a\\b/.libs/C:probe_alder"},
        {"relative name through the backslash directory", "{S}/a\\b/C:probe_alder",
         "a\\b/C:probe_alder", "{S}", "/nonexistent", "{S}/a\\b/.libs/C:probe_alder"},
        {"a backslash but no slash: a bare name, searched on PATH", "{S}/x/a\\b\\C:probe_alder",
         "a\\b\\C:probe_alder", "{S}", "{S}/x", "{S}/x/.libs/a\\b\\C:probe_alder"},
    };
    const std::string s = scratch_dir();
    copy_to(launcher_file("probe_alder"), s + "/a\\b/C:probe_alder");
    copy_to(program_file("probe_alder"), s + "/a\\b/.libs/probe_alder");
    copy_to(launcher_file("probe_alder"), s + "/x/a\\b\\C:probe_alder");
    copy_to(program_file("probe_alder"), s + "/x/.libs/probe_alder");
    for (const row &c : rows) {
        SCOPED_TRACE(c.what);
        child_request req = request(expand(c.file, s), {expand(c.argv0, s), "a\\b", "C:x"},
                                   expand(c.path, s));
        req.cwd = expand(c.cwd, s);
        child_result r = run_proc(req);
        expect_clean_end(r);
        EXPECT_TRUE(r.exited && r.status == 0) << r.err;
        probe_report rep = report_of(r);
        EXPECT_EQ(rep.name, "probe_alder");
        EXPECT_EQ(rep.args, (std::vector<std::string>{expand(c.program_argv0, s), "a\\b", "C:x"}));
    }
}

// An empty argument vector (Linux hands the program one empty argv[0]; other
// systems none): the fatal line and status 1, never a crash.
TEST(PosixProcess, AnEmptyArgumentVectorEndsWithTheFatalLine)
{
    for (const std::string &name : launchers) {
        SCOPED_TRACE(name);
        child_result r = run_proc(request(launcher_file(name), {}));
        expect_clean_end(r);
        EXPECT_TRUE(r.exited && r.status == 1) << "status " << r.status << " signal " << r.signal;
        EXPECT_EQ(r.out, "");
        std::vector<std::string> lines;
        std::string why;
        ASSERT_TRUE(stderr_lines(r.err, &lines, &why)) << why;
        ASSERT_EQ(lines.size(), 1u) << r.err;
        int line_no;
        std::string message;
        // argv[0] "" gives the empty program name; no argv[0] the initial one.
        if (diag_message(lines[0], "", tag_of(name), &line_no, &message))
            EXPECT_EQ(message, "FATAL: couldn't find .");
        else if (diag_message(lines[0], "stagekit-wrapper", tag_of(name), &line_no, &message))
            EXPECT_EQ(message, "FATAL: couldn't find (null).");
        else
            ADD_FAILURE() << "not a fatal line of the launcher: " << lines[0];
    }
}

// The exec fails: 127 and one fatal line naming the program and the
// reason; under --sk-debug the note before it says the same.
TEST(PosixProcess, AFailedExecEndsWith127)
{
    struct row {
        const char *what;
        const char *dir;
        const char *reason;
    } rows[] = {
        {"the program missing from .libs", "lone", "No such file or directory"},
        {"the program without execute permission", "noexec", "Permission denied"},
        {"a directory in the program's place", "dir", "Permission denied"},
    };
    const std::string s = scratch_dir();
    for (const char *d : {"lone", "noexec", "dir"})
        copy_to(launcher_file("probe_alder"), s + "/" + d + "/probe_alder");
    copy_to(program_file("probe_alder"), s + "/noexec/.libs/probe_alder");
    chmod((s + "/noexec/.libs/probe_alder").c_str(), 0644);
    fs::create_directories(s + "/dir/.libs/probe_alder");
    for (const row &c : rows) {
        SCOPED_TRACE(c.what);
        const std::string file = s + "/" + c.dir + "/probe_alder";
        const std::string tried = "\"" + s + "/" + c.dir + "/.libs/probe_alder\": " + c.reason;
        child_result quiet = run_proc(request(file, {file, "a"}));
        expect_clean_end(quiet);
        EXPECT_TRUE(quiet.exited && quiet.status == 127) << quiet.status << " " << quiet.signal;
        EXPECT_EQ(quiet.out, "");
        std::vector<std::string> lines;
        std::string why;
        int line_no;
        std::string message;
        ASSERT_TRUE(stderr_lines(quiet.err, &lines, &why)) << why;
        ASSERT_EQ(lines.size(), 1u) << quiet.err;
        ASSERT_TRUE(diag_message(lines[0], "probe_alder", tag_of("probe_alder"), &line_no,
                                 &message))
            << lines[0];
        EXPECT_EQ(message, "FATAL: couldn't start " + tried + ".");

        child_result traced = run_proc(request(file, {file, "--sk-debug", "a"}));
        expect_clean_end(traced);
        EXPECT_TRUE(traced.exited && traced.status == 127);
        ASSERT_TRUE(stderr_lines(traced.err, &lines, &why)) << why;
        ASSERT_GE(lines.size(), 2u);
        ASSERT_TRUE(diag_message(lines[lines.size() - 2], "probe_alder", tag_of("probe_alder"),
                                 &line_no, &message))
            << lines[lines.size() - 2];
        EXPECT_EQ(message, "(main) failed to launch target " + tried);
        ASSERT_TRUE(diag_message(lines.back(), "probe_alder", tag_of("probe_alder"), &line_no,
                                 &message))
            << lines.back();
        EXPECT_EQ(message, "FATAL: couldn't start " + tried + ".");
    }
}

} // namespace
