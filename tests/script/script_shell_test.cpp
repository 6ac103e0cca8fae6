// The companion scripts run, and read, by every POSIX shell that the build
// installs, with the real programs of the tree in .libs. Each test is one
// table run over the launchers, once per shell.
#include "script_test_support.h"

#include "script_test_config.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The value that turns on install or execute mode when one of the two magic variables holds it. It
// contains a space, so shell assignments pass it through shq.
const char marker[] = "%%%MAGIC variable%%%";

// Resolves symbolic links with realpath. When that fails the result is a text naming the path, so
// a missing file shows up in the failed comparison instead of an empty string.
std::string canonical(const std::string &path)
{
    // With a buffer of PATH_MAX bytes from the caller, realpath allocates nothing and there is
    // nothing to free.
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : "(no such file: " + path + ")";
}

// A relative path from directory `from` to `to`, both absolute and canonical.
std::string relative(const std::string &to, const std::string &from)
{
    return std::filesystem::path(to).lexically_relative(from).string();
}

// Makes a symbolic link named `at`. The target is stored as written, so a relative one counts from
// the directory that holds the link, not from the current one. A name that exists already is a
// failure. The assertion leaves just this helper; the calling test runs on, already marked as
// failed.
void link(const std::string &target, const std::string &at)
{
    // symlink creates no parent directories.
    std::filesystem::create_directories(dir_of(at));
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

// Single-quoted for a shell command line.
std::string shq(const std::string &s)
{
    // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds
    // an escaped quote and opens a new string: it's becomes 'it'\''s'. An empty string becomes '',
    // which is still one word to the shell.
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Puts a line feed after each line, the last one included, just as a run of echo commands prints
// them.
std::string joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (const auto &line : lines)
        s += line + "\n";
    return s;
}

// The PATH that each launcher's script gives its program, for each old
// value the rows hand it, written down from the launchers' declarations
// (instances/CMakeLists.txt and tests/script/CMakeLists.txt): lib-path
// directories first, then exe-path ones; the old value loses its trailing
// colons after exe-path directories and stays as it was after lib-path
// ones alone.
struct path_after {
    // Must equal the launcher's name in sk_launchers, since path_row searches by it.
    const char *launcher;
    std::string ordinary;  // old PATH /usr/bin:/bin, as base_env() has it
    std::string one_colon; // /usr/bin:/bin:
    std::string colons;    // /usr/bin:/bin:::
    std::string empty;     // an empty PATH
    // What comes before a default that the shell itself puts in PATH (see
    // shell_path); nullopt when the script leaves PATH as it is.
    std::optional<std::string> before_default;
};

// Built at the first call, because the strings are put together from sk_tree_dir, and kept until
// the process ends, so the references that path_row hands out stay valid.
const std::vector<path_after> &path_rows()
{
    static const std::string L = std::string(sk_tree_dir) + "/src/libprobe/.libs",
                             T = std::string(sk_tree_dir) + "/tests/script/lib/.libs";
    // Repeated directories are meant: one stands twice in `deliverable` and two stand twice in
    // `many`. The comparison is of the whole string, so a script that dropped duplicates or
    // changed the order would fail.
    static const std::string deliverable = L + ":" + L + ":/usr/local/lib:/usr/local/bin",
                             many = T + ":" + L + ":/opt/sk-one/lib:" + T +
                                    ":/opt/sk-one/bin:/opt/sk-two/sbin:" + L,
                             exe = "/opt/sk-one/bin:" + L, lib = L + ":/opt/sk-one/lib";
    // For an old PATH of /usr/bin:/bin::: the probe_t_exe row ends in /usr/bin:/bin, the
    // probe_t_lib row keeps all three colons, and probe_cedar passes the value on untouched. For
    // an empty PATH the list stands alone without a colon at its end, while before_default carries
    // that colon, since a default is appended to it.
    static const std::vector<path_after> rows = {
        {"probe_alder_mt", deliverable + ":/usr/bin:/bin", deliverable + ":/usr/bin:/bin",
         deliverable + ":/usr/bin:/bin", deliverable, deliverable + ":"},
        {"probe_alder", deliverable + ":/usr/bin:/bin", deliverable + ":/usr/bin:/bin",
         deliverable + ":/usr/bin:/bin", deliverable, deliverable + ":"},
        {"probe_birch_r", deliverable + ":/usr/bin:/bin", deliverable + ":/usr/bin:/bin",
         deliverable + ":/usr/bin:/bin", deliverable, deliverable + ":"},
        {"probe_cedar", "/usr/bin:/bin", "/usr/bin:/bin:", "/usr/bin:/bin:::", "", std::nullopt},
        {"probe_t_bare", "/usr/bin:/bin", "/usr/bin:/bin:", "/usr/bin:/bin:::", "", std::nullopt},
        {"probe_t_many", many + ":/usr/bin:/bin", many + ":/usr/bin:/bin", many + ":/usr/bin:/bin", many,
         many + ":"},
        {"probe_t_exe", exe + ":/usr/bin:/bin", exe + ":/usr/bin:/bin", exe + ":/usr/bin:/bin", exe, exe + ":"},
        {"probe_t_lib", lib + ":/usr/bin:/bin", lib + ":/usr/bin:/bin:", lib + ":/usr/bin:/bin:::", lib,
         lib + ":"},
    };
    return rows;
}

// Finds the row by name. A launcher without one fails the test but does not stop it: the first row
// comes back so that the reference is valid, and comparisons made with it mean nothing. Each new
// launcher therefore needs a row in path_rows.
const path_after &path_row(const launcher_info &l)
{
    for (const auto &row : path_rows())
        if (std::string(row.launcher) == l.name)
            return row;
    ADD_FAILURE() << "no PATH row for " << l.name;
    return path_rows()[0];
}

// What each shell, as Debian builds it, does with PATH at start-up: the
// default it takes when PATH is unset, and whether a program it starts
// receives that default; and what /etc/zsh/zshenv puts in place of an
// empty PATH (exported), which the other shells leave empty. With PATH
// empty the script's "ls -ld" on line 150 is not found, and the shell says
// so after the script's name (the name is no link, so the script goes on);
// mksh and posh have no printf of their own, so that row does not run there.
struct shell_path {
    // Must equal the shell's name in sk_shells, spaces included, as in "busybox sh".
    const char *shell;
    const char *unset_default;
    // nullopt: the shell keeps the default to itself, and the program sees no PATH at all unless
    // the script sets one.
    std::optional<std::string> unset_passed;
    // An empty string here means that PATH stays empty.
    const char *empty_becomes;
    const char *empty_err;  // after the script's name; "": nothing at all
};

// With PATH unset, probe_cedar gets no PATH under dash but /usr/bin:/bin under mksh, because its
// script leaves PATH alone. probe_t_exe gets its own directories followed by the shell's default
// under either shell. The number 150 in the messages is a line of the generated script, so it has
// to follow any change that moves that line.
const shell_path shell_paths[] = {
    {"dash", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", std::nullopt, "",
     ": 150: ls: not found\n"},
    {"bash", "/usr/local/bin:/usr/local/sbin:/usr/bin:/usr/sbin:/bin:/sbin:.", std::nullopt, "",
     ": line 150: ls: No such file or directory\n"},
    {"zsh", "/bin:/usr/bin:/usr/ucb:/usr/local/bin", std::nullopt, "/usr/local/bin:/usr/bin:/bin:/usr/games",
     ""},
    {"busybox sh", "/sbin:/usr/sbin:/bin:/usr/bin", std::string("/sbin:/usr/sbin:/bin:/usr/bin"), "",
     ": line 150: ls: not found\n"},
    {"mksh", "/usr/bin:/bin", std::string("/usr/bin:/bin"), "", ""},
    {"posh", "/bin:/usr/bin", std::string("/bin:/usr/bin"), "", ""},
};

// Works as path_row does: a shell missing from the table is reported as a failure, and the first
// row stands in for it.
const shell_path &shell_path_of(const shell_info &shell)
{
    for (const auto &row : shell_paths)
        if (std::string(row.shell) == shell.name)
            return row;
    ADD_FAILURE() << "no PATH row for the shell " << shell.name;
    return shell_paths[0];
}

// The fixture for tests that run once per shell; GetParam() is the shell in use. The tests start
// their scripts through run, so that the shell under test reads them, whatever a script's first
// line says.
class ScriptUnderShell : public ::testing::TestWithParam<shell_info> {
protected:
    void SetUp() override
    {
        // An empty path stands for a shell that was not found. That is a failure and not a skip,
        // and after a fatal failure in SetUp googletest does not run the test body.
        ASSERT_NE(std::string(GetParam().path), "") << GetParam().name << " is not installed";
        for (const auto &l : sk_launchers)
            installed_script(l);
    }

    // `args` is what the shell itself is given: a script's path, or -c and a text, followed by the
    // arguments for it.
    child_result run(const std::vector<std::string> &args,
                     const std::vector<std::string> &env = base_env(), const std::string &cwd = "")
    {
        return run_argv(shell_argv(GetParam(), args), env, cwd);
    }

    // Finds out by trial whether printf works without a search: with PATH empty, /usr/bin/printf
    // is out of reach, so the shell must answer x by itself. A shell that fills an empty PATH at
    // start-up may pass this either way, which does no harm, as printf is then found.
    bool has_printf_builtin()
    {
        std::vector<std::string> env = base_env();
        env_set(env, "PATH", "");
        child_result r = run({"-c", "printf x"}, env);
        return r.status == 0 && r.out == "x";
    }
};

// The debug trace with the shell's line numbers (which some shells leave
// empty) replaced by N.
std::string normalised_trace(const launcher_info &l, const std::string &err)
{
    // A line counts as trace when it starts with the launcher's name twice, then digits or
    // nothing, then a colon and a space. So both "probe_cedar:probe_cedar:57: text" and
    // "probe_cedar:probe_cedar:: text" become "probe_cedar:probe_cedar:N: text".
    const std::string prefix = std::string(l.name) + ":" + l.name + ":";
    std::string out;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        // `end` lies just past the line feed, so each line keeps its own; a last line without one
        // is taken up to the end of the text and stays without.
        end = end == std::string::npos ? err.size() : end + 1;
        std::string line = err.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0) {
            size_t digits = line.find_first_not_of("0123456789", prefix.size());
            // A line that ends within the digits gives npos, and compare would throw for that
            // position, so the first test has to come before the second.
            if (digits != std::string::npos && line.compare(digits, 2, ": ") == 0)
                line = prefix + "N" + line.substr(digits);
        }
        // Lines of any other form are copied as they are, so an unexpected message from the shell
        // or the script still breaks the comparison.
        out += line;
        start = end;
    }
    return out;
}

