#include "launch_support.h"

#include "run_child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace sk_test {

std::string host_path(const std::string &posix_path)
{
#ifdef _WIN32
    // Wine's drive Z: is the host's root.
    std::string p = "Z:" + posix_path;
    for (char &c : p)
        if (c == '/')
            c = '\\';
    return p;
#else
    return posix_path;
#endif
}

std::string narrow_view(const std::string &utf8)
{
#ifdef _WIN32
    if (utf8.empty())
        return utf8;
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), NULL, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &w[0], n);
    int m = WideCharToMultiByte(CP_ACP, 0, w.data(), n, NULL, 0, NULL, NULL);
    std::string a((size_t)m, '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), n, &a[0], m, NULL, NULL);
    return a;
#else
    return utf8;
#endif
}

std::string join(const std::string &dir, const std::string &name)
{
    return dir + dir_sep + name;
}

std::string forward_slashes(std::string s)
{
    for (char &c : s)
        if (c == '\\')
            c = '/';
    return s;
}

std::string launcher_dir()
{
    return host_path(SK_TEST_LAUNCHER_DIR);
}

std::string lib_dir()
{
    return host_path(SK_TEST_LIB_DIR);
}

std::string launcher_file(const std::string &name)
{
    return join(launcher_dir(), name + launcher_suffix);
}

std::string program_file(const std::string &name)
{
    return join(join(launcher_dir(), ".libs"), name + ".exe");
}

std::string script_file(const std::string &name)
{
    // "name=path;name=path..." from the build.
    std::istringstream in(SK_TEST_SCRIPT_FILES);
    std::string item;
    while (std::getline(in, item, ';'))
        if (item.compare(0, name.size() + 1, name + "=") == 0)
            return host_path(item.substr(name.size() + 1));
    ADD_FAILURE() << "no script file known for " << name;
    return "";
}

void copy_to(const std::string &from, const std::string &to)
{
    fs::create_directories(fs_path(to).parent_path());
    fs::copy_file(fs_path(from), fs_path(to), fs::copy_options::overwrite_existing);
}

std::string scratch_dir()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    fs::path dir = fs_path(host_path(SK_TEST_SCRATCH_DIR)) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return utf8_of(dir);
}

std::string system_path()
{
#ifdef _WIN32
    return "C:\\windows\\system32;C:\\windows";
#else
    return "/usr/bin:/bin";
#endif
}

std::vector<std::string> base_env(const std::string &path_value)
{
    std::vector<std::string> env = current_environment();
    for (const char *name : {"BIN_SH", "DUALCASE", "PROBE_EXIT", "LD_LIBRARY_PATH",
                             "PROBE_READY_FILE", "PROBE_SLEEP_MS", "PROBE_CTRL_C",
                             "PROBE_LINGER_MS", "PROBE_REPORT_FILE", "PROBE_SIGINT",
                             "PROBE_RAISE"})
        env_unset(env, name);
    env_set(env, "PATH", path_value);
    return env;
}

static bool unhex(const std::string &hex, std::string *out)
{
    if (hex.size() % 2)
        return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (size_t j = i; j < i + 2; j++) {
            char c = hex[j];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        out->push_back((char)v);
    }
    return true;
}

static bool unhex4(const std::string &hex, std::u16string *out)
{
    if (hex.size() % 4)
        return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 4) {
        unsigned v = 0;
        for (size_t j = i; j < i + 4; j++) {
            char c = hex[j];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0)
                return false;
            v = v * 16 + (unsigned)d;
        }
        out->push_back((char16_t)v);
    }
    return true;
}

bool parse_report(const std::string &out, probe_report *r, std::string *why)
{
    *r = probe_report();
    std::istringstream in(out);
    std::string line;
    size_t argc = 0;
    bool have_argc = false, ended = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, a, b, extra;
        words >> key >> a >> b >> extra;
        std::string value;
        bool good = extra.empty();
        if (ended) {
            good = false;
        } else if (key == "probe" && b.empty()) {
            r->name = a;
        } else if (key == "lib" && b.empty()) {
            r->lib = a;
        } else if (key == "cmdline" && b.empty()) {
            r->has_cmdline = true;
            good = unhex(a, &r->cmdline);
        } else if (key == "argc" && b.empty() && !a.empty()) {
            argc = std::stoul(a);
            have_argc = true;
        } else if (key == "arg" && a == std::to_string(r->args.size())) {
            good = unhex(b, &value);
            r->args.push_back(value);
        } else if (key == "env" && !a.empty() && b == "unset") {
        } else if (key == "env" && !a.empty()) {
            good = unhex(b, &value);
            r->env[a] = value;
        } else if (key == "wcmdline" && b.empty()) {
            r->has_wcmdline = true;
            good = unhex4(a, &r->wcmdline);
        } else if (key == "warg" && a == std::to_string(r->wargs.size())) {
            std::u16string w;
            good = unhex4(b, &w);
            r->wargs.push_back(w);
        } else if (key == "wenv" && !a.empty() && b == "unset") {
        } else if (key == "wenv" && !a.empty()) {
            std::u16string w;
            good = unhex4(b, &w);
            r->wenv[a] = w;
        } else if (key == "pid" && b.empty() && !a.empty() && r->pid < 0) {
            r->pid = std::stol(a);
        } else if (key == "end" && a.empty()) {
            ended = true;
        } else {
            good = false;
        }
        if (!good) {
            *why = "unexpected report line: " + line;
            return false;
        }
    }
    if (!ended || !have_argc || argc != r->args.size() || r->name.empty() ||
        (r->has_wcmdline && r->wargs.size() != argc)) {
        *why = "incomplete report:\n" + out;
        return false;
    }
    return true;
}

bool stderr_lines(const std::string &err, std::vector<std::string> *lines, std::string *why)
{
    lines->clear();
    size_t start = 0;
    while (start < err.size()) {
        size_t nl = err.find('\n', start);
        if (nl == std::string::npos) {
            *why = "unterminated last line: " + err.substr(start);
            return false;
        }
        std::string line = err.substr(start, nl - start);
#ifdef _WIN32
        if (line.empty() || line.back() != '\r') {
            *why = "line without CR LF: " + line;
            return false;
        }
        line.pop_back();
#endif
        lines->push_back(line);
        start = nl + 1;
    }
    return true;
}

bool diag_message(const std::string &line, const std::string &prog, const std::string &tag,
                  int *line_no, std::string *message)
{
    std::string head = prog + ":" + tag + ":";
    if (line.compare(0, head.size(), head) != 0)
        return false;
    size_t p = head.size(), digits = p;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        digits++;
    if (digits == p || line.compare(digits, 2, ": ") != 0)
        return false;
    *line_no = std::stoi(line.substr(p, digits - p));
    *message = line.substr(digits + 2);
    return true;
}

} // namespace sk_test
