/*
 * Runs a child through the wide Windows API with UTF-16 text, and supplies the helpers that
 * prepare its request: environment lists edited by name, a quoted command line, and conversion
 * between UTF-8 and UTF-16. run_wide turns the request into handles and an environment block,
 * starts the child, and reads both pipes on threads of their own while it watches the time limit.
 * It joins those threads before it returns the result.
 */
#include "run_wide.h"

#include <windows.h>

#include <thread>

namespace sk_test {

namespace {

void read_to_end(HANDLE h, std::string *out)
{
    char buf[4096];
    DWORD n;
    while (ReadFile(h, buf, sizeof buf, &n, NULL) && n > 0)
        out->append(buf, n);
}

bool child_pipe(HANDLE *read_end, HANDLE *write_end)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    if (!CreatePipe(read_end, write_end, &sa, 0))
        return false;
    SetHandleInformation(*read_end, HANDLE_FLAG_INHERIT, 0);
    return true;
}

void close_handle(HANDLE &h)
{
    if (h != NULL && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = NULL;
}

// wchar_t is 16 bits on Windows, so the units match; the pointer lasts only as long as s is alive
// and unchanged.
const wchar_t *wide(const std::u16string &s)
{
    return reinterpret_cast<const wchar_t *>(s.c_str());
}

char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? (char16_t)(c - 32) : c;
}

// The equals sign must follow the name at once: PATH matches Path=C:\x but not PATHEXT=.EXE, whose
// fifth unit is E. Only ASCII letters are compared without regard to case.
bool same_name(const std::u16string &entry, const std::u16string &name)
{
    if (entry.size() <= name.size() || entry[name.size()] != u'=')
        return false;
    for (size_t i = 0; i < name.size(); i++)
        if (upper(entry[i]) != upper(name[i]))
            return false;
    return true;
}

} // namespace

std::vector<std::u16string> wide_environment()
{
    std::vector<std::u16string> env;
    wchar_t *block = GetEnvironmentStringsW();
    for (const wchar_t *p = block; *p; p += wcslen(p) + 1)
        env.emplace_back(reinterpret_cast<const char16_t *>(p));
    FreeEnvironmentStringsW(block);
    return env;
}

void wide_env_unset(std::vector<std::u16string> &env, const std::u16string &name)
{
    // Going backwards keeps the indexes still to visit valid after an erase, and duplicates of the
    // name all go.
    for (size_t i = env.size(); i-- > 0;)
        if (same_name(env[i], name))
            env.erase(env.begin() + (long)i);
}

void wide_env_set(std::vector<std::u16string> &env, const std::u16string &name,
                  const std::u16string &value)
{
    wide_env_unset(env, name);
    env.push_back(name + u"=" + value);
}

std::u16string wide_command_line(const std::vector<std::u16string> &args)
{
    std::u16string line;
    for (size_t i = 0; i < args.size(); i++) {
        const std::u16string &a = args[i];
        if (i > 0)
            line += u' ';
        // An empty argument must be quoted, or it would vanish from the line.
        if (!a.empty() && a.find_first_of(u" \t\n\v\"") == std::u16string::npos) {
            line += a;
            continue;
        }
        // A run of backslashes is literal unless a double quote follows it.
        line += u'"';
        size_t run = 0;
        for (char16_t c : a) {
            if (c == u'\\') {
                run++;
                continue;
            }
            // A quote doubles the backslashes before it and adds one to escape itself: one
            // backslash and a quote become three backslashes and a quote. Before any other
            // character the run is written unchanged.
            line.append(c == u'"' ? 2 * run + 1 : run, u'\\');
            line += c;
            run = 0;
        }
        // The closing quote comes next, so a trailing run is doubled: an argument ending in one
        // backslash ends in two, then the quote.
        line.append(2 * run, u'\\');
        line += u'"';
    }
    return line;
}

std::u16string u16(const std::string &utf8)
{
    std::u16string w;
    // The first call only counts the units; the explicit length leaves out the NUL, so no
    // terminator ends up in w.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), NULL, 0);
    w.resize((size_t)n);
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(),
                        reinterpret_cast<wchar_t *>(&w[0]), n);
    return w;
}