// Builds the trace in the form that normalised_trace returns: the banner, the program's path as
// newargv[0], then the forwarded arguments from 1 on. --sk-debug itself is not among them. For x,
// "y z" and an empty argument the last line is "newargv[3]: ", with its space at the end.
std::string expected_trace(const launcher_info &l, const std::vector<std::string> &forwarded)
{
    std::string prefix = std::string(l.name) + ":" + l.name + ":N: ";
    std::string s = prefix + "stagekit wrapper (Velk stagekit) 2.4.2\n";
    s += prefix + "newargv[0]: " + program_path(l) + "\n";
    for (size_t i = 0; i < forwarded.size(); i++)
        s += prefix + "newargv[" + std::to_string(i + 1) + "]: " + forwarded[i] + "\n";
    return s;
}

// The run reached the launcher's program with exactly these arguments.
void expect_program(const child_result &r, const launcher_info &l,
                    const std::vector<std::string> &forwarded, probe_report *report = nullptr,
                    bool exact_argv0 = true)
{
    EXPECT_EQ(r.status, 0) << r.err;
    probe_report p;
    std::string why;
    // A report that cannot be parsed ends this helper but not the test that called it; *report is
    // then left as the caller made it.
    ASSERT_TRUE(sk_test::parse_report(r.out, &p, &why)) << why << "\nstdout: " << r.out << "\nstderr: " << r.err;
    EXPECT_EQ(p.name, l.name);
    // Guards the reads of args[0] and of begin() + 1 below.
    ASSERT_FALSE(p.args.empty());
    if (exact_argv0)
        EXPECT_EQ(p.args[0], program_path(l));
    else
        EXPECT_EQ(canonical(p.args[0]), canonical(program_path(l))) << p.args[0];
    EXPECT_EQ(std::vector<std::string>(p.args.begin() + 1, p.args.end()), forwarded);
    // Read from the program's own environment, so these two must have been exported and not merely
    // set in the script's shell.
    EXPECT_EQ(env_value(p, "BIN_SH"), std::optional<std::string>("xpg4"));
    EXPECT_EQ(env_value(p, "DUALCASE"), std::optional<std::string>("1"));
    if (report)
        *report = p;
}

