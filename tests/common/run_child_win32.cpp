#include "run_child.h"
#include "run_engine_win32.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace sk_test {

namespace {

std::string win_error(const char *what)
{
    return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

// A pipe read to its end on a thread of its own. Owned by the thread
// once it runs past the time limit, which the handle may outlive.
struct reader {
    HANDLE pipe;
    std::string data;
};

DWORD WINAPI read_to_end(void *arg)
{
    reader *rd = (reader *)arg;
    char buf[4096];
    DWORD n;
    while (ReadFile(rd->pipe, buf, sizeof buf, &n, NULL) && n > 0)
        rd->data.append(buf, n);
    return 0;
}

void close_handle(HANDLE &h)
{
    if (h != NULL && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = NULL;
}

// A pipe whose write end the child inherits and whose read end it does not.
bool child_pipe(HANDLE *read_end, HANDLE *write_end)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    if (!CreatePipe(read_end, write_end, &sa, 0))
        return false;
    SetHandleInformation(*read_end, HANDLE_FLAG_INHERIT, 0);
    return true;
}

std::wstring wide_of(const std::string &s, UINT code_page)
{
    if (s.empty())
        return std::wstring();
    int n = MultiByteToWideChar(code_page, 0, s.data(), (int)s.size(), NULL, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(code_page, 0, s.data(), (int)s.size(), &w[0], n);
    return w;
}

std::string utf8_of(const wchar_t *w, size_t len)
{
    if (len == 0)
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w, (int)len, NULL, 0, NULL, NULL);
    std::string s((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, (int)len, &s[0], n, NULL, NULL);
    return s;
}

// The application name as a Windows parent must give it for a file of
// MAX_PATH or more: wine refuses a longer one at CreateProcess, "\\?\" or
// not, and takes the short form (8.3 names) with "\\?\" before it.
std::wstring startable(const std::wstring &app)
{
    if (app.size() < MAX_PATH)
        return app;
    std::wstring verbatim = L"\\\\?\\" + app;
    DWORD n = GetShortPathNameW(verbatim.c_str(), NULL, 0);
    std::wstring s(n, L'\0');
    if (n == 0 || (n = GetShortPathNameW(verbatim.c_str(), &s[0], n)) >= s.size())
        return app;
    s.resize(n);
    return s;
}

} // namespace

std::vector<std::string> current_environment()
{
    std::vector<std::string> env;
    wchar_t *block = GetEnvironmentStringsW();
    for (const wchar_t *p = block; *p; p += wcslen(p) + 1)
        env.push_back(utf8_of(p, wcslen(p)));
    FreeEnvironmentStringsW(block);
    return env;
}

engine_result run_engine(const engine_request &req)
{
    engine_result r;
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                            OPEN_EXISTING, 0, NULL);
    HANDLE out_r = NULL, out_w = NULL, err_r = NULL, err_w = NULL;
    bool ok = in != INVALID_HANDLE_VALUE && child_pipe(&err_r, &err_w);
    if (ok) {
        switch (req.out) {
        case out_target::capture:
            ok = child_pipe(&out_r, &out_w);
            break;
        case out_target::closed_pipe:
            ok = child_pipe(&out_r, &out_w);
            close_handle(out_r);
            break;
        case out_target::file:
            out_w = CreateFileW(req.out_file.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, NULL);
            ok = out_w != INVALID_HANDLE_VALUE;
            break;
        }
    }
    std::vector<wchar_t> cmd_buf(req.command_line.begin(), req.command_line.end());
    cmd_buf.push_back(L'\0');
    std::vector<wchar_t> env_block(req.env_block.begin(), req.env_block.end());

    const std::wstring application = startable(req.application);
    PROCESS_INFORMATION pi = {};
    // Everything the child starts joins its job, so that at the time limit
    // all of it goes and no one keeps the pipes open.
    HANDLE job = CreateJobObjectW(NULL, NULL);
    if (ok) {
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out_w;
        si.hStdError = err_w;
        // About one wine start in 8,000 fails with ERROR_INTERNAL_ERROR
        // before the child runs (its heap placed where wine's shared page
        // goes): that is wine's trouble, not the program's, so the start
        // is tried again.
        for (int attempt = 0; attempt < 5; attempt++) {
            ok = CreateProcessW(application.empty() ? NULL : application.c_str(),
                                cmd_buf.data(), NULL, NULL, TRUE,
                                CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, env_block.data(),
                                req.cwd.empty() ? NULL : req.cwd.c_str(), &si, &pi);
            if (ok || GetLastError() != ERROR_INTERNAL_ERROR)
                break;
            Sleep(100);
        }
        if (!ok) {
            r.error = win_error("CreateProcess");
        } else {
            if (job && !AssignProcessToJobObject(job, pi.hProcess))
                close_handle(job); // then only the child itself can be killed
            ResumeThread(pi.hThread);
        }
    } else {
        r.error = win_error("setting up the standard handles");
    }
    // Only the child may hold the write ends now, so the reads see its end.
    close_handle(in);
    close_handle(out_w);
    close_handle(err_w);

    if (ok) {
        r.started = true;
        reader *readers[2] = {new reader{err_r, ""}, out_r ? new reader{out_r, ""} : nullptr};
        HANDLE waits[3] = {pi.hProcess};
        DWORD n_waits = 1;
        for (reader *rd : readers)
            if (rd)
                waits[n_waits++] = CreateThread(NULL, 0, read_to_end, rd, 0, NULL);
        DWORD w = WAIT_TIMEOUT;
        DWORD limit = (DWORD)req.timeout_ms;
        if (!req.terminate_when.empty()) {
            for (DWORD ms = 0; ms < limit; ms += 10) {
                if (GetFileAttributesW(req.terminate_when.c_str()) != INVALID_FILE_ATTRIBUTES) {
                    TerminateProcess(pi.hProcess, 0xDEAD);
                    r.terminated = true;
                    limit -= ms;
                    break;
                }
                if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) {
                    limit -= ms;
                    break;
                }
            }
        }
        w = WaitForMultipleObjects(n_waits, waits, TRUE, limit);
        if (w == WAIT_TIMEOUT) {
            if (job)
                TerminateJobObject(job, 1);
            TerminateProcess(pi.hProcess, 1);
            r.timed_out = true;
            r.error = timeout_message(req.name, (int)req.timeout_ms);
            fprintf(stderr, "run_child: %s\n", r.error.c_str());
            // Whatever left the job may still hold a pipe: a short grace.
            w = WaitForMultipleObjects(n_waits, waits, TRUE, 2000);
        }
        bool readers_done = w != WAIT_TIMEOUT && w != WAIT_FAILED;
        if (readers_done) {
            r.err = readers[0]->data;
            if (readers[1])
                r.out = readers[1]->data;
            for (reader *rd : readers)
                delete rd;
        } else {
            // A reader still blocked keeps its pipe and its buffer.
            err_r = out_r = NULL;
        }
        for (DWORD i = 1; i < n_waits; i++)
            CloseHandle(waits[i]);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        r.code = code;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    close_handle(job);
    close_handle(out_r);
    close_handle(err_r);
    return r;
}

child_result run_child(const child_request &req)
{
    std::string cmd = req.command_line.empty() ? windows_command_line(req.argv)
                                                : req.command_line;
    engine_request e;
    e.application = wide_of(req.program, CP_UTF8);
    e.command_line = wide_of(cmd, req.ansi_command_line ? CP_ACP : CP_UTF8);
    e.cwd = wide_of(req.cwd, CP_UTF8);
    for (const std::string &entry : req.env) {
        e.env_block += wide_of(entry, CP_UTF8);
        e.env_block += L'\0';
    }
    if (req.env.empty())
        e.env_block += L'\0';
    e.env_block += L'\0';
    e.out = req.out;
    e.out_file = wide_of(req.out_file, CP_UTF8);
    e.timeout_ms = (unsigned long)req.timeout_ms;
    e.name = req.program.empty() ? cmd.substr(0, cmd.find(' ')) : req.program;
    engine_result got = run_engine(e);

    child_result r;
    r.started = got.started && !got.timed_out;
    r.timed_out = got.timed_out;
    r.error = got.error;
    if (got.started)
        r.status = (int)got.code;
    r.out = got.out;
    r.err = got.err;
    return r;
}

} // namespace sk_test