std::string show(const std::u16string &w)
{
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < w.size(); i++) {
        unsigned u = w[i];
        unsigned cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
            w[i + 1] <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the low half
            // is then skipped.
            cp = 0x10000 + ((u - 0xD800) << 10) + (w[i + 1] - 0xDC00u);
            i++;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += "\\u";
            for (int s = 12; s >= 0; s -= 4)
                out += digits[(u >> s) & 15];
            continue;
        }
        if (cp < 0x80) {
            out += (char)cp;
        } else if (cp < 0x800) {
            out += (char)(0xC0 | (cp >> 6));
            out += (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += (char)(0xE0 | (cp >> 12));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        } else {
            out += (char)(0xF0 | (cp >> 18));
            out += (char)(0x80 | ((cp >> 12) & 0x3F));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

wide_result run_wide(const wide_request &req)
{
    wide_result r;
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                            OPEN_EXISTING, 0, NULL);
    HANDLE out_r = NULL, out_w = NULL, err_r = NULL, err_w = NULL;
    bool ok = in != INVALID_HANDLE_VALUE && child_pipe(&out_r, &out_w) &&
              child_pipe(&err_r, &err_w);

    // CreateProcessW may write into its command line, so it gets a copy and not the request's
    // const string.
    std::u16string cmd = req.command_line;
    std::u16string block;
    for (const std::u16string &e : req.env) {
        block += e;
        block += u'\0';
    }
    if (req.env.empty())
        block += u'\0';
    block += u'\0';

    PROCESS_INFORMATION pi = {};
    if (ok) {
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out_w;
        si.hStdError = err_w;
        // A loaded wineserver now and then refuses a start with
        // ERROR_INTERNAL_ERROR before any child exists: that is wine's
        // trouble, not the program's, so the start is tried again.
        for (int attempt = 0; attempt < 5; attempt++) {
            ok = CreateProcessW(req.application.empty() ? NULL : wide(req.application),
                                reinterpret_cast<wchar_t *>(&cmd[0]), NULL, NULL, TRUE,
                                CREATE_UNICODE_ENVIRONMENT, &block[0],
                                req.cwd.empty() ? NULL : wide(req.cwd), &si, &pi);
            if (ok || GetLastError() != ERROR_INTERNAL_ERROR)
                break;
            Sleep(100);
        }
        if (!ok)
            r.error = "CreateProcessW failed with error " + std::to_string(GetLastError());
    } else {
        r.error = "setting up the standard handles failed with error " +
                  std::to_string(GetLastError());
    }
    close_handle(in);
    close_handle(out_w);
    close_handle(err_w);

    if (ok) {
        r.started = true;
        std::thread out_reader(read_to_end, out_r, &r.out);
        std::thread err_reader(read_to_end, err_r, &r.err);
        // Starting as a timeout makes a limit of 0 with terminate_when set count as timed out,
        // since the loop then has no rounds.
        DWORD waited = WAIT_TIMEOUT;
        if (!req.terminate_when.empty()) {
            // Each round looks for the file and then waits up to 10 ms for the child, so a limit
            // of 500 allows 50 rounds.
            for (unsigned long ms = 0; ms < req.timeout_ms; ms += 10) {
                if (GetFileAttributesW(wide(req.terminate_when)) != INVALID_FILE_ATTRIBUTES) {
                    TerminateProcess(pi.hProcess, 0xDEAD);
                    r.terminated = true;
                    break;
                }
                waited = WaitForSingleObject(pi.hProcess, 10);
                if (waited == WAIT_OBJECT_0)
                    break;
            }
            // TerminateProcess only starts the ending, so the exit code is not final until this
            // wait returns.
            if (r.terminated)
                waited = WaitForSingleObject(pi.hProcess, INFINITE);
        } else {
            waited = WaitForSingleObject(pi.hProcess, req.timeout_ms);
        }
        if (waited != WAIT_OBJECT_0) {
            r.timed_out = true;
            TerminateProcess(pi.hProcess, 0xDEAD);
            WaitForSingleObject(pi.hProcess, INFINITE);
        }
        // The threads write into r.out and r.err, so they must finish before r is returned and the
        // read ends are closed.
        out_reader.join();
        err_reader.join();
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        r.code = code;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    close_handle(out_r);
    close_handle(err_r);
    return r;
}

} // namespace sk_test
