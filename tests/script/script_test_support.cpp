#include "script_test_support.h"

#include "script_test_config.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

static long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

run_result run_child(const std::vector<std::string> &argv, const env_map &env,
                     const std::string &cwd, int timeout_ms)
{
    run_result r;
    std::vector<char *> cargv;
    for (const auto &a : argv)
        cargv.push_back(const_cast<char *>(a.c_str()));
    cargv.push_back(nullptr);
    std::vector<std::string> entries;
    for (const auto &kv : env)
        entries.push_back(kv.first + "=" + kv.second);
    std::vector<char *> cenv;
    for (auto &e : entries)
        cenv.push_back(const_cast<char *>(e.c_str()));
    cenv.push_back(nullptr);

    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        r.err = "pipe failed";
        return r;
    }
    pid_t pid = fork();
    if (pid < 0) {
        r.err = "fork failed";
        return r;
    }
    if (pid == 0) {
        setpgid(0, 0);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    // Also in the parent, so the group exists before any kill below.
    setpgid(pid, pid);
    close(out[1]);
    close(err[1]);
    long long deadline = now_ms() + timeout_ms;
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *bufs[2] = {&r.out, &r.err};
    int open_fds = 2;
    int ws = 0;
    bool in_time = true;
    while (open_fds > 0) {
        long long left = deadline - now_ms();
        if (left <= 0) {
            in_time = false;
            break;
        }
        if (poll(fds, 2, (int)left) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                bufs[i]->append(buf, (size_t)n);
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_fds--;
            }
        }
    }
    for (long pause_us = 50; in_time;) {
        pid_t got = waitpid(pid, &ws, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR))
            break;
        if (now_ms() >= deadline) {
            in_time = false;
            break;
        }
        struct timespec ts = {0, pause_us * 1000};
        nanosleep(&ts, nullptr);
        if (pause_us < 5000)
            pause_us *= 2;
    }
    for (struct pollfd &p : fds)
        if (p.fd >= 0)
            close(p.fd);
    if (!in_time) {
        // Not yet reaped, so the group's id is still the child's.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
        }
        r.timed_out = true;
        std::string note = argv[0] + " did not end within " + std::to_string(timeout_ms) +
                           " ms; killed it and all it started";
        fprintf(stderr, "run_child: %s\n", note.c_str());
        r.err += "\nrun_child: " + note + "\n";
    }
    if (WIFEXITED(ws))
        r.status = WEXITSTATUS(ws);
    else if (WIFSIGNALED(ws))
        r.status = 128 + WTERMSIG(ws);
    return r;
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
    return {{"PATH", "/usr/bin:/bin"}, {"HOME", home}, {"LC_ALL", "C"}};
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

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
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

std::string script_in_dir(const launcher_info &l)
{
    return std::string(l.dir) + "/" + l.name + ".sh";
}

std::string script_in_libs(const launcher_info &l)
{
    return std::string(l.dir) + "/.libs/" + l.name + ".sh";
}

std::string program_path(const launcher_info &l)
{
    return std::string(l.dir) + "/.libs/" + l.name + ".exe";
}

const std::string &installed_script(const launcher_info &l)
{
    static std::mutex lock;
    static std::map<std::string, std::string> done;
    std::lock_guard<std::mutex> hold(lock);
    auto it = done.find(l.name);
    if (it != done.end())
        return it->second;
    run_result dump = run_child({l.launcher, "--sk-dump-script"}, base_env());
    EXPECT_EQ(dump.status, 0) << l.name << " --sk-dump-script: " << dump.err;
    EXPECT_EQ(dump.out, read_file(l.script_file)) << l.name << ": dump differs from " << l.script_file;
    write_file(script_in_dir(l), dump.out, 0755);
    write_file(script_in_libs(l), dump.out, 0755);
    return done.emplace(l.name, dump.out).first->second;
}

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

static bool unhex(const std::string &hex, std::string &out)
{
    out.clear();
    if (hex.size() % 2)
        return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hex_value(hex[i]), lo = hex_value(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back((char)(hi * 16 + lo));
    }
    return true;
}

bool parse_probe(const std::string &text, probe_report &report, std::string &why)
{
    report = probe_report();
    std::vector<std::string> lines = split_lines(text);
    if (lines.empty() || lines[0].rfind("probe ", 0) != 0) {
        why = "no probe report";
        return false;
    }
    report.name = lines[0].substr(6);
    size_t argc = 0;
    bool ended = false;
    for (size_t i = 1; i < lines.size(); i++) {
        std::istringstream in(lines[i]);
        std::string key, a, b;
        in >> key;
        if (key == "end") {
            ended = i + 1 == lines.size();
            break;
        }
        if (key == "argc") {
            in >> argc;
        } else if (key == "arg") {
            in >> a >> b;
            std::string v;
            if (!unhex(b, v)) {
                why = "bad hex: " + lines[i];
                return false;
            }
            report.args.push_back(v);
        } else if (key == "env") {
            in >> a >> b;
            if (b == "unset") {
                report.env[a] = std::nullopt;
            } else {
                std::string v;
                if (!unhex(b, v)) {
                    why = "bad hex: " + lines[i];
                    return false;
                }
                report.env[a] = v;
            }
        }
    }
    if (!ended || report.args.size() != argc) {
        why = "truncated probe report";
        return false;
    }
    return true;
}

std::vector<std::string> lines_of(const char *one_a_line)
{
    return split_lines(one_a_line);
}

std::string colon_list(const char *dirs_one_a_line)
{
    std::string s;
    for (const auto &d : lines_of(dirs_one_a_line))
        s += d + ":";
    return s;
}

std::string strip_trailing_colons(std::string s)
{
    while (!s.empty() && s.back() == ':')
        s.pop_back();
    return s;
}
