// The real launchers of this tree, started end to end: driver -> launcher
// -> the real program in .libs, whose report shows what arrived.
#include "launch_support.h"
#include "run_child.h"

#include "platform/spawn_args.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace sk_test;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> launchers = {"probe_alder_mt", "probe_alder", "probe_birch_r",
                                            "probe_cedar"};

std::string tag_of(const std::string &name)
{
    return "./.libs/sk-" + name;
}

// The last path component, as the launcher takes it (both separators count).
std::string base_of(const std::string &path)
{
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The launcher directory with forward slashes, as the program's argv[0]
// spells it: the rows below write each expected argv[0] out from it.
std::string fd()
{
    return forward_slashes(launcher_dir());
}

// The program's argv[0] when each deliverable is started from its own file.
const std::map<std::string, std::string> &own_slot0()
{
    static const std::map<std::string, std::string> m = {
        {"probe_alder_mt", fd() + "/.libs/probe_alder_mt" + std::string(program_suffix)},
        {"probe_alder", fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"probe_birch_r", fd() + "/.libs/probe_birch_r" + std::string(program_suffix)},
        {"probe_cedar", fd() + "/.libs/probe_cedar" + std::string(program_suffix)},
    };
    return m;
}

struct launch {
    std::string file;              // the launcher file started
    std::vector<std::string> args; // after argv[0]
    std::optional<std::string> argv0;
    std::string cwd;               // empty: the launcher's directory
    std::optional<std::vector<std::string>> env; // unset: base_env(system_path())
    out_target out = out_target::capture;
    std::string out_file;
    bool ansi_command_line = false; // child_request::ansi_command_line
};

child_result run(const launch &l)
{
    child_request req;
    req.program = l.file;
    req.argv = {l.argv0 ? *l.argv0 : l.file};
    req.argv.insert(req.argv.end(), l.args.begin(), l.args.end());
    req.cwd = l.cwd.empty() ? launcher_dir() : l.cwd;
    req.env = l.env ? *l.env : base_env(system_path());
    req.out = l.out;
    req.out_file = l.out_file;
    req.ansi_command_line = l.ansi_command_line;
    child_result r = run_child(req);
    EXPECT_TRUE(r.started) << r.error;
    return r;
}

probe_report report_of(const child_result &r)
{
    probe_report rep;
    std::string why;
    EXPECT_TRUE(parse_report(r.out, &rep, &why)) << why << "\nstderr:\n" << r.err;
    return rep;
}

std::vector<std::string> lines_of(const child_result &r)
{
    std::vector<std::string> lines;
    std::string why;
    EXPECT_TRUE(stderr_lines(r.err, &lines, &why)) << why;
    return lines;
}

// The messages of all diagnostic lines, with their line numbers; a line
// that is not a diagnostic of this launcher fails the test.
struct diag {
    int line;
    std::string message;
};
std::vector<diag> diags_of(const child_result &r, const std::string &prog,
                           const std::string &name)
{
    std::vector<diag> out;
    for (const std::string &line : lines_of(r)) {
        diag d;
        if (diag_message(line, prog, tag_of(name), &d.line, &d.message))
            out.push_back(d);
        else
            ADD_FAILURE() << "not a diagnostic of " << prog << ": " << line;
    }
    return out;
}

std::vector<std::string> messages_of(const std::vector<diag> &diags)
{
    std::vector<std::string> m;
    for (const diag &d : diags)
        m.push_back(d.message);
    return m;
}

bool has(const std::vector<std::string> &v, const std::string &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

// A variable as the program's narrow view shows it (see narrow_view()).
std::string env_or_unset(const probe_report &rep, const std::string &name)
{
    auto it = rep.env.find(name);
    return it == rep.env.end() ? "<unset>" : it->second;
}

// A program's narrow argv: the path slot0 (in UTF-8) as the program sees
// it, then args as they are.
std::vector<std::string> with_slot0(const std::string &slot0, std::vector<std::string> args)
{
    args.insert(args.begin(), narrow_view(slot0));
    return args;
}

} // namespace

// Arguments make the round trip driver -> launcher -> program byte for
// byte; on Windows the program's raw command line shows the launcher's
// quoting exactly (Q = ", K = \ in the comments).
TEST(Launch, ArgumentsRoundTrip)
{
    struct row {
        const char *comment;
        std::vector<std::string> args;
        std::string cmdline_tail; // after the program's quoted argv[0]
    };
    const row rows[] = {
        {"no arguments", {}, ""},
        {"plain words stay as they are", {"a", "bc"}, " a bc"},
        {"a space or a tab calls for quotes", {"a b", "a\tb", " "}, " \"a b\" \"a\tb\" \" \""},
        {"a line feed calls for quotes too", {"a\nb"}, " \"a\nb\""},
        {"an empty argument stands as QQ", {"", "x", ""}, " \"\" x \"\""},
        {"a quote is escaped, not put in quotes", {"a\"b", "\"", "\"\""},
         " a\\\"b \\\" \\\"\\\""},
        {"a K run before Q: doubled plus one", {"a\\\"b", "a\\\\\"b"},
         " a\\\\\\\"b a\\\\\\\\\\\"b"},
        {"K elsewhere is literal, trailing K unquoted too", {"a\\b", "\\\\", "a\\\\b\\"},
         " a\\b \\\\ a\\\\b\\"},
        {"a trailing K run inside quotes is doubled", {"a b\\", "a b\\\\", "a b\\\""},
         " \"a b\\\\\" \"a b\\\\\\\\\" \"a b\\\\\\\"\""},
        {"wildcards arrive as typed, in a directory of .exe files", {"*", "*.exe", "?"},
         " * *.exe ?"},
        {"bytes above 0x7f are ordinary", {"\xc3\xa9t\xc3\xa9"}, " \xc3\xa9t\xc3\xa9"},
    };
    const std::string name = "probe_alder_mt";
    const std::string slot0 = fd() + "/.libs/probe_alder_mt" + std::string(program_suffix);
#ifdef _WIN32
    // On the command line argv[0] stands in quotes when the tree's path
    // holds a space (test.sh builds such a tree too); the split argv[0] is
    // the path itself either way.
    const std::string cmdline_slot0 =
        slot0.find(' ') == std::string::npos ? slot0 : "\"" + slot0 + "\"";
#endif
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        // The rows' bytes go through the narrow start-up path as they are,
        // argv[0] spelt in its code page.
        launch l{launcher_file(name), c.args, narrow_view(launcher_file(name))};
        l.ansi_command_line = true;
        child_result r = run(l);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        probe_report rep = report_of(r);
        EXPECT_EQ(rep.args, with_slot0(slot0, c.args));
#ifdef _WIN32
        EXPECT_EQ(rep.cmdline, narrow_view(cmdline_slot0) + c.cmdline_tail);
#else
        EXPECT_FALSE(rep.has_cmdline);
#endif
    }
}