// What a start of the script may lead to: its program runs, the script prints its own text and
// exits with 0, or it refuses an option with status 1.
enum outcome { program, dump, rejected };

struct arg_case {
    const char *what;
    // What follows the script's path on the command line.
    std::vector<std::string> args;
    outcome result;
    std::vector<std::string> forwarded;  // program: what it receives
    bool debug;                          // program: the trace is expected
    const char *option;                  // rejected: the option named
};

// Options take effect from left to right: --sk-bogus before --sk-dump-script is refused, while in
// the other order the dump wins and the bad option is never looked at. A word is an option when it
// begins with exactly --sk-, so "--sk" and " --sk-debug" go to the program. Rows with `rejected`
// must name an option, because the test makes a string of that pointer.
const arg_case arg_cases[] = {
    {"no arguments", {}, program, {}, false, nullptr},
    {"spaces and empty arguments", {"a", "b c", "", "  lead", "trail  ", ""}, program,
     {"a", "b c", "", "  lead", "trail  ", ""}, false, nullptr},
    {"characters special to shells",
     {"*", "?", "[ab]", "$HOME", "`id`", "$(id)", "'q'", "\"dq\"", "a\\b", "~", "-n", "-e", "%s"},
     program,
     {"*", "?", "[ab]", "$HOME", "`id`", "$(id)", "'q'", "\"dq\"", "a\\b", "~", "-n", "-e", "%s"},
     false, nullptr},
    {"a line feed inside an argument", {"l1\nl2"}, program, {"l1\nl2"}, false, nullptr},
    {"--sk-debug twice among arguments", {"x", "--sk-debug", "y z", "--sk-debug", ""}, program,
     {"x", "y z", ""}, true, nullptr},
    {"--sk-debug alone", {"--sk-debug"}, program, {}, true, nullptr},
    {"--sk-debug traces backslashes and dashes as they are", {"--sk-debug", "a\\tb\\c", "-n", "%s"},
     program, {"a\\tb\\c", "-n", "%s"}, true, nullptr},
    {"look-alikes of options are forwarded",
     {"--sk", "-sk-debug", " --sk-debug", "x--sk-y", "--SK-debug", "--sk"}, program,
     {"--sk", "-sk-debug", " --sk-debug", "x--sk-y", "--SK-debug", "--sk"}, false, nullptr},
    {"look-alike next to an option", {" --sk-x", "--sk-debug", "a"}, program, {" --sk-x", "a"}, true,
     nullptr},
    {"-- is an ordinary argument", {"--", "a"}, program, {"--", "a"}, false, nullptr},
    {"an option after -- is still an option", {"--", "--sk-debug", "a"}, program, {"--", "a"}, true,
     nullptr},
    {"unknown option", {"a", "--sk-bogus", "b"}, rejected, {}, false, "--sk-bogus"},
    {"the bare prefix", {"--sk-"}, rejected, {}, false, "--sk-"},
    {"an unknown option shown as it is", {"--sk-a\\c %s"}, rejected, {}, false, "--sk-a\\c %s"},
    {"unknown option after --", {"--", "--sk-x"}, rejected, {}, false, "--sk-x"},
    {"an option with a value", {"--sk-debug=1"}, rejected, {}, false, "--sk-debug=1"},
    {"unknown option after --sk-debug", {"--sk-debug", "--sk-nope"}, rejected, {}, false, "--sk-nope"},
    {"unknown option before the dump", {"--sk-bogus", "--sk-dump-script"}, rejected, {}, false,
     "--sk-bogus"},
    {"dump alone", {"--sk-dump-script"}, dump, {}, false, nullptr},
    {"dump among arguments", {"a", "b c", "--sk-dump-script", ""}, dump, {}, false, nullptr},
    {"dump before an unknown option", {"--sk-dump-script", "--sk-bogus"}, dump, {}, false, nullptr},
    {"dump after --sk-debug", {"--sk-debug", "--sk-dump-script"}, dump, {}, false, nullptr},
};

