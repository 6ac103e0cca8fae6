// A launcher and its script agree: every launcher of the tests and its
// dumped script, run by every shell with the same arguments and the same
// environment, give the program the same argv and environment and end with
// the same status. And directories that a shell would not read literally
// unquoted come through the script byte for byte.
#include "script_test_support.h"

#include "script_agree_config.h"
#include "script_test_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a started program saw, for comparing two runs.
std::string seen(const child_result &r)
{
    std::string s = "status " + std::to_string(r.status) + "\n";
    probe_report p;
    std::string why;
    if (r.status != 0 || !sk_test::parse_report(r.out, &p, &why))
        return s;
    for (const auto &a : p.args)
        s += "arg " + a + "\n";
    // An unset variable is absent from the report, so from this too.
    for (const auto &e : p.env)
        s += "env " + e.first + "=" + e.second + "\n";
    return s;
}

// The launcher copied with its program into a directory of the test's own,
// and its dumped script beside it.
struct copied {
    std::string launcher, script;
};

copied copy_launcher(const std::string &work, const agree_launcher &l)
{
    copied c;
    const std::string dir = work + "/" + l.name;
    fs::create_directories(dir + "/.libs");
    c.launcher = dir + "/" + l.name;
    c.script = dir + "/" + l.name + ".sh";
    fs::copy_file(l.launcher, c.launcher);
    fs::copy_file(l.program, dir + "/.libs/" + l.name);
    child_result dump = run_argv({c.launcher, "--sk-dump-script"}, base_env());
    EXPECT_EQ(dump.status, 0) << dump.err;
    write_file(c.script, dump.out, 0755);
    return c;
}

class LauncherAndScript : public ::testing::TestWithParam<shell_info> {};

TEST_P(LauncherAndScript, AgreeForEveryLauncher)
{
    const shell_info &shell = GetParam();
    ASSERT_NE(std::string(shell.path), "") << shell.name << " is not installed";
    struct input {
        const char *what;
        std::vector<std::pair<std::string, std::string>> env; // on top of base_env()
        std::vector<std::string> unset;
        std::vector<std::string> args;
    } inputs[] = {
        {"plain", {}, {"LD_LIBRARY_PATH"}, {"a b", "", "*", "$HOME"}},
        {"PATH ending in a colon, LD_LIBRARY_PATH empty", {{"PATH", "/usr/bin:/bin:"}, {"LD_LIBRARY_PATH", ""}},
         {}, {"x"}},
        {"LD_LIBRARY_PATH set, ending in a colon", {{"LD_LIBRARY_PATH", "/sk/lib:"}}, {}, {}},
        {"an option of the launcher's namespace", {}, {}, {"--sk-bogus"}},
    };
    const std::string work = fresh_work_dir();
    for (const auto &l : sk_all_launchers) {
        copied c = copy_launcher(work, l);
        for (const auto &in : inputs) {
            SCOPED_TRACE(std::string(l.name) + ", " + in.what);
            std::vector<std::string> env = base_env();
            for (const auto &kv : in.env)
                env_set(env, kv.first, kv.second);
            for (const auto &name : in.unset)
                env_unset(env, name);
            std::vector<std::string> largv = {c.launcher}, sargv = {c.script};
            largv.insert(largv.end(), in.args.begin(), in.args.end());
            sargv.insert(sargv.end(), in.args.begin(), in.args.end());
            child_result by_launcher = run_argv(largv, env);
            child_result by_script = run_argv(shell_argv(shell, sargv), env);
            EXPECT_EQ(seen(by_script), seen(by_launcher)) << "script stderr: " << by_script.err;
        }
    }
}

// A directory is written so that the shell reads it literally: single
// quotes in an unquoted assignment, backslashes in a double-quoted one.
TEST_P(LauncherAndScript, DirectoriesOfAnyPath)
{
    const shell_info &shell = GetParam();
    ASSERT_NE(std::string(shell.path), "") << shell.name << " is not installed";
    const char *dirs[] = {
        "/sk/My Projects",   "/sk/it's",     "/sk/say \"hi\"", "/sk/$HOME", "/sk/`echo x`",
        "/sk/back\\slash",   "/sk/caf\xc3\xa9", "/sk/@name@",   "/sk/*",     "/sk/~x",
        "/sk/a  b\tc",       "/sk/${x-y}", "/sk/#x;y&z|w",
    };
    const std::string work = fresh_work_dir();
    int n = 0;
    for (const char *d : dirs) {
        for (const char *lib_var : {"LD_LIBRARY_PATH", "PATH"}) {
            SCOPED_TRACE(std::string(d) + ", lib-path variable " + lib_var);
            const std::string dir = work + "/l" + std::to_string(n++);
            fs::create_directories(dir + "/.libs");
            fs::copy_file(sk_any_program, dir + "/.libs/sk_q");
            const std::string launcher = dir + "/sk_q", script = dir + "/sk_q.sh";
            child_result s = run_argv({sk_stamp_tool, "--template", sk_stamp_template, "--target", "sk_q",
                                      "--exe-path-var", "PATH", "--exe-path-dir", std::string(d) + "/bin",
                                      "--lib-path-var", lib_var, "--lib-path-dir", std::string(d) + "/lib",
                                      "--script", script, "-o", launcher},
                                     base_env());
            ASSERT_EQ(s.status, 0) << s.err;
            std::vector<std::string> env = base_env();
            env_unset(env, "LD_LIBRARY_PATH");
            const std::string want_path = std::string(lib_var) == "PATH"
                                              ? std::string(d) + "/lib:" + d + "/bin:/usr/bin:/bin"
                                              : std::string(d) + "/bin:/usr/bin:/bin";
            for (const auto &argv : {std::vector<std::string>{launcher, "z"},
                                     shell_argv(shell, {script, "z"})}) {
                child_result r = run_argv(argv, env);
                ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.err;
                EXPECT_EQ(r.err, "") << argv[0];
                probe_report p;
                std::string why;
                ASSERT_TRUE(sk_test::parse_report(r.out, &p, &why)) << why;
                EXPECT_EQ(env_value(p, "PATH"), want_path) << argv[0];
                if (std::string(lib_var) != "PATH")
                    EXPECT_EQ(env_value(p, "LD_LIBRARY_PATH"), std::string(d) + "/lib") << argv[0];
            }
        }
    }
}

std::string shell_param_name(const ::testing::TestParamInfo<shell_info> &info)
{
    std::string name;
    for (const char *p = info.param.name; *p; p++)
        name += (*p >= 'a' && *p <= 'z') ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shells, LauncherAndScript, ::testing::ValuesIn(sk_shells), shell_param_name);

} // namespace
