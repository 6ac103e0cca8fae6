#include "script_test_support.h"

#include "script_test_config.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

child_result run_argv(const std::vector<std::string> &argv, const env_map &env,
                      const std::string &cwd, int timeout_ms)
{
    sk_test::child_request req;
    req.program = argv.at(0);
    req.argv = argv;
    for (const auto &kv : env)
        req.env.push_back(kv.first + "=" + kv.second);
    req.cwd = cwd;
    req.timeout_ms = timeout_ms;
    return sk_test::run_child(req);
}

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

env_map base_env()
{
    // HOME points at a directory without start-up files, so no user's zsh
    // or ksh setup takes part.
    static const std::string home = std::string(sk_work_dir) + "/home";
    std::filesystem::create_directories(home);
    env_map env = {{"PATH", "/usr/bin:/bin"}, {"HOME", home}, {"LC_ALL", "C"}};
    // In the sanitizer tree a launcher's report must reach the log files
    // that test.sh names there, whatever the child's status tells its test.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = getenv(name))
            env[name] = value;
    return env;
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

void write_file(const std::string &path, const std::string &text, int mode)
{
    // Written beside the target and renamed over it, so a parallel reader
    // sees the old file or the new one, never a part.
    std::filesystem::create_directories(dir_of(path));
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o << text;
    }
    chmod(tmp.c_str(), (mode_t)mode);
    if (rename(tmp.c_str(), path.c_str()) != 0)
        ADD_FAILURE() << "cannot write " << path << ": " << strerror(errno);
}

std::string dir_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool is_regular_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string fresh_work_dir()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    std::string dir = std::string(sk_work_dir) + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

const launcher_info &find_launcher(const std::string &name)
{
    for (const auto &l : sk_launchers)
        if (name == l.name)
            return l;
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
