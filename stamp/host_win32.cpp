// The Windows host: UTF-16 at the system calls, WTF-8 everywhere else.
#include "host.h"

#include "platform/wtf8.h"

#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

namespace sk_host {

namespace {

// The launcher's own conversion (platform/wtf8.h), so that a name holding
// an unpaired surrogate comes back as the system gave it.
std::wstring wide(const std::string &s)
{
    // The first call only counts, so that the string has its exact size before the second fills
    // it. The converter adds no NUL; the string keeps its own after the last unit.
    std::wstring w(sk_wide_from_wtf8(s.data(), s.size(), nullptr), L'\0');
    sk_wide_from_wtf8(s.data(), s.size(), &w[0]);
    return w;
}

std::string narrow(const wchar_t *w, size_t len)
{
    std::string s(sk_wtf8_from_wide(w, len, nullptr), '\0');
    sk_wtf8_from_wide(w, len, &s[0]);
    return s;
}

std::string last_error()
{
    char buf[256];
    // Read before anything else here, since a later system call may replace it.
    DWORD e = GetLastError();
    // Without FORMAT_MESSAGE_IGNORE_INSERTS, a message with a placeholder such as %1 would call
    // for arguments, and none are passed.
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, e, 0,
                        buf, sizeof buf, nullptr))
        return "error " + std::to_string((unsigned long)e);
    std::string s = buf;
    // System messages end in a full stop and a line break: "Access is denied." and its CR LF
    // become "Access is denied", which fits inside a longer message.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.'))
        s.pop_back();
    return s;
}

} // namespace

// A UTF-16 argument in UTF-8.
std::string utf8_of(const wchar_t *w)
{
    return narrow(w, wcslen(w));
}

bool read_file(const std::string &path, size_t max, std::string &data, std::string &why)
{
    // Others may read the file meanwhile but not write it: the open fails if someone already has
    // it open for writing.
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = last_error();
        return false;
    }
    // A device or a pipe might never end.
    LARGE_INTEGER size;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
        why = "not a regular file";
        CloseHandle(h);
        return false;
    }
    const std::string too_large = "larger than " + std::to_string(max) + " bytes";
    // Refuses a large file before any of it is read, and bounds the reserve below by max.
    if ((unsigned long long)size.QuadPart > max) {
        why = too_large;
        CloseHandle(h);
        return false;
    }
    data.clear();
    data.reserve((size_t)size.QuadPart);
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            why = last_error();
            CloseHandle(h);
            return false;
        }
        // ReadFile reports the end of a file as success with no bytes.
        if (n == 0)
            break;
        // It may grow while it is read.
        if ((size_t)n > max - data.size()) {
            why = too_large;
            CloseHandle(h);
            return false;
        }
        // data.size() stays at most max, which keeps the subtraction above from wrapping.
        data.append(buf, n);
    }
    CloseHandle(h);
    return true;
}

bool replace_file(const std::string &path, const std::string &data, std::string &why)
{
    std::wstring tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails when the name exists, and only that failure leads to the next number; any
    // other ends the attempt at once.
    for (int i = 0; i < 100 && h == INVALID_HANDLE_VALUE; i++) {
        tmp = wide(path + ".sk-tmp" + std::to_string((unsigned long)GetCurrentProcessId()) + "-" +
                   std::to_string(i));
        h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            why = last_error();
            return false;
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        // The last error is still the one from the final CreateFileW, that the file exists.
        why = last_error();
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        DWORD n = 0;
        // WriteFile takes a 32-bit count, which a size_t may exceed, so each call gets at most 1
        // MiB: 2.5 MiB goes out in at least three calls.
        DWORD want = (DWORD)std::min<size_t>(data.size() - done, 1u << 20);
        if (!WriteFile(h, data.data() + done, want, &n, nullptr)) {
            why = last_error();
            CloseHandle(h);
            DeleteFileW(tmp.c_str());
            return false;
        }
        done += n;
    }
    // The handle was opened without sharing, so it must be closed before the file can be moved.
    // Without MOVEFILE_REPLACE_EXISTING the move would fail whenever path already exists.
    if (!CloseHandle(h) ||
        !MoveFileExW(tmp.c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // Read before DeleteFileW, which may set an error of its own.
        why = last_error();
        DeleteFileW(tmp.c_str());
        return false;
    }
    return true;
}

void remove_file(const std::string &path)
{
    DeleteFileW(wide(path).c_str());
}

std::string self_path()
{
    std::wstring buf(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, &buf[0], (DWORD)buf.size());
    // A path that does not fit is cut and n equals the buffer size, so that value means failure
    // too.
    if (n == 0 || n >= buf.size())
        return "";
    return narrow(buf.data(), n);
}

std::string cwd()
{
    std::wstring buf(32768, L'\0');
    DWORD n = GetCurrentDirectoryW((DWORD)buf.size(), &buf[0]);
    // Here a buffer that is too small makes n the size needed, terminator included, which the same
    // test catches.
    if (n == 0 || n >= buf.size())
        return "";
    return narrow(buf.data(), n);
}

bool is_file(const std::string &path)
{
    DWORD a = GetFileAttributesW(wide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_dir(const std::string &path)
{
    DWORD a = GetFileAttributesW(wide(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass for a directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string find_in_dir(const std::string &dir, const std::string &name)
{
    // Windows finds a name in any case itself.
    std::string path = dir + "\\" + name;
    return is_file(path) ? path : std::string();
}

} // namespace sk_host

// Linked with -municode: the arguments come as the UTF-16 that was typed.
extern "C" int wmain(int argc, wchar_t **wargv)
{
    // argv points into the buffers of these strings, so they must stay alive and unchanged for as
    // long as sk_launcher_main uses its arguments.
    std::string *args = new std::string[(size_t)argc];
    char **argv = new char *[(size_t)argc + 1];
    for (int i = 0; i < argc; i++) {
        args[i] = sk_host::utf8_of(wargv[i]);
        argv[i] = &args[i][0];
    }
    // The additional element holds the null pointer that ends argv, as in any C main.
    argv[argc] = nullptr;
    return sk_launcher_main(argc, argv);
}
