// The Windows side: the wide msvcrt and KERNEL32 calls, nothing else. Text
// crosses this boundary in UTF-16 and is WTF-8 inside (wtf8.h), so nothing
// that Windows can carry is lost on the way.
#include "gui_win32.h"
#include "platform.h"
#include "spawn_args.h"
#include "wide_path_win32.h"
#include "wtf8.h"

#include <windows.h>

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <wchar.h>

// The start-up code must hand the entry point the arguments as typed: no
// wildcard expansion ("*" stays "*").
extern "C" {
int _dowildcard = 0;
}

const char sk_list_sep = ';';
const int sk_dos_paths = 1;

void sk_os_binary_stdout(void)
{
    _setmode(1, _O_BINARY);
}

void sk_os_vdiag(const char *fmt, va_list ap)
{
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if ((h == INVALID_HANDLE_VALUE || h == NULL) && sk_gui_keep_text(fmt, ap))
        return;
    DWORD mode;
    if (h == INVALID_HANDLE_VALUE || h == NULL || !GetConsoleMode(h, &mode)) {
        // A file or a pipe gets the bytes, as every tool that reads it expects.
        // msvcrt buffers stderr there: flushed at once, a launcher that is
        // ended while its program runs leaves its trace behind.
        vfprintf(stderr, fmt, ap);
        fflush(stderr);
        return;
    }
    // A console shows UTF-16; the narrow stream would pass the text through
    // the ANSI code page and lose what it cannot hold.
    va_list count_ap;
    va_copy(count_ap, ap);
    int n = _vscprintf(fmt, count_ap);
    va_end(count_ap);
    if (n < 0)
        return;
    char *text = (char *)malloc((size_t)n + 1);
    if (!text) {
        // Without memory for the wide text, the bytes still say why.
        vfprintf(stderr, fmt, ap);
        return;
    }
    _vsnprintf(text, (size_t)n + 1, fmt, ap);
    text[n] = '\0';
    wchar_t *wide = sk_wide_dup(text);
    if (wide) {
        fflush(stderr);
        DWORD written;
        WriteConsoleW(h, wide, (DWORD)wcslen(wide), &written, NULL);
        free(wide);
    } else {
        fputs(text, stderr);
    }
    free(text);
}

// The longest command line that CreateProcess takes, its NUL included.
enum { cmdline_limit = 32767 };

// Console control events reach every process of the console. The program
// decides what Ctrl+C and Ctrl+Break mean; the launcher stays to pass on its
// status. A handler routine, unlike ignoring the events outright, is not
// inherited. Closing the console, logoff and shutdown end the launcher as
// they end any program, and the job then ends the program with it.
static BOOL WINAPI leave_to_program(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

static int errno_of(DWORD err)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MARKED_INVALID:
    case ERROR_BAD_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return E2BIG;
    case ERROR_INTERNAL_ERROR:
        return EAGAIN;
    default:
        return EINVAL;
    }
}

// A job that kills what it holds when its last handle closes, that is when
// the launcher ends in any way; what the program starts breaks away, so a
// server that the program leaves behind lives on as before. Null when the
// system refuses one: the program then runs unbound, as it would directly.
static HANDLE make_job(void)
{
    HANDLE job = CreateJobObjectW(NULL, NULL);
    if (!job)
        return NULL;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info;
    memset(&info, 0, sizeof info);
    info.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
        CloseHandle(job);
        return NULL;
    }
    return job;
}

wchar_t *sk_wide_path(const char *path)
{
    wchar_t *w = sk_wide_dup(path);
    DWORD n;
    if (!w || wcslen(w) < MAX_PATH || !(n = GetFullPathNameW(w, 0, NULL, NULL)))
        return w;
    wchar_t *buf = (wchar_t *)malloc((n + 4) * sizeof *buf);
    if (!buf) {
        free(w);
        return NULL;
    }
    wchar_t *full = buf + 4;
    // Where the system cannot make it absolute, it answers the call itself.
    if (GetFullPathNameW(w, n, full, NULL) - 1 >= n - 1) {
        free(buf);
        return w;
    }
    free(w);
    if (full[1] == L':') {
        buf[0] = buf[1] = buf[3] = L'\\';
        buf[2] = L'?';
        return buf;
    }
    // A device path ("\\?\" already, "\\.\") or a share: as the system
    // wrote it.
    for (wchar_t *to = buf; (*to++ = *full++);)
        ;
    return buf;
}

