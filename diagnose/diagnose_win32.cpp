// The diagnosis's reads of the system on Windows: wide calls of KERNEL32.
#include "diagnose_files.h"

#include "platform/wide_path_win32.h"
#include "platform/wtf8.h"

#include <windows.h>

#include <stdlib.h>
#include <wchar.h>

const unsigned char *sk_diag_map_file(const char *path, size_t *size)
{
    wchar_t *wpath = sk_wide_path(path);
    if (!wpath)
        return NULL;
    HANDLE h = CreateFileW(wpath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    free(wpath);
    if (h == INVALID_HANDLE_VALUE)
        return NULL;
    LARGE_INTEGER n;
    const unsigned char *view = NULL;
    // A mapping reads only the pages the reader touches, whatever the size.
    if (GetFileSizeEx(h, &n) && n.QuadPart > 0 && (unsigned long long)n.QuadPart <= (size_t)-1) {
        HANDLE m = CreateFileMappingW(h, NULL, PAGE_READONLY, 0, 0, NULL);
        if (m) {
            view = (const unsigned char *)MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
            CloseHandle(m);
        }
        *size = (size_t)n.QuadPart;
    }
    CloseHandle(h);
    return view;
}

int sk_diag_is_file(const char *path)
{
    wchar_t *wpath = sk_wide_path(path);
    if (!wpath)
        return 0;
    DWORD a = GetFileAttributesW(wpath);
    free(wpath);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

int sk_diag_loader_refuses(const char *path)
{
    wchar_t *wpath = sk_wide_path(path);
    if (!wpath)
        return 0;
    // Mapped by this process's loader, under the same rules and overrides
    // as the program's, and nothing of it run; the launcher ends soon after
    // and keeps it till then.
    HMODULE m = LoadLibraryExW(wpath, NULL, DONT_RESOLVE_DLL_REFERENCES);
    free(wpath);
    return !m;
}

// A directory that the system names through call, as a new string.
static char *system_dir(UINT (WINAPI *call)(LPWSTR, UINT), const wchar_t *below)
{
    wchar_t buf[MAX_PATH + 16];
    UINT n = call(buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return NULL;
    if (below)
        wcscat(buf, below);
    return sk_wtf8_dup(buf);
}

int sk_diag_system_dirs(char *dirs[3])
{
    int n = 0;
    if ((dirs[n] = system_dir(GetSystemDirectoryW, NULL)))
        n++;
    if ((dirs[n] = system_dir(GetWindowsDirectoryW, L"\\System")))
        n++;
    if ((dirs[n] = system_dir(GetWindowsDirectoryW, NULL)))
        n++;
    return n;
}
