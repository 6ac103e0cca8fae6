/*
 * Builds the arguments and environment for the script tests' child processes, and puts each
 * launcher's script and program where the tests run them. installed_script() runs a launcher with
 * --sk-dump-script under base_env(), compares the text with the build's file and writes it to the
 * paths that the other functions derive from run_dir(). Those functions only form names, so a test
 * must call installed_script() before it uses the files behind them.
 */
#include "script_test_support.h"

#include "script_test_config.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <mutex>

void PrintTo(const shell_info &shell, std::ostream *os)
{
    *os << shell.name;
}

std::vector<std::string> shell_argv(const shell_info &shell, const std::vector<std::string> &args)
{
    std::vector<std::string> v{shell.path};
    if (shell.applet)
        v.push_back(shell.applet);
    v.insert(v.end(), args.begin(), args.end());
    return v;
}

std::vector<std::string> base_env()
{
    // HOME points at a directory without start-up files, so no user's zsh
    // or ksh setup takes part.
    static const std::string home = std::string(sk_work_dir) + "/home";
    std::filesystem::create_directories(home);
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home, "LC_ALL=C"};
    // In the sanitizer tree a launcher's report must reach the log files
    // that test.sh names there, whatever the child's status tells its test.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = getenv(name))
            env_set(env, name, value);
    return env;
}

std::string fresh_work_dir()
{
    return sk_test::fresh_test_dir(sk_work_dir);
}

const launcher_info &find_launcher(const std::string &name)
{
    for (const auto &l : sk_launchers)
        if (name == l.name)
            return l;
    // The failure is recorded without ending the test, and a reference must still be returned, so
    // the first launcher stands in.
    ADD_FAILURE() << "no launcher " << name;
    return sk_launchers[0];
}

std::string run_dir(const launcher_info &l)
{
    return std::string(sk_work_dir) + "/installed/" + l.name;
}

std::string script_in_dir(const launcher_info &l)
{
    return run_dir(l) + "/" + l.name + ".sh";
}

std::string script_in_libs(const launcher_info &l)
{
    return run_dir(l) + "/.libs/" + l.name + ".sh";
}

std::string program_path(const launcher_info &l)
{
    return run_dir(l) + "/.libs/" + l.name;
}

const std::string &installed_script(const launcher_info &l)
{
    static std::mutex lock;
    static std::map<std::string, std::string> done;
    // Held through the dump and the writes, so a second thread asking for the same launcher waits
    // and then gets the stored text. The checks below do not return early: a dump that fails them
    // is stored too, and later calls do not report it again.
    std::lock_guard<std::mutex> hold(lock);
    auto it = done.find(l.name);
    if (it != done.end())
        return it->second;
    child_result dump = run_argv({l.launcher, "--sk-dump-script"}, base_env());
    EXPECT_EQ(dump.status, 0) << l.name << " --sk-dump-script: " << dump.err;
    EXPECT_EQ(dump.out, read_file(l.script_file)) << l.name << ": dump differs from " << l.script_file;
    // A fresh copy each time, so that a program built again is the one run.
    const std::string program = read_file(std::string(l.dir) + "/.libs/" + l.name);
    EXPECT_FALSE(program.empty()) << l.name << ": no program in " << l.dir << "/.libs";
    write_file(program_path(l), program, 0755);
    write_file(script_in_dir(l), dump.out, 0755);
    write_file(script_in_libs(l), dump.out, 0755);
    // Map nodes do not move, so the returned reference stays valid while other launchers are
    // added.
    return done.emplace(l.name, dump.out).first->second;
}

std::optional<std::string> env_value(const probe_report &report, const std::string &name)
{
    auto it = report.env.find(name);
    if (it == report.env.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> lines_of(const char *one_a_line)
{
    return split_lines(one_a_line);
}
