/*
 * Starts a child process through the narrow Windows API and gathers its status and what it wrote.
 * run_child prepares the standard handles, builds the command line and environment block, starts
 * the child, closes its own copies of the child's ends, reads the pipes to their end and then
 * waits for the process. When the set-up or the start fails, it skips the reading and waiting and
 * returns the reason in error.
 */
#include "run_child.h"

#include <windows.h>

#include <cstring>
#include <thread>

namespace sk_test {

namespace {

std::string win_error(const char *what)
{
    return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

// ReadFile fails once the last write end is closed and the pipe is empty, which ends the loop.
void read_to_end(HANDLE h, std::string *out)
{
    char buf[4096];
    DWORD n;
    while (ReadFile(h, buf, sizeof buf, &n, NULL) && n > 0)
        out->append(buf, n);
}

void close_handle(HANDLE &h)
{
    if (h != NULL && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    // NULL makes a second close do nothing, so run_child can close its read ends at the end
    // whatever happened before.
    h = NULL;
}

// A pipe whose write end the child inherits and whose read end it does not.
bool child_pipe(HANDLE *read_end, HANDLE *write_end)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    if (!CreatePipe(read_end, write_end, &sa, 0))
        return false;
    // Both ends were made inheritable by sa, so the parent's end has to be taken back here.
    SetHandleInformation(*read_end, HANDLE_FLAG_INHERIT, 0);
    return true;
}

} // namespace

std::vector<std::string> current_environment()
{
    std::vector<std::string> env;
    char *block = GetEnvironmentStringsA();
    for (const char *p = block; *p; p += strlen(p) + 1)
        env.emplace_back(p);
    FreeEnvironmentStringsA(block);
    return env;
}

child_result run_child(const child_request &req)
{
    child_result r;
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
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
            // With the read end gone, the child's writes to standard output fail; out_r is now
            // NULL, so nothing is read from it below.
            close_handle(out_r);
            break;
        case out_target::file:
            out_w = CreateFileA(req.out_file.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, NULL);
            ok = out_w != INVALID_HANDLE_VALUE;
            break;
        }
    }

    std::string cmd = req.command_line.empty() ? windows_command_line(req.argv)
                                                : req.command_line;
    std::vector<char> cmd_buf(cmd.begin(), cmd.end());
    cmd_buf.push_back('\0');
    std::vector<char> env_block;
    // Each entry keeps its NUL and one more ends the block: A=1 and B=2 become A=1\0B=2\0\0. An
    // empty list still needs two NULs.
    for (const std::string &e : req.env)
        env_block.insert(env_block.end(), e.c_str(), e.c_str() + e.size() + 1);
    if (req.env.empty())
        env_block.push_back('\0');
    env_block.push_back('\0');

    PROCESS_INFORMATION pi = {};
    if (ok) {
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out_w;
        si.hStdError = err_w;
        ok = CreateProcessA(req.program.empty() ? NULL : req.program.c_str(), cmd_buf.data(),
                            NULL, NULL, TRUE, 0, env_block.data(),
                            req.cwd.empty() ? NULL : req.cwd.c_str(), &si, &pi);
        if (!ok)
            r.error = win_error("CreateProcess");
    } else {
        r.error = win_error("setting up the standard handles");
    }
    // Only the child may hold the write ends now, so the reads see its end.
    close_handle(in);
    close_handle(out_w);
    close_handle(err_w);

    if (ok) {
        // Both pipes are drained at once: a child that fills one while the parent reads only the
        // other would block, and neither would reach its end.
        std::thread err_reader(read_to_end, err_r, &r.err);
        if (out_r)
            read_to_end(out_r, &r.out);
        err_reader.join();
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        r.status = (int)code;
        r.started = true;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    close_handle(out_r);
    close_handle(err_r);
    return r;
}

} // namespace sk_test