#ifdef _WIN32
// The launcher gets its arguments from the runtime's splitting of the
// command line that the driver sets; the program receives exactly those.
TEST(Launch, RawCommandLinesSplitByTheRuntime)
{
    struct row {
        const char *comment;
        std::string tail; // the command line after the launcher's name
        std::vector<std::string> args;
    };
    const row rows[] = {
        {"runs of spaces and tabs separate", "  a \t b  ", {"a", "b"}},
        {"quotes open and close stretches", " a\"b c\"d", {"ab cd"}},
        {"2k K before Q: k K and a delimiter", " \"a\\\\\" b", {"a\\", "b"}},
        {"2k+1 K before Q: k K and a literal Q", " a\\\\\\\"b", {"a\\\"b"}},
        {"K not before Q is literal", " a\\\\b\\", {"a\\\\b\\"}},
        {"empty quoted arguments", " \"\" \"\"", {"", ""}},
    };
    const std::string name = "probe_alder";
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        child_request req;
        req.program = launcher_file(name);
        req.command_line = windows_command_line({req.program}) + c.tail;
        req.cwd = launcher_dir();
        req.env = base_env(system_path());
        child_result r = run_child(req);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(report_of(r).args, with_slot0(fd() + "/.libs/probe_alder" + std::string(program_suffix), c.args));
    }
}
#endif

// The launcher's two options are taken out wherever they stand; anything
// that only resembles them is forwarded in its place.
TEST(Launch, OptionsAreTakenOut)
{
    struct row {
        const char *comment;
        std::vector<std::string> args, forwarded;
    };
    const row rows[] = {
        {"alone", {"--sk-debug"}, {}},
        {"between others, whose order stays", {"x", "--sk-debug", "y"}, {"x", "y"}},
        {"first and last: twice, forwarded neither time",
         {"--sk-debug", "a", "--sk-debug"},
         {"a"}},
        {"look-alikes are ordinary arguments",
         {"--SK-debug", "-sk-debug", "--sk", "--skdebug", "-", "--", "---sk-debug"},
         {"--SK-debug", "-sk-debug", "--sk", "--skdebug", "-", "--", "---sk-debug"}},
    };
    const std::string name = "probe_alder";
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        child_result r = run({launcher_file(name), c.args});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(report_of(r).args, with_slot0(fd() + "/.libs/probe_alder" + std::string(program_suffix), c.forwarded));
        bool debug = has(c.args, "--sk-debug");
        EXPECT_EQ(r.err.empty(), !debug) << r.err;
    }
}

// Any other argument that begins with "--sk-" ends the run with one exact
// fatal line, before the program starts and before any trace.
TEST(Launch, UnrecognisedOptionIsFatal)
{
    struct row {
        const char *comment;
        std::vector<std::string> args;
        std::string offending;
    };
    const row rows[] = {
        {"the bare prefix", {"--sk-"}, "--sk-"},
        {"the debug option with more appended", {"--sk-debugx"}, "--sk-debugx"},
        {"the dump option with more appended", {"--sk-dump-scriptx"}, "--sk-dump-scriptx"},
        {"case matters", {"--sk-Debug"}, "--sk-Debug"},
        {"the run-under option without its '='", {"--sk-run-under"}, "--sk-run-under"},
        {"the run-under option misspelt", {"--sk-run-unde=gdb"}, "--sk-run-unde=gdb"},
        {"after ordinary arguments", {"a", "--sk-dbug", "b"}, "--sk-dbug"},
        {"the first wins; a dump after it is never seen",
         {"--sk-x", "--sk-y", "--sk-dump-script"},
         "--sk-x"},
        {"--sk-debug before it adds no trace", {"--sk-debug", "--sk-oops"}, "--sk-oops"},
        {"a quote and a space are shown as they are", {"--sk-a 'b\""}, "--sk-a 'b\""},
    };
    const std::string name = "probe_birch_r";
    const std::string prog = base_of(launcher_file(name));
    std::optional<int> line_no;
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        child_result r = run({launcher_file(name), c.args});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        std::vector<diag> d = diags_of(r, prog, name);
        ASSERT_EQ(d.size(), 1u) << r.err;
        EXPECT_EQ(d[0].message, "FATAL: unrecognized --sk- option: '" + c.offending + "'.");
        // One statement reports them all, so one line number.
        if (!line_no)
            line_no = d[0].line;
        EXPECT_EQ(d[0].line, *line_no);
    }

    // program_name is the last component of argv[0], spelt as given there;
    // natively '\\' and a drive prefix are bytes of the name.
    struct name_row {
        const char *argv0, *prog;
    } names[] = {
#ifdef _WIN32
        {"some/dir\\Other.Name", "Other.Name"},
        {"C:Other.Name", "Other.Name"},
#else
        {"some/dir\\Other.Name", "dir\\Other.Name"},
        {"C:Other.Name", "C:Other.Name"},
        {"some\\dir/C:Other.Name", "C:Other.Name"},
#endif
    };
    for (const name_row &n : names) {
        SCOPED_TRACE(n.argv0);
        child_result r = run({launcher_file(name), {"--sk-"}, n.argv0});
        EXPECT_EQ(r.status, 1);
        std::vector<diag> d = diags_of(r, n.prog, name);
        ASSERT_EQ(d.size(), 1u) << r.err;
    }
}

// Each launcher starts its own program and ends with the program's status.
TEST(Launch, StatusesPassThrough)
{
    for (const std::string &name : launchers) {
        for (int status : {0, 1, 3, 127, 255}) {
            SCOPED_TRACE(name + " exiting with " + std::to_string(status));
            std::vector<std::string> env = base_env(system_path());
            env_set(env, "PROBE_EXIT", std::to_string(status));
            child_result r = run({launcher_file(name), {"a"}, std::nullopt, "", env});
            EXPECT_EQ(r.status, status);
            probe_report rep = report_of(r);
            EXPECT_EQ(rep.name, name);
            EXPECT_EQ(rep.lib, name == "probe_cedar" ? "none" : "libprobe");
        }
    }
}

// PATH becomes L, L, I, B, then the inherited value for the three that
// carry L, and stays as it was for probe_cedar; BIN_SH and DUALCASE are
// set by all four, over whatever was inherited.
TEST(Launch, SearchPathAndShellVariables)
{
    const std::string s(1, list_sep);
    const std::string L = lib_dir(), I = host_path("/usr/local/lib"),
                      B = host_path("/usr/local/bin"), P = system_path();
    const std::string LLIB = L + s + L + s + I + s + B;
    struct row {
        const char *comment;
        std::optional<std::string> path_in;
        std::optional<std::string> with_l, cedar; // expected; nullopt: unset
    };
    const row rows[] = {
        {"an inherited PATH follows", P, LLIB + s + P, P},
        {"PATH unset", std::nullopt, LLIB, std::nullopt},
        {"PATH empty", "", LLIB, ""},
        {"trailing separators of the old value go", P + s + s, LLIB + s + P, P + s + s},
    };
    for (const std::string &name : launchers) {
        for (const row &c : rows) {
            SCOPED_TRACE(name + ": " + c.comment);
            std::vector<std::string> env = base_env(P);
            if (c.path_in)
                env_set(env, "PATH", *c.path_in);
            else
                env_unset(env, "PATH");
            env_set(env, "BIN_SH", "posix");
            env_set(env, "DUALCASE", "0");
            child_result r = run({launcher_file(name), {}, std::nullopt, "", env});
            EXPECT_EQ(r.status, 0);
            probe_report rep = report_of(r);
            std::optional<std::string> expected = name == "probe_cedar" ? c.cedar : c.with_l;
            EXPECT_EQ(env_or_unset(rep, "PATH"), expected ? narrow_view(*expected) : "<unset>");
            EXPECT_EQ(env_or_unset(rep, "BIN_SH"), "xpg4");
            EXPECT_EQ(env_or_unset(rep, "DUALCASE"), "1");
        }
    }
}