TEST_P(ScriptUnderShell, ArgumentsAndOptions)
{
    for (const auto &l : sk_launchers) {
        for (const auto &c : arg_cases) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.what);
            std::vector<std::string> args{script_in_dir(l)};
            args.insert(args.end(), c.args.begin(), c.args.end());
            child_result r = run(args);
            switch (c.result) {
            case program:
                expect_program(r, l, c.forwarded);
                // Without --sk-debug the error output must be empty, so a stray warning from a
                // shell fails the case too.
                EXPECT_EQ(normalised_trace(l, r.err), c.debug ? expected_trace(l, c.forwarded) : "");
                break;
            case dump:
                EXPECT_EQ(r.status, 0);
                // Compared inside EXPECT_TRUE so that a mismatch does not print two whole scripts.
                EXPECT_TRUE(r.out == read_file(l.script_file)) << "dump differs from the file";
                // This holds for --sk-debug followed by the dump as well: no banner may appear
                // before the text.
                EXPECT_EQ(r.err, "");
                break;
            case rejected:
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.out, "");
                // The raw output is compared, so a refused option after --sk-debug must leave no
                // trace lines either. The option has to appear letter for letter, with its
                // backslash and percent sign, as in '--sk-a\c %s'.
                EXPECT_EQ(r.err, "Unrecognized --sk- option: '" + std::string(c.option) + "'\n");
                break;
            }
        }
    }
}

TEST_P(ScriptUnderShell, ProgramStatusIsPassedOn)
{
    for (const auto &l : sk_launchers) {
        // 255 is the largest status that an exit can hand to the parent process.
        for (const char *status : {"0", "1", "3", "42", "255"}) {
            SCOPED_TRACE(std::string(l.name) + ": PROBE_EXIT=" + status);
            std::vector<std::string> env = base_env();
            env_set(env, "PROBE_EXIT", status);
            child_result r = run({script_in_dir(l), "a"}, env);
            EXPECT_EQ(r.status, atoi(status)) << r.err;
            // The end line shows that the program wrote its report, whatever status it then
            // returned.
            EXPECT_NE(r.out.find("\nend\n"), std::string::npos);
            EXPECT_EQ(r.err, "");
        }
    }
}

