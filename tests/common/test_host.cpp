/*
 * Hides the differences between Windows and POSIX hosts from the tests and starts children in a
 * controlled environment. The usual path is system_path into base_env, whose result run_argv
 * passes on to run_child together with the arguments. On POSIX the path and code page conversions
 * return their text unchanged.
 */
#include "test_host.h"

#ifdef _WIN32
#include <windows.h>
#endif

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

std::string narrow_view(const std::string &utf8)
{
#ifdef _WIN32
    // The conversion calls treat a length of zero as an error, so empty text is answered here.
    if (utf8.empty())
        return utf8;
    // Each conversion runs twice, first with no buffer to learn the size, then to fill it. Lengths
    // are passed explicitly, so no terminating NUL is counted.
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

const std::vector<std::string> &reacted_variables()
{
    static const std::vector<std::string> names = {
        "BIN_SH",          "DUALCASE",       "PROBE_EXIT",   "LD_LIBRARY_PATH",
        "PROBE_READY_FILE", "PROBE_SLEEP_MS", "PROBE_CTRL_C", "PROBE_LINGER_MS",
        "PROBE_REPORT_FILE", "PROBE_SIGINT",  "PROBE_RAISE",     "SK_RUN_UNDER"};
    return names;
}

std::vector<std::string> base_env(const std::string &path_value)
{
    std::vector<std::string> env = current_environment();
    // Without this, a variable such as PROBE_EXIT left in the caller's shell would change what the
    // children do.
    for (const std::string &name : reacted_variables())
        env_unset(env, name);
    env_set(env, "PATH", path_value);
    return env;
}

std::string system_path()
{
#ifdef _WIN32
    return "C:\\windows\\system32;C:\\windows";
#else
    return "/usr/bin:/bin";
#endif
}

child_result run_argv(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                      const std::string &cwd, int timeout_ms)
{
    child_request req;
    // An empty argv throws here instead of reading past the vector.
    req.program = argv.at(0);
    req.argv = argv;
    req.env = env;
    req.cwd = cwd;
    req.timeout_ms = timeout_ms;
    return run_child(req);
}

} // namespace sk_test