// The line that each note of the trace carries: the source line of its call,
// written down here, so that a call that moves shows as a changed trace.
struct call_site {
    const char *message_start;
    int line;
};
const call_site trace_call_sites[] = {
    {"stagekit wrapper (Velk stagekit) ", 57},
    {"(main) argv[0]: ", 58},
    {"(main) program_name: ", 59},
    {"(find_executable): ", 108},
    {"(check_executable): ", 14},
    {"(main) found exe (before symlink chase) at: ", 64},
    {"(main) found exe (after symlink chase) at: ", 67},
    {"(main) stagekit target name: ", 81},
    {"(sk_setenv) setting ", 211},
    {"(sk_update_exe_path) modifying ", 297},
    {"(sk_update_lib_path) modifying ", 305},
    {"(main) sk_argv_zero: ", 102},
    {"(main) newargz[", 104},
    {"(run_under) tool: ", 40},
    {"(run_under) tool argv[", 56},
    {"(run_under) ", 29},
};

// The line number that the call printing `message` passes; 0 when no call
// site is known.
int source_line_of(const std::string &message)
{
    for (const call_site &site : trace_call_sites)
        if (message.compare(0, strlen(site.message_start), site.message_start) == 0)
            return site.line;
    return 0;
}

// Under --sk-debug every stage shows, on standard error only, each line
// carrying program_name, the launcher's source_tag and a line number.
TEST(Launch, DebugTrace)
{
    for (const std::string &name : launchers) {
        SCOPED_TRACE(name);
        const std::string file = launcher_file(name);
        const std::string prog = base_of(file);
        // The option after ordinary arguments still gives the whole trace.
        child_result r = run({file, {"x", "--sk-debug", "y z"}});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(report_of(r).args, with_slot0(own_slot0().at(name), {"x", "y z"}));
        std::vector<diag> d = diags_of(r, prog, name);
        std::vector<std::string> m = messages_of(d);
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.front(), "stagekit wrapper (Velk stagekit) 2.4.2");
        const bool cedar = name == "probe_cedar";
        for (const std::string &note : {
                 "(main) argv[0]: " + file,
                 "(main) program_name: " + prog,
                 "(find_executable): " + file,
                 "(check_executable): " + file,
                 "(main) found exe (before symlink chase) at: " + file,
                 "(main) found exe (after symlink chase) at: " + file,
                 "(main) stagekit target name: " + name + program_suffix,
                 std::string("(sk_setenv) setting 'BIN_SH' to 'xpg4'"),
                 std::string("(sk_setenv) setting 'DUALCASE' to '1'"),
                 cedar ? std::string("(sk_update_exe_path) modifying '' by prepending ''")
                       : "(sk_update_exe_path) modifying 'PATH' by prepending '" + lib_dir(),
                 cedar ? std::string("(sk_update_lib_path) modifying 'PATH' by prepending ''")
                       : "(sk_update_lib_path) modifying 'PATH' by prepending '" + lib_dir() +
                             list_sep + "'",
                 "(main) sk_argv_zero: " + forward_slashes(program_file(name)),
                 "(main) newargz[0]: " + own_slot0().at(name),
                 std::string("(main) newargz[1]: x"),
                 std::string("(main) newargz[2]: y z"),
             }) {
            bool found = false;
            for (const std::string &msg : m)
                found = found || msg.compare(0, note.size(), note) == 0;
            EXPECT_TRUE(found) << "missing note: " << note << "\nstderr:\n" << r.err;
        }
        EXPECT_FALSE(has(m, "(main) newargz[3]: (null)"));
        // Each statement prints its own line: the notes of main differ.
        std::set<int> main_lines;
        size_t main_notes = 0;
        for (const diag &x : d) {
            EXPECT_EQ(x.line, source_line_of(x.message)) << x.message;
            if (x.message.compare(0, 7, "(main) ") == 0 &&
                x.message.compare(0, 15, "(main) newargz[") != 0) {
                main_lines.insert(x.line);
                main_notes++;
            }
        }
        EXPECT_EQ(main_lines.size(), main_notes);
    }
}

// The program missing from .libs: 127 and one fatal line naming the path
// tried and the platform's reason; under --sk-debug the note says the same
// right after the vector: a start that failed for good is not tried again.
TEST(Launch, MissingProgram)
{
    const std::string name = "probe_alder";
    const std::string dir = join(scratch_dir(), "bin");
    const std::string file = join(dir, base_of(launcher_file(name)));
    copy_to(launcher_file(name), file);
    const std::string tried = forward_slashes(dir) + "/.libs/" + name + program_suffix;
    const std::string told =
        "FATAL: couldn't start \"" + tried + "\": " + std::strerror(ENOENT) + ".";

    child_result quiet = run({file, {"a"}});
    EXPECT_EQ(quiet.status, 127);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(messages_of(diags_of(quiet, base_of(file), name)), std::vector<std::string>{told});

    child_result r = run({file, {"--sk-debug", "a"}});
    EXPECT_EQ(r.status, 127);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> m = messages_of(diags_of(r, base_of(file), name));
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(m.back(), told);
    EXPECT_EQ(m[m.size() - 2],
              "(main) failed to launch target \"" + tried + "\": " + std::strerror(ENOENT));
    EXPECT_EQ(m[m.size() - 3], "(main) newargz[1]: a");
}

// Copies of a launcher with its program: under another name, slot 0 names
// the copy while the program started is still the target; in a directory
// whose name holds a space, the program's argv[0] arrives whole.
TEST(Launch, CopiesElsewhere)
{
    struct row {
        const char *comment;
        std::string dir, file_name;
        std::string slot0; // the program's argv[0], after the scratch directory
    };
    const row rows[] = {
        {"under another name", "renamed", std::string("other") + launcher_suffix,
         "/renamed/.libs/other" + std::string(program_suffix)},
        {"in a directory with a space", "with space", base_of(launcher_file("probe_alder")),
         "/with space/.libs/probe_alder" + std::string(program_suffix)},
    };
    const std::string scratch = scratch_dir();
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        const std::string dir = join(scratch, c.dir);
        const std::string file = join(dir, c.file_name);
        copy_to(launcher_file("probe_alder"), file);
        copy_to(program_file("probe_alder"), join(join(dir, ".libs"), "probe_alder" + std::string(program_suffix)));
        child_result r = run({file, {"a b"}});
        EXPECT_EQ(r.status, 0);
        probe_report rep = report_of(r);
        EXPECT_EQ(rep.name, "probe_alder");
        EXPECT_EQ(rep.lib, "libprobe");
        const std::string slot0 = forward_slashes(scratch) + c.slot0;
        EXPECT_EQ(rep.args, with_slot0(slot0, {"a b"}));
#ifdef _WIN32
        std::string quoted0 = slot0.find(' ') == std::string::npos ? slot0 : '"' + slot0 + '"';
        EXPECT_EQ(rep.cmdline, narrow_view(quoted0) + " \"a b\"");
#endif
    }
}