// Copies of each script are put into directories that lack the program. The script must notice
// this before it tries to start anything, say which path it looked for, and exit with 1.
TEST_P(ScriptUnderShell, ProgramMissing)
{
    const std::string work = fresh_work_dir();
    for (const auto &l : sk_launchers) {
        const std::string text = installed_script(l);
        const std::string name = l.name;
        struct missing_case {
            const char *what;
            std::string dir;     // where the script lies
            std::string cwd;
            std::string start;   // what the shell is given
            std::vector<std::string> args;
        };
        const std::string bare = work + "/bare-" + name, empty = work + "/empty-" + name,
                          dirprog = work + "/dir-" + name;
        std::filesystem::create_directories(bare);
        std::filesystem::create_directories(empty + "/.libs");
        // A directory has the program's name here. It exists and can pass a test for execute
        // permission, so the script has to ask for a regular file to end in the same message.
        std::filesystem::create_directories(dirprog + "/.libs/" + name);
        const std::vector<missing_case> cases = {
            {"no .libs", bare, "", bare + "/" + name + ".sh", {"a"}},
            {".libs without the program", empty, "", empty + "/" + name + ".sh", {}},
            {"the program is a directory", dirprog, "", dirprog + "/" + name + ".sh", {}},
            {"started by a relative name", bare, bare, name + ".sh", {"a", "b"}},
            {"with the debug banner", bare, "", bare + "/" + name + ".sh", {"--sk-debug"}},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(name + ": " + c.what);
            // Several cases share the `bare` directory; the same text is simply written there
            // again.
            write_file(c.dir + "/" + name + ".sh", text, 0755);
            std::vector<std::string> args{c.start};
            args.insert(args.end(), c.args.begin(), c.args.end());
            child_result r = run(args, base_env(), c.cwd);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            // Just the banner and no newargv lines: the search for the program fails before the
            // arguments would be traced.
            std::string banner = c.args == std::vector<std::string>{"--sk-debug"}
                                     ? name + ":" + name + ":N: stagekit wrapper (Velk stagekit) 2.4.2\n"
                                     : "";
            // The message starts with the name the shell was given, but the path within it is
            // absolute. For the relative start that is "probe_cedar.sh: error: `" followed by the
            // full path of the directory.
            EXPECT_EQ(normalised_trace(l, r.err),
                      banner + c.start + ": error: `" + c.dir + "/.libs/" + name +
                          "' does not exist\n"
                          "This script is just a wrapper for " + name + ".\n"
                          "See the stagekit documentation for more information.\n");
        }
    }
}

// A program that is there but cannot be executed. Every one of these shells
// ends itself when exec fails (with 126 and its own message), so the
// script's fallback line is never reached; what matters is that nothing is
// started and the status says so.
TEST_P(ScriptUnderShell, ProgramThatCannotBeExecuted)
{
    const std::string work = fresh_work_dir();
    for (const auto &l : sk_launchers) {
        SCOPED_TRACE(l.name);
        const std::string dir = work + "/" + l.name;
        write_file(dir + "/" + l.name + ".sh", installed_script(l), 0755);
        // The file exists, so the script's own check lets it through, but it has no execute
        // permission, so the exec is what fails.
        write_file(dir + "/.libs/" + l.name, "not a program\n", 0644);
        child_result r = run({dir + "/" + l.name + ".sh", "a"});
        EXPECT_TRUE(r.status == 126 || r.status == 1) << r.status;
        EXPECT_EQ(r.out, "");
        // The shell's own message names the file; zsh writes bytes beyond
        // ASCII of the directory above it in its own notation.
        EXPECT_NE(r.err.find("/" + std::string(l.name) + "/.libs/" + l.name), std::string::npos)
            << r.err;
    }
}

