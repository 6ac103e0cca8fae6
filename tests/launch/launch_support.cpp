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
    return join(join(launcher_dir(), ".libs"), name + program_suffix);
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

const std::vector<std::string> &reacted_variables()
{
    static const std::vector<std::string> names = {
        "BIN_SH",          "DUALCASE",       "PROBE_EXIT",   "LD_LIBRARY_PATH",
        "PROBE_READY_FILE", "PROBE_SLEEP_MS", "PROBE_CTRL_C", "PROBE_LINGER_MS",
        "PROBE_REPORT_FILE", "PROBE_SIGINT",  "PROBE_RAISE"};
    return names;
}

std::vector<std::string> base_env(const std::string &path_value)
{
    std::vector<std::string> env = current_environment();
    for (const std::string &name : reacted_variables())
        env_unset(env, name);
    env_set(env, "PATH", path_value);
    return env;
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