// A directory under base whose path is exactly length characters long,
// made of components of at most 60 letters, as deep CI workspaces are.
std::string deep_dir(const std::string &base, size_t length)
{
    std::string dir = base;
    while (dir.size() < length) {
        size_t room = length - dir.size() - 1;
        // A step of 60 that would leave room for no letter takes 57.
        size_t n = room > 60 ? (room - 60 < 2 ? 57 : 60) : room;
        dir += dir_sep + std::string(n, 'd');
    }
    return dir;
}

// Takes away what a test made below root, file by file and directory by
// directory from the deepest up, when it goes out of scope: under wine,
// std::filesystem lists and removes nothing past 260 characters, while the
// C runtime's own calls take any length.
struct deep_trees {
    std::string root;
    std::vector<std::string> files, dirs; // dirs: each deepest first
    ~deep_trees()
    {
        for (const std::string &f : files)
            remove_entry(f, false);
        for (std::string d : dirs)
            for (; d.size() > root.size(); d = d.substr(0, d.find_last_of(dir_sep)))
                remove_entry(d, true);
    }
    static void remove_entry(const std::string &path, bool dir)
    {
#ifdef _WIN32
        const fs::path w = fs_path(path);
        if (dir ? _wrmdir(w.c_str()) : _wunlink(w.c_str()))
#else
        if (dir ? rmdir(path.c_str()) : unlink(path.c_str()))
#endif
            ADD_FAILURE() << "cannot remove " << path << ": " << std::strerror(errno);
    }
};

// Deep trees: a launcher whose program's path, or whose own, is 259 to 395
// characters long starts its program as a short one does. Windows' limit
// of 260 lies in between, and wine refuses a longer name at the start of
// a program, "\\?\" or not (the driver starts a long launcher as a
// Windows parent must there, by its short form); the POSIX launcher only
// execs.
TEST(Launch, LongPaths)
{
    const std::string name = "probe_alder";
    const std::string exe = name + program_suffix;
    const std::string scratch = scratch_dir();
    deep_trees made{scratch, {}, {}};
    // Lengths in the system's units: UTF-16 on Windows, where a tree whose
    // path holds a letter beyond ASCII has fewer of them than bytes.
    const size_t wider = scratch.size() - fs_path(scratch).native().size();
    int tree = 0;
    for (size_t length : {259, 260, 300, 395}) {
        for (bool own : {false, true}) {
            SCOPED_TRACE((own ? "the launcher's path: " : "the program's path: ") +
                         std::to_string(length));
            const std::string tail = own ? exe : join(".libs", exe);
            const std::string dir = deep_dir(join(scratch, std::to_string(tree++)),
                                             length + wider - tail.size() - 1);
            const std::string file = join(dir, base_of(launcher_file(name)));
            const std::string program = join(join(dir, ".libs"), exe);
            ASSERT_EQ(fs_path(own ? file : program).native().size(), length);
            copy_to(launcher_file(name), file);
            copy_to(program_file(name), program);
            made.files.insert(made.files.end(), {file, program});
            made.dirs.push_back(join(dir, ".libs"));
            child_result r = run({file, {"a b", "c"}});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            probe_report rep = report_of(r);
            EXPECT_EQ(rep.lib, "libprobe");
            EXPECT_EQ(rep.args, with_slot0(forward_slashes(program), {"a b", "c"}));
        }
    }
}