// A start refused for the moment is tried again up to start_retries times,
// the n-th time after n times retry_wait_ms.
enum { start_retries = 5, retry_wait_ms = 10 };

sk_run_result sk_os_run(const char *path, char *const *argv, int *status, sk_run_notes *notes)
{
    notes->retries = 0;
    notes->unbound = 0;
    // One line, which the program's runtime splits into the same vector.
    char *line = sk_command_line(argv);
    wchar_t *wline = line ? sk_wide_dup(line) : NULL;
    free(line);
    wchar_t *wpath = sk_wide_path(path);
    if (!wline || !wpath) {
        free(wline);
        free(wpath);
        errno = ENOMEM;
        return sk_run_no_memory;
    }
    // Windows refuses a longer line; refuse it here too, where the reason
    // can still be told.
    if (wcslen(wline) + 1 > cmdline_limit) {
        free(wline);
        free(wpath);
        errno = E2BIG;
        return sk_run_not_started;
    }

    HANDLE job = make_job();
    SetConsoleCtrlHandler(leave_to_program, TRUE);
    STARTUPINFOW si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    // The runtime's table of inherited descriptors, as the caller handed it
    // to us, goes on to the program, as the runtime's own spawn passes it.
    STARTUPINFOW own;
    GetStartupInfoW(&own);
    si.cbReserved2 = own.cbReserved2;
    si.lpReserved2 = own.lpReserved2;
    sk_gui_pass_std_handles(&si);
    PROCESS_INFORMATION pi;
    // Suspended until it is in the job, so nothing it starts escapes early.
    // Wine fails a start with ERROR_INTERNAL_ERROR when the new process dies
    // before it runs: about once in 8000 starts, the heap that Linux places
    // at random covers the address of wine's shared user page. Another try
    // gets another layout; any other error is final, but for one more try
    // of a long name in its short form.
    BOOL started;
    DWORD start_error;
    wchar_t *app = wpath;
    wchar_t shorter[MAX_PATH];
    int too_long = 0;
    for (;;) {
        started = CreateProcessW(app, wline, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL,
                                 &si, &pi);
        start_error = started ? 0 : GetLastError();
        if (start_error == ERROR_INTERNAL_ERROR && notes->retries < start_retries) {
            ++notes->retries;
            Sleep((DWORD)(retry_wait_ms * notes->retries));
            continue;
        }
        if (started || app != wpath || wcslen(wpath) < MAX_PATH)
            break;
        // Wine takes no application name of MAX_PATH or more, "\\?\" or
        // not, and takes its short form (8.3 names), which fits in most
        // trees.
        DWORD n = GetShortPathNameW(wpath, shorter, MAX_PATH);
        too_long = n != 0;
        if (n - 1 >= MAX_PATH - 1)
            break;
        app = shorter;
    }
    free(wline);
    free(wpath);
    if (!started) {
        errno = errno_of(start_error);
        // The file is there, and the system refused its name all the same
        // (wine says that it is not there, or that the name is invalid).
        if (too_long && (errno == ENOENT || errno == EINVAL))
            errno = ENAMETOOLONG;
        SetConsoleCtrlHandler(leave_to_program, FALSE);
        if (job)
            CloseHandle(job);
        return sk_run_not_started;
    }
    // A system that keeps the launcher in a job of its own that allows no
    // nesting refuses the assignment: the program runs all the same, as it
    // would have run directly.
    if (!job || !AssignProcessToJobObject(job, pi.hProcess))
        notes->unbound = 1;
    if (ResumeThread(pi.hThread) == (DWORD)-1) {
        errno = errno_of(GetLastError());
        TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        SetConsoleCtrlHandler(leave_to_program, FALSE);
        return sk_run_not_started;
    }
    CloseHandle(pi.hThread);
    // Never a status that was not the program's: a failed wait or read
    // is told as such, and the job's end takes the program with us.
    DWORD code;
    if (sk_wait_program(pi.hProcess) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(pi.hProcess, &code)) {
        errno = errno_of(GetLastError());
        CloseHandle(pi.hProcess);
        return sk_run_lost;
    }
    CloseHandle(pi.hProcess);
    // The job handle stays open: closing it would be harmless now, but the
    // process's end closes it anyway.
    *status = (int)code;
    return sk_run_ended;
}