// Compares the PATH that the program receives with the tables above, for each launcher and each
// state of the old PATH. Unset and empty are separate cases because shells put their default in
// place of an unset PATH.
TEST_P(ScriptUnderShell, PathAfterTheBlock)
{
    enum old_path { ordinary, one_colon, colons, unset, empty };
    struct path_case {
        const char *what;
        old_path old;
        bool needs_printf_builtin;  // nothing else finds printf when PATH is empty
    };
    const path_case cases[] = {
        {"ordinary", ordinary, false},
        {"one colon at the end", one_colon, false},
        {"colons at the end", colons, false},
        {"unset", unset, false},
        {"empty", empty, true},
    };
    // Asked once per shell rather than in the loops, since each answer costs a process.
    const bool printf_builtin = has_printf_builtin();
    const shell_path &shell = shell_path_of(GetParam());
    for (const auto &l : sk_launchers) {
        const path_after &row = path_row(l);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(l.name) + ": PATH " + c.what);
            if (c.needs_printf_builtin && !printf_builtin)
                continue;
            std::vector<std::string> env = base_env();
            std::optional<std::string> want;
            // A default of the shell's own stands where the old value was.
            auto after_default = [&](const std::string &value, const std::optional<std::string> &passed) {
                // before_default ends in a colon, so joining the two gives a proper list. When the
                // script leaves PATH alone, the result is whatever the shell itself passes on,
                // which may be no PATH at all.
                return row.before_default ? std::optional<std::string>(*row.before_default + value) : passed;
            };
            switch (c.old) {
            case ordinary:
                env_set(env, "PATH", "/usr/bin:/bin");
                want = row.ordinary;
                break;
            case one_colon:
                env_set(env, "PATH", "/usr/bin:/bin:");
                want = row.one_colon;
                break;
            case colons:
                env_set(env, "PATH", "/usr/bin:/bin:::");
                want = row.colons;
                break;
            case unset:
                env_unset(env, "PATH");
                want = after_default(shell.unset_default, shell.unset_passed);
                break;
            case empty:
                env_set(env, "PATH", "");
                // A shell that fills an empty PATH also exports it, so the new value counts as
                // passed on even for a launcher that changes nothing. For the other shells the
                // row's list for an empty PATH applies.
                want = *shell.empty_becomes ? after_default(shell.empty_becomes, std::string(shell.empty_becomes))
                                            : std::optional<std::string>(row.empty);
                break;
            }
            child_result r = run({script_in_dir(l), "x"}, env);
            probe_report p;
            expect_program(r, l, {"x"}, &p);
            // Both sides are optional: a `want` of nullopt demands that the program has no PATH
            // variable, which is not the same as an empty one.
            EXPECT_EQ(env_value(p, "PATH"), want);
            // The message about ls is expected just for an empty PATH and a shell whose row has
            // one; in all other cases the error output must stay empty.
            const bool complains = c.old == empty && *shell.empty_err;
            EXPECT_EQ(r.err, complains ? script_in_dir(l) + shell.empty_err : "");
        }
    }
}

// Starts each script by many spellings of its path, through links and from several directories.
// The script has to follow links to itself and find .libs beside the real file, or see that it
// already lies in .libs.
TEST_P(ScriptUnderShell, FindsTheProgramFromWhereverItStarts)
{
    const std::string work = fresh_work_dir();
    for (const auto &l : sk_launchers) {
        const std::string name = l.name, w = work + "/" + name;
        const std::string in_dir = script_in_dir(l), in_libs = script_in_libs(l);
        const std::string rel_dir = relative(run_dir(l), sk_tree_dir);

        // a/l1 -> ../b/l2 -> l3 -> (absolute) c/l4 -> (relative) the script.
        link("../b/l2", w + "/a/l1");
        link("l3", w + "/b/l2");
        link(w + "/c/l4", w + "/b/l3");
        // Counted from c, where the link lies. The chain thus mixes relative and absolute targets
        // in different directories, and a script that resolved a target against its starting
        // directory would go astray.
        link(relative(in_dir, w + "/c"), w + "/c/l4");
        // Links that end at the copy in .libs, absolute and relative.
        link(in_libs, w + "/d/abs");
        link(relative(in_libs, w + "/d"), w + "/d/rel");
        // A symbolic link to the launchers' directory itself.
        link(run_dir(l), w + "/e/bin");
        // A decoy that a cd through CDPATH would land in.
        std::filesystem::create_directories(w + "/decoy/" + rel_dir + "/.libs");

        // One way to start the script: the name given to the shell, the directory it runs in, and
        // additions to the environment.
        struct where_case {
            const char *what;
            std::string start, cwd;
            // False where a directory on the way is itself a link: argv[0] may then keep that
            // spelling, and expect_program compares the resolved paths instead.
            bool exact;  // argv[0] spelt as the canonical path
            std::vector<std::pair<std::string, std::string>> extra;
        };
        // Even the path through .libs/.. must reach the program in its canonical spelling. In the
        // CDPATH case the decoy holds an empty .libs under the same relative path, so a script
        // that landed there would not find its program.
        const std::vector<where_case> cases = {
            {"the build directory, absolute", in_dir, "", true, {}},
            {".libs, absolute", in_libs, "", true, {}},
            {"a name without a slash", name + ".sh", run_dir(l), true, {}},
            {"./name", "./" + name + ".sh", run_dir(l), true, {}},
            {".libs/name", ".libs/" + name + ".sh", run_dir(l), true, {}},
            {"./.libs/name", "./.libs/" + name + ".sh", run_dir(l), true, {}},
            {"a name in .libs as the current directory", name + ".sh", run_dir(l) + "/.libs", true, {}},
            {"../name from .libs", "../" + name + ".sh", run_dir(l) + "/.libs", true, {}},
            {"a path through .libs/..", run_dir(l) + "/.libs/../" + name + ".sh", "", true, {}},
            {"relative to the tree", rel_dir + "/" + name + ".sh", sk_tree_dir, true, {}},
            {"relative to the tree with CDPATH set", rel_dir + "/" + name + ".sh", sk_tree_dir, true,
             {{"CDPATH", w + "/decoy"}}},
            {"a chain of links, absolute start", w + "/a/l1", "", true, {}},
            {"a chain of links, relative start", "l1", w + "/a", true, {}},
            {"a chain from another directory", "../a/l1", w + "/c", true, {}},
            {"an absolute link to the .libs copy", w + "/d/abs", "", true, {}},
            {"a relative link to the .libs copy", "rel", w + "/d", true, {}},
            {"a linked directory", w + "/e/bin/" + name + ".sh", "", false, {}},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(name + ": " + c.what);
            std::vector<std::string> env = base_env();
            for (const auto &kv : c.extra)
                env_set(env, kv.first, kv.second);
            child_result r = run({c.start, "a b", ""}, env, c.cwd);
            expect_program(r, l, {"a b", ""}, nullptr, c.exact);
            EXPECT_EQ(r.err, "");
        }
    }
}

