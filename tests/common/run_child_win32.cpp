#include "run_child.h"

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

child_result run_child(const child_request &req)
{
    child_result r;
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
            out_w = CreateFileW(wide_of(req.out_file, CP_UTF8).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, NULL);
            ok = out_w != INVALID_HANDLE_VALUE;
            break;
        }
    }

    std::string cmd = req.command_line.empty() ? windows_command_line(req.argv)
                                                : req.command_line;
    std::wstring wcmd = wide_of(cmd, req.ansi_command_line ? CP_ACP : CP_UTF8);
    std::vector<wchar_t> cmd_buf(wcmd.begin(), wcmd.end());
    cmd_buf.push_back(L'\0');
    std::vector<wchar_t> env_block;
    for (const std::string &e : req.env) {
        std::wstring w = wide_of(e, CP_UTF8);
        env_block.insert(env_block.end(), w.c_str(), w.c_str() + w.size() + 1);
    }
    if (req.env.empty())
        env_block.push_back(L'\0');
    env_block.push_back(L'\0');
    const std::wstring wprogram = wide_of(req.program, CP_UTF8);
    const std::wstring wcwd = wide_of(req.cwd, CP_UTF8);

    PROCESS_INFORMATION pi = {};
    // Everything the child starts joins its job, so that at the time limit
    // all of it goes and no one keeps the pipes open.
    HANDLE job = CreateJobObjectA(NULL, NULL);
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
            ok = CreateProcessW(wprogram.empty() ? NULL : wprogram.c_str(), cmd_buf.data(), NULL,
                                NULL, TRUE, CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
                                env_block.data(), wcwd.empty() ? NULL : wcwd.c_str(), &si, &pi);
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
        reader *readers[2] = {new reader{err_r, ""}, out_r ? new reader{out_r, ""} : nullptr};
        HANDLE waits[3] = {pi.hProcess};
        DWORD n_waits = 1;
        for (reader *rd : readers)
            if (rd)
                waits[n_waits++] = CreateThread(NULL, 0, read_to_end, rd, 0, NULL);
        DWORD w = WaitForMultipleObjects(n_waits, waits, TRUE, (DWORD)req.timeout_ms);
        if (w == WAIT_TIMEOUT) {
            if (job)
                TerminateJobObject(job, 1);
            TerminateProcess(pi.hProcess, 1);
            r.timed_out = true;
            std::string name = req.program.empty() ? cmd.substr(0, cmd.find(' ')) : req.program;
            r.error = timeout_message(name, req.timeout_ms);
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
        r.status = (int)code;
        r.started = !r.timed_out;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    close_handle(job);
    close_handle(out_r);
    close_handle(err_r);
    return r;
}

} // namespace sk_test