char *sk_os_getenv(const char *name)
{
    wchar_t *wname = sk_wide_dup(name);
    if (!wname) {
        errno = ENOMEM;
        return NULL;
    }
    const wchar_t *value = _wgetenv(wname);
    free(wname);
    errno = 0;
    if (!value)
        return NULL;
    char *copy = sk_wtf8_dup(value);
    if (!copy)
        errno = ENOMEM;
    return copy;
}

int sk_os_putenv(char *entry)
{
    wchar_t *wentry = sk_wide_dup(entry);
    if (!wentry) {
        errno = ENOMEM;
        return -1;
    }
    // The runtime copies the entry; the wide one is ours to free.
    errno = 0;
    int rc = _wputenv(wentry);
    free(wentry);
    return rc;
}

int sk_os_unsetenv(char *entry)
{
    // "NAME=" removes the variable, from the block a child inherits too.
    return sk_os_putenv(entry);
}

char **sk_os_split_command(const char *line, int *unclosed)
{
    return sk_split_windows_line(line, unclosed);
}

char *sk_os_getcwd(void)
{
    // Asked for its length first: a directory may be longer than MAX_PATH.
    DWORD size = GetCurrentDirectoryW(0, NULL);
    for (;;) {
        if (size == 0) {
            errno = errno_of(GetLastError());
            return NULL;
        }
        wchar_t *buf = (wchar_t *)malloc(size * sizeof *buf);
        if (!buf) {
            errno = ENOMEM;
            return NULL;
        }
        DWORD n = GetCurrentDirectoryW(size, buf);
        if (n != 0 && n < size) {
            char *copy = sk_wtf8_dup(buf);
            free(buf);
            if (!copy)
                errno = ENOMEM;
            return copy;
        }
        free(buf);
        // Changed in between: grown again, to the length now asked for.
        size = n;
    }
}

int sk_os_owner_may_execute(const char *path)
{
    wchar_t *wpath = sk_wide_dup(path);
    if (!wpath)
        return 0;
    struct _stat64 st;
    int rc = _wstat64(wpath, &st);
    free(wpath);
    if (rc < 0)
        return 0;
    if ((st.st_mode & _S_IFMT) == _S_IFDIR)
        return 0;
    return (st.st_mode & 0x40) != 0;
}

char *sk_os_own_image(void)
{
    // Grown until the name fits: paths may be longer than MAX_PATH.
    DWORD size = 512;
    for (;;) {
        wchar_t *buf = (wchar_t *)malloc(size * sizeof *buf);
        if (!buf) {
            errno = ENOMEM;
            return NULL;
        }
        DWORD n = GetModuleFileNameW(NULL, buf, size);
        if (n == 0) {
            free(buf);
            errno = 0;
            return NULL;
        }
        if (n < size) {
            char *name = sk_wtf8_dup(buf);
            free(buf);
            if (!name)
                errno = ENOMEM;
            return name;
        }
        free(buf);
        if (size > 32768) {
            errno = 0;
            return NULL;
        }
        size *= 2;
    }
}

// The volume and the file index: the file's identity, whatever the spelling.
static int file_identity(const char *path, BY_HANDLE_FILE_INFORMATION *info)
{
    wchar_t *wpath = sk_wide_path(path);
    if (!wpath)
        return 0;
    HANDLE h = CreateFileW(wpath, FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    free(wpath);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int ok = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return ok;
}

int sk_os_same_file(const char *a, const char *b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!file_identity(a, &ia) || !file_identity(b, &ib))
        return 0;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

char *sk_os_read_link(const char *)
{
    errno = 0;
    return NULL;
}