// The harness plays the build tool: it sets the mode (and, for execute
// mode, file and ECHO), reads the text with ".", and reports what it finds.
// Under zsh it first emulates sh, as a build tool's sh script run by zsh
// would; a native zsh loses its EXIT trap once the text switches modes.
std::string harness(const std::vector<std::string> &assignments, const std::string &script)
{
    std::string h = "if test -n \"${ZSH_VERSION+set}\"; then emulate sh; fi\n";
    for (const auto &a : assignments)
        h += a + "\n";
    // Set before the script is read, so that it reports even when the script ends the shell. The
    // single quotes put off the expansion of $PATH until then, which shows the value at exit and
    // not the one at this line.
    h += "trap 'echo \"at exit PATH=$PATH\"' EXIT\n";
    h += ". " + shq(script) + "\n";
    // Reached when the script comes back and does not exit. The form ${name-(unset)} tells an
    // unset variable from one set to nothing. printenv is called by its full path, so it is found
    // whatever PATH holds, and shows the exported value beside the shell's own.
    h += "echo \"returned\"\n"
         "echo \"version=${generated_by_stagekit_version-(unset)}\"\n"
         "echo \"deplibs=${notinst_deplibs-(unset)}\"\n"
         "echo \"program=${program-(unset)}\"\n"
         "echo \"progdir=${progdir-(unset)}\"\n"
         "echo \"debug=${sk_option_debug-(unset)}\"\n"
         "echo \"PATH=$PATH\"\n"
         "echo \"exported PATH=$(/usr/bin/printenv PATH)\"\n"
         "echo \"BIN_SH=$BIN_SH DUALCASE=$DUALCASE\"\n";
    return h;
}