// The launcher finds its own file from argv[0] as the runtime hands it
// over: along PATH, in the current directory, or nowhere, when the running
// image's own file stands in; a search that finds another file than the
// one running gives way to it too. The debug notes show every candidate
// tried, in order.
TEST(Launch, SelfLocation)
{
    const std::string name = "probe_alder";
    const std::string D = launcher_dir();
    const std::string scratch = scratch_dir();
    const std::string O = join(scratch, "other");
    const std::string C = join(scratch, "copy"); // another copy of the launcher alone
    const std::string Y = join(scratch, "dirs"); // directories named like the launcher
    fs::create_directories(fs_path(O));
    const std::string n = base_of(launcher_file(name)); // with ".exe" on Windows
    copy_to(launcher_file(name), join(C, n));
    fs::create_directories(fs_path(join(Y, n)));
    fs::create_directories(fs_path(join(Y, n + ".exe")));
    const std::string s(1, list_sep);
    const std::string image = launcher_file(name);
    const std::string nothing_found = "(main) the search found nothing; the running image is: ";
    const std::string another_found = "(main) the search found another file than the running image: ";
    // A candidate that fails is tried again with ".exe" when argv[0] has
    // none: natively n has none, on Windows it has.
    auto failed = [&](const std::string &cand) {
        return sk_test::launcher_suffix[0] ? std::vector<std::string>{cand}
                                           : std::vector<std::string>{cand, cand + ".exe"};
    };
    auto cat = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct row {
        const char *comment;
        std::string argv0;
        std::optional<std::string> path;
        std::string cwd;
        std::vector<std::string> tries; // every candidate checked, in order
        std::string found;              // the launcher's own file as it ends up
        std::string note;               // the running image's note, if any
        std::string slot0;              // the program's argv[0]
        std::string file = "";          // started; empty: the launcher itself
        std::string prog = "";          // program_name; empty: argv[0]'s last component
    };
    std::vector<row> rows = {
        {"a bare name found along PATH", n, O + s + D, O,
         cat({failed(O + "/" + n), {D + "/" + n}}), D + "/" + n, "",
         fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"an empty PATH element is the current directory, in its place", n, O + s + s + O, D,
         cat({failed(O + "/" + n), {D + "/" + n}}), D + "/" + n, "",
         fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"a leading empty element", n, s + O, D, {D + "/" + n}, D + "/" + n, "",
         fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"the current directory after PATH", n, O, D, cat({failed(O + "/" + n), {D + "/" + n}}),
         D + "/" + n, "", fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"PATH unset: the current directory alone", n, std::nullopt, D, {D + "/" + n},
         D + "/" + n, "", fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"a name with a slash leaves PATH unread", "./" + n, D, D, {D + "/./" + n},
         D + "/./" + n, "", fd() + "/./.libs/probe_alder" + std::string(program_suffix)},
        {"an absolute name is tried first", image, O, O, {image}, image, "",
         fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"a name found nowhere: the running image", n, O, O,
         cat({failed(O + "/" + n), failed(O + "/" + n)}), image, nothing_found + image,
         fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"a trailing separator adds no try", n, O + s, O,
         cat({failed(O + "/" + n), failed(O + "/" + n)}), image, nothing_found + image,
         fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"a name without a directory or an extension found nowhere", "nothing", O, O,
         {O + "/nothing", O + "/nothing.exe", O + "/nothing", O + "/nothing.exe"}, image,
         nothing_found + image, fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"another copy of the launcher earlier on PATH gives way to the running one", n,
         C + s + D, O, {C + "/" + n}, image, another_found + image,
         fd() + "/.libs/probe_alder" + std::string(program_suffix)},
        {"a directory named like the launcher is no candidate", n, Y + s + D, O,
         cat({failed(Y + "/" + n), {D + "/" + n}}), D + "/" + n, "",
         fd() + "/.libs/probe_alder" + std::string(program_suffix)},
#ifdef _WIN32
        // As typed at a console: each candidate is retried with ".exe".
        {"a bare name without .exe", name, O + s + D, O,
         {O + "/" + name, O + "/" + name + ".exe", D + "/" + name, D + "/" + name + ".exe"},
         D + "/" + name + ".exe", "", fd() + "/.libs/probe_alder.exe"},
        {"a relative name with backslashes and without .exe is searched along PATH",
         "bin\\" + name, O + s + D + "\\..", O,
         {O + "/bin\\" + name, O + "/bin\\" + name + ".exe", D + "\\../bin\\" + name,
          D + "\\../bin\\" + name + ".exe"},
         D + "\\../bin\\" + name + ".exe", "", fd() + "/../bin/.libs/probe_alder.exe"},
        // A suffix in upper case counts as .exe and is not retried; slot 0
        // keeps it and gains ".exe" after it.
        {"a name ending in .EXE", name + ".EXE", O + s + D, O,
         {O + "/" + name + ".EXE", D + "/" + name + ".EXE"}, D + "/" + name + ".EXE", "",
         fd() + "/.libs/probe_alder.EXE.exe"},
#else
        // Natively a backslash and a drive prefix are ordinary bytes of a name.
        {"a name holding a drive and a backslash", "C:\\" + n, O + s + C, O,
         {O + "/C:\\" + n, O + "/C:\\" + n + ".exe", C + "/C:\\" + n}, C + "/C:\\" + n, "",
         forward_slashes(C) + "/.libs/C:\\" + n, join(C, "C:\\" + n), "C:\\" + n},
#endif
    };
#ifndef _WIN32
    copy_to(launcher_file(name), join(C, "C:\\" + n));
    copy_to(program_file(name), join(join(C, ".libs"), name));
#endif
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        std::vector<std::string> env = base_env(system_path());
        if (c.path)
            env_set(env, "PATH", *c.path);
        else
            env_unset(env, "PATH");
        child_result r = run({c.file.empty() ? image : c.file, {"--sk-debug", "a"}, c.argv0,
                              c.cwd, env});
        std::vector<std::string> m =
            messages_of(diags_of(r, c.prog.empty() ? base_of(c.argv0) : c.prog, name));
        std::vector<std::string> checked;
        for (const std::string &msg : m)
            if (msg.compare(0, 20, "(check_executable): ") == 0)
                checked.push_back(msg.substr(20));
        EXPECT_EQ(checked, c.tries);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(has(m, "(main) found exe (before symlink chase) at: " + c.found)) << r.err;
        std::vector<std::string> notes;
        for (const std::string &msg : m)
            if (msg.rfind("(main) the search found", 0) == 0)
                notes.push_back(msg);
        EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>{}
                                        : std::vector<std::string>{c.note});
        probe_report rep = report_of(r);
        EXPECT_EQ(rep.name, name);
        EXPECT_EQ(rep.args, with_slot0(c.slot0, {"a"}));
    }

    // With no name at all, the running image is no answer either.
    std::vector<std::string> env = base_env(O);
    child_result r = run({image, {"--sk-debug", "a"}, std::string(), O, env});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> m = messages_of(diags_of(r, "", name));
    ASSERT_FALSE(m.empty()) << r.err;
    EXPECT_EQ(m.back(), "FATAL: couldn't find .");
}

// "--sk-dump-script" writes the script text byte for byte, with no carriage
// return, whatever else the run brings, and ends with 0 before the launcher
// looks for itself.
TEST(Launch, DumpScript)
{
    const std::string scratch = scratch_dir();
    const std::string O = join(scratch, "other");
    const std::string lonely = join(scratch, "lonely");
    fs::create_directories(fs_path(O));
    copy_to(launcher_file("probe_alder"), join(lonely, base_of(launcher_file("probe_alder"))));
    struct row {
        std::string comment, name;
        launch run;
    };
    std::vector<row> rows;
    for (const std::string &name : launchers)
        rows.push_back({"plain", name, {launcher_file(name), {"--sk-dump-script"}}});
    std::vector<std::string> no_path = base_env("");
    env_unset(no_path, "PATH");
    rows.push_back({"after ordinary arguments and --sk-debug, before a bad option",
                    "probe_alder",
                    {launcher_file("probe_alder"),
                     {"a b", "--sk-debug", "--sk-dump-script", "--sk-bogus"}}});
    rows.push_back({"another directory, PATH unset", "probe_cedar",
                    {launcher_file("probe_cedar"), {"--sk-dump-script"}, std::nullopt, O,
                     no_path}});
    rows.push_back({"neither launcher nor program to be found", "probe_alder",
                    {join(lonely, base_of(launcher_file("probe_alder"))),
                     {"--sk-dump-script"}, std::string("nowhere"), O, base_env(O)}});
    for (const row &c : rows) {
        SCOPED_TRACE(c.name + ": " + c.comment);
        const std::string script = read_file(script_file(c.name));
        ASSERT_FALSE(script.empty());
        child_result r = run(c.run);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, script);
        EXPECT_EQ(r.out.find('\r'), std::string::npos);
    }
}

// The value that the shell gives PATH by an assignment line "PATH=<word>"
// of a dumped script, read as the shell reads the word (single quotes,
// double quotes, backslashes), with $PATH standing for path_before; false
// for a line that is no such assignment or holds any other expansion.
static bool path_assignment(const std::string &line, const std::string &path_before,
                     std::string *value)
{
    if (line.rfind("PATH=", 0) != 0)
        return false;
    value->clear();
    bool in_double = false;
    for (size_t i = 5; i < line.size(); i++) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            char next = line[++i];
            if (in_double && !strchr("$`\"\\", next))
                *value += c;
            *value += next;
        } else if (c == '\'' && !in_double) {
            size_t close = line.find('\'', i + 1);
            if (close == std::string::npos)
                return false;
            value->append(line, i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            in_double = !in_double;
        } else if (c == '$') {
            if (line.compare(i, 5, "$PATH") != 0 ||
                (i + 5 < line.size() && (isalnum((unsigned char)line[i + 5]) || line[i + 5] == '_')))
                return false;
            *value += path_before;
            i += 4;
        } else if (!in_double && strchr(" \t;&|<>()`", c)) {
            return false;
        } else {
            *value += c;
        }
    }
    return !in_double;
}

