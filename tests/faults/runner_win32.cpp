/*
 * Runs a child through CreateProcessA with three inheritable standard handles, waits for it, then
 * collects its exit code and output. Captured output goes to temporary files, so a child that
 * writes a lot never blocks on a reader while the parent waits. The files vanish when their
 * handles are closed, so reading comes before the closing at the end.
 */
#include "runner.h"

#include <windows.h>

#include <ctype.h>
#include <string.h>

namespace {

// Windows compares variable names without regard to case: the entry "Path=x" matches the name
// "PATH". The size test comes first, so that the index of the "=" lies inside the entry.
bool same_name(const std::string &entry, const std::string &name)
{
    if (entry.size() <= name.size() || entry[name.size()] != '=')
        return false;
    for (size_t i = 0; i < name.size(); i++)
        if (toupper((unsigned char)entry[i]) != toupper((unsigned char)name[i]))
            return false;
    return true;
}

// Builds the block CreateProcessA expects: each entry ends in a null and one more null ends the
// block, so A=1 and B=2 become "A=1\0B=2\0\0". An entry of the same name is dropped before the new
// one is added.
std::string environment_block(const std::vector<std::string> &changes)
{
    std::vector<std::string> env;
    char *block = GetEnvironmentStringsA();
    for (const char *e = block; *e; e += strlen(e) + 1)
        env.push_back(e);
    FreeEnvironmentStringsA(block);
    for (const std::string &change : changes) {
        std::string name = change.substr(0, change.find('='));
        for (size_t i = 0; i < env.size();) {
            if (same_name(env[i], name))
                env.erase(env.begin() + (long)i);
            else
                i++;
        }
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    std::string out;
    for (const std::string &e : env)
        out += e + '\0';
    return out + '\0';
}

// The TRUE in the security attributes lets the child inherit the handle; without it the child
// could not use the value passed in STARTUPINFOA.
HANDLE inheritable_file(const char *name, DWORD access, DWORD disposition, DWORD flags)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                       disposition, flags, nullptr);
}

// GetTempFileNameA, given 0, creates the file to reserve its name, so it is opened with
// CREATE_ALWAYS; CREATE_NEW would fail.
HANDLE temp_file()
{
    char dir[MAX_PATH], name[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "skf", 0, name);
    return inheritable_file(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
}

// The inherited handle shares its file pointer with this one, so it must go back to the start
// after the child has written.
std::string read_all(HANDLE h)
{
    std::string s;
    char buf[65536];
    DWORD n;
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        s.append(buf, n);
    return s;
}

} // namespace

run_result run_program(const run_request &req)
{
    run_result r;
    HANDLE in = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING, 0);
    // wine hands a Z: path of a POSIX device straight to the device.
    HANDLE err = req.err_to_full_device
                     ? inheritable_file("Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING, 0)
                     : temp_file();
    HANDLE out = INVALID_HANDLE_VALUE;
    // Set only for the temporary file, since a device or the writing end of a pipe has nothing to
    // read back.
    bool capture = false;
    switch (req.out) {
    case out_to::file:
        out = temp_file();
        capture = true;
        break;
    case out_to::full_device:
        out = inheritable_file("Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING, 0);
        break;
    case out_to::closed_pipe: {
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        HANDLE rd;
        // With the reading end closed before the child starts, its writes to the pipe fail.
        if (CreatePipe(&rd, &out, &sa, 0))
            CloseHandle(rd);
        else
            out = INVALID_HANDLE_VALUE;
        break;
    }
    case out_to::closed:
        break;
    }
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        r.error = "no handle for standard output";
        CloseHandle(in);
        CloseHandle(err);
        return r;
    }

    std::string line = req.command_line.empty() ? win_command_line(req.argv) : req.command_line;
    std::string env = environment_block(req.env);
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi;
    // Handle inheritance must be TRUE here for the standard handles to reach the child. The
    // command line is passed as a writable buffer, which is why it is a local copy.
    if (CreateProcessA(req.program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, &env[0],
                       req.cwd.empty() ? nullptr : req.cwd.c_str(), &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        r.started = true;
        r.status = (int)code;
        if (capture)
            r.out = read_all(out);
        if (!req.err_to_full_device)
            r.err = read_all(err);
    } else {
        r.error = "CreateProcess failed with error " + std::to_string(GetLastError());
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    return r;
}