// Reads each script with "." as a build tool would, and compares the variables it leaves behind.
// The program itself must not run in either mode.
TEST_P(ScriptUnderShell, InstallAndExecuteModes)
{
    const std::string work = fresh_work_dir();
    const std::string install = "stagekit_install_magic=" + shq(marker);
    const std::string execute = "stagekit_execute_magic=" + shq(marker);
    // The shell reads ECHO="printf %s\\n" and stores printf %s\n. When the script expands $ECHO
    // unquoted, it becomes the command printf and the format %s\n.
    const std::string echo = "ECHO=\"printf %s\\\\n\"";
    for (const auto &l : sk_launchers) {
        const std::string name = l.name;
        const std::string in_dir = script_in_dir(l);
        // Each dependency gets a space in front, so the list starts with one; without dependencies
        // it is empty.
        std::string deps;
        for (const auto &d : lines_of(l.deps))
            deps += " " + d;
        const std::string old = "/usr/bin:/bin";  // base_env()'s
        // The row for the ordinary PATH fits because the harness runs with base_env(), whose PATH
        // is /usr/bin:/bin.
        const std::string full_path = path_row(l).ordinary;
        const std::string w = work + "/" + name;
        link(in_dir, w + "/link");
        // A copy with no .libs beside it, for the case where execute mode finds no program.
        write_file(w + "/alone/" + name + ".sh", installed_script(l), 0755);

        // The output of a harness that ran to its end. Its lines follow the echo commands in
        // harness() one for one, with the trap's line last, so the two must be changed together.
        auto read_back = [&](const std::string &version, const std::string &deplibs,
                             const std::string &prog, const std::string &progdir,
                             const std::string &debug, const std::string &path) {
            return joined({"returned", "version=" + version, "deplibs=" + deplibs, "program=" + prog,
                           "progdir=" + progdir, "debug=" + debug, "PATH=" + path,
                           "exported PATH=" + path, "BIN_SH=xpg4 DUALCASE=1", "at exit PATH=" + path});
        };
        // Install mode sets the version and the dependencies and stops there: program, progdir and
        // the debug option stay unset, and PATH keeps its old value.
        const std::string installed = read_back("2.4.2", deps, "(unset)", "(unset)", "(unset)", old);
        // Execute mode is the reverse: version and dependencies stay unset, program and progdir
        // are set, and PATH is extended. The debug option is set but empty, not unset.
        const std::string executed =
            read_back("(unset)", "(unset)", name, run_dir(l) + "/.libs", "", full_path);

        struct mode_case {
            const char *what;
            std::vector<std::string> assignments;
            std::vector<std::string> args;  // the harness's own arguments
            std::vector<std::pair<std::string, std::string>> extra;
            int status;
            std::string out, err;
        };
        const std::string prefix = name + ":" + name + ":N: ";
        // When both markers are set, install mode wins. A refused option or a missing program ends
        // the harness's shell, since "." runs the script in that same shell: there is no
        // "returned" line, just the trap's, and PATH is still the old one. With --sk-debug the
        // banner appears alone, as no program is started.
        const std::vector<mode_case> cases = {
            {"install mode", {install}, {}, {}, 0, installed, ""},
            {"install mode ignores options", {install}, {"--sk-bogus", "--sk-dump-script"}, {}, 0, installed,
             ""},
            {"install mode from the environment", {}, {}, {{"stagekit_install_magic", marker}}, 0, installed,
             ""},
            {"both markers: install mode", {install, execute, "file=" + shq(in_dir), echo}, {}, {}, 0,
             installed, ""},
            {"execute mode", {execute, "file=" + shq(in_dir), echo}, {"a"}, {}, 0, executed, ""},
            {"execute mode, the .libs copy", {execute, "file=" + shq(script_in_libs(l)), echo}, {}, {}, 0,
             executed, ""},
            {"execute mode through a link", {execute, "file=" + shq(w + "/link"), echo}, {}, {}, 0, executed,
             ""},
            {"execute mode with --sk-debug", {execute, "file=" + shq(in_dir), echo}, {"a", "--sk-debug"}, {}, 0,
             read_back("(unset)", "(unset)", name, run_dir(l) + "/.libs", "1", full_path),
             prefix + "stagekit wrapper (Velk stagekit) 2.4.2\n"},
            {"execute mode, unknown option", {execute, "file=" + shq(in_dir), echo}, {"--sk-nope"}, {}, 1,
             "at exit PATH=" + old + "\n", "Unrecognized --sk- option: '--sk-nope'\n"},
            {"execute mode, program missing", {execute, "file=" + shq(w + "/alone/" + name + ".sh"), echo}, {},
             {}, 1, "at exit PATH=" + old + "\n",
             "harness: error: `" + w + "/alone/.libs/" + name + "' does not exist\n"
             "This script is just a wrapper for " + name + ".\n"
             "See the stagekit documentation for more information.\n"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(name + ": " + c.what);
            std::vector<std::string> env = base_env();
            for (const auto &kv : c.extra)
                env_set(env, kv.first, kv.second);
            // The word after the -c text becomes $0, which is why the missing program is reported
            // as "harness: error:". The rest become the positional parameters, which the script
            // read by "." sees as its own. The script is read from in_dir in each case, so the
            // other locations reach it through `file` alone.
            std::vector<std::string> args{"-c", harness(c.assignments, in_dir), "harness"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            child_result r = run(args, env);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(normalised_trace(l, r.err), c.err);
        }
    }
}

// googletest accepts letters, digits and underscores in these names, so "busybox sh" becomes
// busybox_sh. The names must also differ from one another.
std::string shell_test_name(const ::testing::TestParamInfo<shell_info> &info)
{
    std::string name = info.param.name;
    for (char &c : name)
        if (c == ' ')
            c = '_';
    return name;
}

// Runs each TEST_P above once for every entry of sk_shells, under names such as
// Shells/ScriptUnderShell.ProgramMissing/busybox_sh.
INSTANTIATE_TEST_SUITE_P(Shells, ScriptUnderShell, ::testing::ValuesIn(sk_shells), shell_test_name);

} // namespace