// The script's two PATH assignments name, in POSIX form, the directories
// that the launcher itself puts in front of PATH: read them from the dumped
// text, turn them into this tree's form, and find them, lib-path ones first,
// in front of what the launcher's program received.
TEST(Launch, ScriptNamesTheLaunchersOwnDirectories)
{
    const std::string P = system_path();
    for (const std::string &name : launchers) {
        SCOPED_TRACE(name);
        child_result dump = run({launcher_file(name), {"--sk-dump-script"}});
        ASSERT_EQ(dump.status, 0);
        // The assignments in the script's order, each putting directories
        // in front of what PATH held; PATH empty at the start, so every
        // directory ends in a colon.
        std::string added;
        size_t at = 0;
        while (at < dump.out.size()) {
            size_t end = dump.out.find('\n', at);
            std::string line = dump.out.substr(at, end - at);
            at = end == std::string::npos ? dump.out.size() : end + 1;
            line.erase(0, line.find_first_not_of(' '));
            std::string value;
            if (path_assignment(line, added, &value))
                added = value;
        }
        std::vector<std::string> dirs;
        for (size_t from = 0, colon; (colon = added.find(':', from)) != std::string::npos;
             from = colon + 1)
            dirs.push_back(host_path(added.substr(from, colon - from)));
        std::string expected;
        for (const std::string &d : dirs)
            expected += d + list_sep;
        expected += P;
        if (name == "probe_cedar")
            EXPECT_EQ(expected, P);
        else
            EXPECT_EQ(dirs.size(), 4u);
        probe_report rep = report_of(run({launcher_file(name), {}}));
        EXPECT_EQ(env_or_unset(rep, "PATH"), narrow_view(expected));
    }
}

// A dump that cannot be written ends with status 1 and a fatal line that
// says why, instead of a truncated text taken for the whole.
TEST(Launch, DumpToFailingDestination)
{
    const std::string name = "probe_alder_mt";
    launch l{launcher_file(name), {"--sk-dump-script"}};
#ifdef _WIN32
    // msvcrt turns the pipe's error into errno through its own table; wine's
    // has EINVAL where Windows has EPIPE.
    l.out = out_target::closed_pipe;
    const std::set<std::string> reasons = {std::strerror(EPIPE), std::strerror(EINVAL)};
#else
    l.out = out_target::file;
    l.out_file = "/dev/full";
    const std::set<std::string> reasons = {std::strerror(ENOSPC)};
#endif
    child_result r = run(l);
    EXPECT_EQ(r.status, 1);
    std::vector<diag> d = diags_of(r, base_of(l.file), name);
    ASSERT_EQ(d.size(), 1u) << r.err;
    const std::string head = "FATAL: couldn't write the script: ";
    const std::string &m = d[0].message;
    ASSERT_TRUE(m.size() > head.size() + 1 && m.compare(0, head.size(), head) == 0 &&
                m.back() == '.')
        << m;
    EXPECT_EQ(reasons.count(m.substr(head.size(), m.size() - head.size() - 1)), 1u) << m;
}

#ifdef _WIN32
// At a console the name is typed without ".exe", and cmd.exe hands the
// launcher exactly what was typed as argv[0]; the launcher still finds
// itself, from its own directory and from elsewhere along PATH.
TEST(Launch, TypedAtTheConsole)
{
    const std::string name = "probe_alder_mt";
    const std::string scratch = scratch_dir();
    const std::string O = join(scratch, "other");
    const std::string sub = join(scratch, "sub");
    fs::create_directories(fs_path(O));
    copy_to(launcher_file(name), join(sub, name + ".exe"));
    copy_to(program_file(name), join(join(sub, ".libs"), name + ".exe"));
    const std::string D = launcher_dir();
    struct row {
        const char *comment;
        std::string cwd, typed, path;
        std::string found; // the launcher file found
        std::string slot0; // the program's argv[0]
    };
    const std::string FS = forward_slashes(scratch);
    const row rows[] = {
        {"the bare name in the launcher's directory", D, name, system_path(),
         D + "/" + name + ".exe", fd() + "/.libs/probe_alder_mt.exe"},
        {".\\name in the launcher's directory", D, ".\\" + name, system_path(),
         D + "/.\\" + name + ".exe", fd() + "/./.libs/probe_alder_mt.exe"},
        {"sub\\name from the directory above", scratch, "sub\\" + name, system_path(),
         scratch + "/sub\\" + name + ".exe", FS + "/sub/.libs/probe_alder_mt.exe"},
        {"the bare name elsewhere, along PATH", O, name, system_path() + ";" + D,
         D + "/" + name + ".exe", fd() + "/.libs/probe_alder_mt.exe"},
    };
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        child_request req;
        req.program = "C:\\windows\\system32\\cmd.exe";
        req.command_line = "cmd /c " + c.typed + " --sk-debug a \"b c\"";
        req.cwd = c.cwd;
        req.env = base_env(c.path);
        child_result r = run_child(req);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.status, 0);
        probe_report rep = report_of(r);
        EXPECT_EQ(rep.name, name);
        EXPECT_EQ(rep.lib, "libprobe");
        EXPECT_EQ(rep.args, with_slot0(c.slot0, {"a", "b c"}));
        std::vector<std::string> m = messages_of(diags_of(r, base_of(c.typed), name));
        EXPECT_TRUE(has(m, "(main) argv[0]: " + c.typed)) << r.err;
        EXPECT_TRUE(has(m, "(main) found exe (before symlink chase) at: " + c.found)) << r.err;
    }
}

// The product's point: a program of the tree cannot run by itself, for
// want of the tree's DLL; through its launcher it can.
TEST(Launch, ProgramNeedsItsLauncher)
{
    const std::string name = "probe_alder";
    child_request req;
    req.program = program_file(name);
    req.argv = {req.program, "a"};
    req.cwd = scratch_dir();
    req.env = base_env(system_path());
    child_result direct = run_child(req);
    ASSERT_TRUE(direct.started) << direct.error;
    EXPECT_NE(direct.status, 0);
    EXPECT_EQ(direct.out.find("probe "), std::string::npos) << direct.out;

    child_result r = run({launcher_file(name), {"a"}, std::nullopt, req.cwd});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(report_of(r).lib, "libprobe");
}
#endif

// The program run under a tool that SK_RUN_UNDER or --sk-run-under= names:
// the tool gets its own words, the program's path and the program's
// arguments, in the environment prepared for the program.
namespace {

// The recording tool (tests/launch/run_tool_win32.cpp; natively a shell
// script that does the same) copied into dir: it writes "tool arg <i>
// <hex>" for each of its arguments and "tool env SK_RUN_UNDER <hex>|unset"
// on standard error, then starts what follows its first "--".
std::string recording_tool(const std::string &dir)
{
#ifdef _WIN32
    const std::string file = join(dir, "tool.exe");
    copy_to(SK_TEST_RUN_TOOL, file);
#else
    const std::string file = join(dir, "tool");
    write_file(file, "#!/bin/sh\n"
                     "hex() { printf %s \"$1\" | od -An -tx1 | tr -d ' \\n'; }\n"
                     "i=0\n"
                     "for a in \"$0\" \"$@\"; do\n"
                     "  printf 'tool arg %d %s\\n' $i \"$(hex \"$a\")\" >&2; i=$((i + 1))\n"
                     "done\n"
                     "if [ \"${SK_RUN_UNDER+set}\" ]; then\n"
                     "  printf 'tool env SK_RUN_UNDER %s\\n' \"$(hex \"$SK_RUN_UNDER\")\" >&2\n"
                     "else\n"
                     "  echo 'tool env SK_RUN_UNDER unset' >&2\n"
                     "fi\n"
                     "while [ $# -gt 0 ] && [ \"$1\" != -- ]; do shift; done\n"
                     "[ $# -gt 1 ] || exit 0\n"
                     "shift\n"
                     "exec \"$@\"\n",
               0755);
#endif
    return file;
}

struct tool_record {
    std::vector<std::string> args;
    std::string env = "<none>"; // SK_RUN_UNDER as the tool found it
};

std::string unhex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The tool's lines of standard error; every other line is kept in *rest.
tool_record record_of(const std::string &err, std::string *rest)
{
    tool_record rec;
    size_t start = 0;
    for (size_t nl; (nl = err.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = err.substr(start, nl - start);
        const std::string whole = err.substr(start, nl + 1 - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 9, "tool arg ") == 0) {
            size_t sp = line.find(' ', 9);
            EXPECT_EQ(line.substr(9, sp - 9), std::to_string(rec.args.size())) << line;
            rec.args.push_back(sp == std::string::npos ? "" : unhex(line.substr(sp + 1)));
        } else if (line == "tool env SK_RUN_UNDER unset") {
            rec.env = "<unset>";
        } else if (line.compare(0, 22, "tool env SK_RUN_UNDER ") == 0) {
            rec.env = unhex(line.substr(22));
        } else {
            *rest += whole;
        }
    }
    *rest += err.substr(start);
    return rec;
}

// A command line that the platform splits into words: by the runtime's
// rules on Windows, a shell's natively.
std::string tool_line(const std::vector<std::string> &words)
{
#ifdef _WIN32
    return windows_command_line(words);
#else
    std::string line;
    for (const std::string &w : words) {
        line += line.empty() ? "'" : " '";
        for (char c : w)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "'";
    }
    return line;
#endif
}

const std::string tool_test_launcher = "probe_alder";

std::string program_path()
{
    return forward_slashes(program_file(tool_test_launcher));
}

} // namespace

// The tool's vector exactly, from the variable and from the option, which
// wins; its path and words hold spaces, quotes and non-ASCII letters. The
// variable reaches neither the tool nor the program, and the status is the
// tool's (here the program's, which the tool passes on).
TEST(RunUnder, ToolGetsItsWordsThenTheProgram)
{
    const std::string tool = recording_tool(join(scratch_dir(), "t o'ol \xc3\xbc"));
    const std::vector<std::string> words = {tool, "--opt", "a b", "x\"y", "\xc3\xa9 \\\"", "", "--"};
    const std::vector<std::string> args = {"p q", "r\"s", "\xc3\xbc", ""};
    struct row {
        const char *comment;
        std::optional<std::string> var;
        bool option;
    };
    const row rows[] = {
        {"the variable", tool_line(words), false},
        {"the option, the variable naming no tool that exists", std::string("sk-no-such-tool"), true},
        {"the option alone", std::nullopt, true},
    };
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        std::vector<std::string> env = base_env(system_path());
        if (c.var)
            env_set(env, "SK_RUN_UNDER", *c.var);
        env_set(env, "PROBE_EXIT", "5");
        std::vector<std::string> launcher_args = args;
        if (c.option)
            launcher_args.insert(launcher_args.begin() + 1, "--sk-run-under=" + tool_line(words));
        child_result r = run({launcher_file(tool_test_launcher), launcher_args, std::nullopt, "", env});
        EXPECT_EQ(r.status, 5);
        std::string rest;
        tool_record rec = record_of(r.err, &rest);
        std::vector<std::string> expected = words;
        expected.push_back(program_path());
        expected.insert(expected.end(), args.begin(), args.end());
        EXPECT_EQ(rec.args, expected);
        EXPECT_EQ(rec.env, "<unset>");
        EXPECT_EQ(rest, "");
        probe_report rep = report_of(r);
        std::vector<std::string> narrow;
        for (const std::string &a : args)
            narrow.push_back(narrow_view(a));
        EXPECT_EQ(rep.args, with_slot0(program_path(), narrow));
        EXPECT_EQ(env_or_unset(rep, "BIN_SH"), "xpg4");
    }
}

// A tool named without a directory is found along the prepared PATH (on
// Windows with ".exe" added); natively `env` sets a variable for the
// program, whose vector arrives exactly.
TEST(RunUnder, ToolFoundAlongPath)
{
    const std::string dir = join(scratch_dir(), "bin");
    recording_tool(dir);
    std::vector<std::string> env = base_env(dir + list_sep + system_path());
    const std::vector<std::string> args = {"a b", "c"};
#ifdef _WIN32
    env_set(env, "SK_RUN_UNDER", "tool --");
#else
    env_set(env, "SK_RUN_UNDER", "env DUALCASE=tool");
#endif
    child_result r = run({launcher_file(tool_test_launcher), args, std::nullopt, "", env});
    EXPECT_EQ(r.status, 0);
    probe_report rep = report_of(r);
    EXPECT_EQ(rep.args, with_slot0(program_path(), args));
    std::string rest;
    tool_record rec = record_of(r.err, &rest);
#ifdef _WIN32
    EXPECT_EQ(rec.args, std::vector<std::string>({"tool", "--", program_path(), "a b", "c"}));
#else
    EXPECT_EQ(env_or_unset(rep, "DUALCASE"), "tool");
    EXPECT_TRUE(rec.args.empty());
#endif
    EXPECT_EQ(rest, "");
}

// No tool: an empty value, one of blanks, and an empty option over a
// variable that names one. The program runs by itself.
TEST(RunUnder, EmptyValueMeansNoTool)
{
    struct row {
        const char *comment;
        std::string var;
        std::vector<std::string> args;
    };
    const row rows[] = {
        {"an empty variable", "", {"a"}},
        {"a variable of blanks", " \t ", {"a"}},
        {"an empty option over the variable", "sk-no-such-tool", {"--sk-run-under=", "a"}},
    };
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        std::vector<std::string> env = base_env(system_path());
        env_set(env, "SK_RUN_UNDER", c.var);
        child_result r = run({launcher_file(tool_test_launcher), c.args, std::nullopt, "", env});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(report_of(r).args, with_slot0(program_path(), {"a"}));
    }
}

// A tool that cannot be started ends the run with 127, as a missing
// program does, but with one line that names it, from the variable or the
// option; --sk-debug says which before it.
TEST(RunUnder, ToolThatCannotStart)
{
    const std::string missing = join(scratch_dir(), "none") + dir_sep + "tool" + program_suffix;
    struct row {
        std::string line, note, told;
    };
    const row rows[] = {
        {"sk-no-such-tool --x", "(run_under) tool: (null)",
         "SK_RUN_UNDER: the tool \"sk-no-such-tool\" was not found along PATH"},
        {tool_line({missing, "--x"}),
         "(main) failed to launch target \"" + missing + "\": " +
             std::strerror(ENOENT),
         "SK_RUN_UNDER: the tool \"" + missing + "\" could not be started: " + std::strerror(ENOENT)},
    };
    for (const row &c : rows) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> env = base_env(system_path());
        env_set(env, "SK_RUN_UNDER", c.line);
        const std::string name = base_of(launcher_file(tool_test_launcher));
        child_result quiet = run({launcher_file(tool_test_launcher), {"a"}, std::nullopt, "", env});
        EXPECT_EQ(quiet.status, 127);
        EXPECT_EQ(quiet.out, "");
        EXPECT_EQ(messages_of(diags_of(quiet, name, tool_test_launcher)), std::vector<std::string>{c.told});
        child_result r = run({launcher_file(tool_test_launcher), {"--sk-debug", "a"}, std::nullopt, "", env});
        EXPECT_EQ(r.status, 127);
        std::vector<std::string> m = messages_of(diags_of(r, name, tool_test_launcher));
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(m[m.size() - 2], c.note);
        EXPECT_EQ(m.back(), c.told);
    }
    // The option names itself.
    child_result o = run({launcher_file(tool_test_launcher), {"--sk-run-under=sk-no-such-tool", "a"}, std::nullopt,
                          "", base_env(system_path())});
    EXPECT_EQ(o.status, 127);
    EXPECT_EQ(messages_of(diags_of(o, base_of(launcher_file(tool_test_launcher)), tool_test_launcher)),
              std::vector<std::string>{"--sk-run-under: the tool \"sk-no-such-tool\" was not found along PATH"});
}

// --sk-debug names the line, where it came from, the tool's file and each
// of its words, after the program's vector, each note from its own call.
TEST(RunUnder, DebugTraceNamesTheTool)
{
    const std::string tool = recording_tool(join(scratch_dir(), "t"));
    const std::string line = tool_line({tool, "--opt", "a b", "--"});
    std::vector<std::string> env = base_env(system_path());
    env_set(env, "SK_RUN_UNDER", line);
    const std::string name = tool_test_launcher;
    child_result r = run({launcher_file(name), {"--sk-debug", "x"}, std::nullopt, "", env});
    EXPECT_EQ(r.status, 0);
    // The trace, the tool's own lines taken out.
    auto trace_of = [&](child_result run) {
        std::string rest;
        record_of(run.err, &rest);
        run.err = rest;
        return diags_of(run, base_of(launcher_file(name)), name);
    };
    std::vector<diag> d = trace_of(r);
    std::vector<std::string> m = messages_of(d);
    const std::vector<std::string> notes = {
        "(main) newargz[1]: x",
        "(run_under) SK_RUN_UNDER=" + line,
        "(run_under) tool: " + tool,
        "(run_under) tool argv[0]: " + tool,
        "(run_under) tool argv[1]: --opt",
        "(run_under) tool argv[2]: a b",
        "(run_under) tool argv[3]: --",
    };
    auto at = std::find(m.begin(), m.end(), notes[0]);
    ASSERT_NE(at, m.end()) << r.err;
    EXPECT_EQ(std::vector<std::string>(at, m.end()), notes);
    for (const diag &x : d)
        EXPECT_EQ(x.line, source_line_of(x.message)) << x.message;

    child_result opt = run({launcher_file(name), {"--sk-debug", "--sk-run-under=" + line}});
    EXPECT_TRUE(has(messages_of(trace_of(opt)),
                    "(run_under) --sk-run-under=" + line))
        << opt.err;
}

#ifdef _WIN32
// The Windows splitting of a tool's line is the one that msvcrt's start-up
// applies to a program's command line, its first word included: the real
// runtime of a program started with each line gives back the same words.
TEST(RunUnder, WindowsSplitAgreesWithTheRuntime)
{
    const char *lines[] = {
        "t a b", "\"C:\\a b\\\" c", "a\"b c\"d e", "t \"a\\\\\" b", "t a\\\\\\\"b", "t \"a\"\"b\" c",
        "t \"\" \"\"", "t \"a b", "t a\\\\b\\", "t \"a\"\"\"b\"", "t \"\"\"\"",
        "\"C:\\P F\\t.exe\" --x", "a\\\\\"b c\" d", "t\t\xc3\xbc",
    };
    std::vector<std::string> env = base_env(lib_dir() + list_sep + system_path());
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        child_request req;
        req.program = program_file(tool_test_launcher);
        req.command_line = line;
        req.env = env;
        child_result r = run_child(req);
        ASSERT_TRUE(r.started) << r.error;
        int unclosed = -1;
        char **words = sk_split_windows_line(line, &unclosed);
        std::vector<std::string> split;
        for (char **w = words; w && *w; w++)
            split.push_back(narrow_view(*w));
        free(words);
        EXPECT_EQ(report_of(r).args, split);
    }
}
#else
// The POSIX splitting of a tool's line is a shell's, nothing expanded:
// dash and bash read each line's words the same (the line ends their
// input, as a final lone backslash needs).
TEST(RunUnder, ShellSplitAgreesWithShells)
{
    const char *lines[] = {
        "a  b\tc", "'a b' \"c d\"", "a'b'\"c\"d", "'' \"\"", "\\a \\' \\\" \\\\", "\"\\\\ \\\" \\a\"",
        "a\\\nb c", "\"a\\\nb\"", "'\\n' x\\", "\xc3\xbc '\xc3\xa9 x'",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        int unclosed = -1;
        char **words = sk_split_shell_words(line, &unclosed);
        std::string expected;
        for (char **w = words; w && *w; w++)
            expected += std::string("<") + *w + ">";
        free(words);
        for (const char *shell : {"dash", "bash"}) {
            child_result r = run_argv(
                {std::string("/bin/") + shell, "-c",
                 std::string("printf '<%s>' ") + line},
                base_env(system_path()));
            EXPECT_EQ(r.status, 0) << shell << ": " << r.err;
            EXPECT_EQ(r.out, expected) << shell;
        }
    }
}

// valgrind as the tool: memcheck finds the program's invalid read and the
// run ends with the status it was told to choose; by itself the program
// ends with 0.
TEST(RunUnder, ValgrindOnTheProgram)
{
    std::vector<std::string> env = base_env(system_path());
    child_result plain = run({SK_TEST_BAD_READ, {}, std::nullopt, dir_of(SK_TEST_BAD_READ), env});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "read\n");

    env_set(env, "SK_RUN_UNDER", "valgrind -q --error-exitcode=9");
    child_result r = run({SK_TEST_BAD_READ, {}, std::nullopt, dir_of(SK_TEST_BAD_READ), env});
    EXPECT_EQ(r.status, 9);
    EXPECT_NE(r.err.find("Invalid read of size 1"), std::string::npos) << r.err;
}

// A quote left open is no command line: one fatal line, status 1.
TEST(RunUnder, UnclosedQuoteIsFatal)
{
    std::vector<std::string> env = base_env(system_path());
    env_set(env, "SK_RUN_UNDER", "env 'a b");
    child_result r = run({launcher_file(tool_test_launcher), {"a"}, std::nullopt, "", env});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::vector<diag> d = diags_of(r, base_of(launcher_file(tool_test_launcher)), tool_test_launcher);
    ASSERT_EQ(d.size(), 1u) << r.err;
    EXPECT_EQ(d[0].message, "FATAL: unclosed quote in SK_RUN_UNDER=env 'a b.");
}
#endif
