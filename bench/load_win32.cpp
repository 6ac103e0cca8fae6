// sk_bench_load.exe [-n STARTS] [-j THREADS] [-e STATUS] [-t SECONDS] [-a ARG]... [-v]
//                   [-c TEXT] [--] LAUNCHER...
//
// The load run's driver under wine: THREADS threads (default 32) start the
// launchers in turn, STARTS starts in all (default 1000), each with the
// arguments "one two three" and the -a ARGs after them, standard input and
// output on NUL and standard error in a file of the thread's own, read after
// the end. A start ends as expected with status STATUS (default 0) and
// nothing on standard error (-v: anything there, for a trace such as
// -a --sk-debug; -c counts the starts whose standard error holds TEXT in
// its last KiB, where a trace ends). Anything else is a failure of the launcher:
// status 127 with standard error empty or not, another status, or no end
// within SECONDS (default 60; then it is killed). The driver's own starts
// that wine refuses with ERROR_INTERNAL_ERROR are tried again, up to 5
// times, and counted apart: they are not the launcher's. One line of counts
// goes to standard output, the first few failures to standard error with
// the end of what the launcher wrote there.
#include "platform/spawn_args.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *self = "sk_bench_load";

[[noreturn]] static void die(const char *what, const char *detail)
{
    fprintf(stderr, "%s: %s%s%s\n", self, what, detail ? ": " : "", detail ? detail : "");
    exit(2);
}

enum { max_launchers = 16, max_threads = 64, line_cap = 8192, shown_failures = 5 };

static const char *launchers[max_launchers];
static char lines[max_launchers][line_cap];
static int n_launchers;
static LONG total_starts;
static LONG next_start = -1;
static DWORD expected;
static DWORD limit_ms;
static int stderr_may_hold_text;
static const char *count_text;
static char stderr_dir[MAX_PATH];

// The counts of the whole run, under one lock.
static CRITICAL_SECTION lock;
static long ok, quiet_127, said_127, other, hung, not_started, refusals, counted;
static long failures_shown;

// The command line of argv, quoted as the launcher quotes its program's,
// into line (line_cap bytes).
static void command_line(char *line, char *const *argv)
{
    char *whole = sk_command_line(argv);
    if (!whole)
        die("out of memory", NULL);
    if (strlen(whole) >= line_cap)
        die("command line too long", argv[0]);
    strcpy(line, whole);
    free(whole);
}

// pid is in hex, as wine's traces (WINEDEBUG=+pid) name processes.
static void show_failure(const char *launcher, DWORD pid, const char *what, DWORD code,
                         const char *err)
{
    EnterCriticalSection(&lock);
    if (failures_shown++ < shown_failures)
        fprintf(stderr, "%s: %s (process %04lx): %s %lu, standard error: \"%s\"\n", self,
                launcher, (unsigned long)pid, what, (unsigned long)code, err);
    LeaveCriticalSection(&lock);
}

static DWORD WINAPI worker(void *arg)
{
    int id = (int)(INT_PTR)arg;
    char name[MAX_PATH + 32];
    snprintf(name, sizeof name, "%s\\stderr.%d", stderr_dir, id);
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    // Every child inherits every thread's handles; files, unlike pipes,
    // do not care who else holds them.
    HANDLE err = CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, NULL);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, NULL);
    if (err == INVALID_HANDLE_VALUE || nul == INVALID_HANDLE_VALUE)
        die("cannot open the standard handles", name);
    static char cmd[max_threads][line_cap];
    for (;;) {
        LONG k = InterlockedIncrement(&next_start);
        if (k >= total_starts)
            break;
        int which = (int)(k % n_launchers);
        SetFilePointer(err, 0, NULL, FILE_BEGIN);
        SetEndOfFile(err);
        STARTUPINFOA si;
        memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = nul;
        si.hStdOutput = nul;
        si.hStdError = err;
        PROCESS_INFORMATION pi;
        BOOL started = FALSE;
        DWORD why = 0;
        for (int attempt = 0; attempt < 5; attempt++) {
            memcpy(cmd[id], lines[which], strlen(lines[which]) + 1); // it may be written to
            started = CreateProcessA(launchers[which], cmd[id], NULL, NULL, TRUE, 0, NULL, NULL,
                                     &si, &pi);
            if (started)
                break;
            why = GetLastError();
            if (why != ERROR_INTERNAL_ERROR)
                break;
            InterlockedIncrement(&refusals);
            Sleep(50);
        }
        if (!started) {
            EnterCriticalSection(&lock);
            not_started++;
            LeaveCriticalSection(&lock);
            show_failure(launchers[which], 0, "the driver could not start it: error", why, "");
            continue;
        }
        CloseHandle(pi.hThread);
        DWORD waited = WaitForSingleObject(pi.hProcess, limit_ms);
        DWORD status = 0;
        if (waited != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 1);
        GetExitCodeProcess(pi.hProcess, &status);
        CloseHandle(pi.hProcess);
        // The end of it: a trace's last lines tell why a start failed.
        char text[1024];
        DWORD got = 0;
        LARGE_INTEGER size;
        if (!GetFileSizeEx(err, &size))
            size.QuadPart = 0;
        LONGLONG from = size.QuadPart - (LONGLONG)(sizeof text - 1);
        SetFilePointer(err, from > 0 ? (LONG)from : 0, NULL, FILE_BEGIN);
        if (size.QuadPart == 0 || !ReadFile(err, text, sizeof text - 1, &got, NULL))
            got = 0;
        text[got] = '\0';
        int quiet = size.QuadPart == 0;
        int holds_text = count_text && strstr(text, count_text);
        for (DWORD i = 0; i < got; i++)
            if (text[i] == '\n' || text[i] == '\r')
                text[i] = ' ';
        EnterCriticalSection(&lock);
        counted += holds_text;
        if (waited != WAIT_OBJECT_0)
            hung++;
        else if (status == expected && (quiet || stderr_may_hold_text))
            ok++;
        else if (status == 127 && quiet)
            quiet_127++;
        else if (status == 127)
            said_127++;
        else
            other++;
        LeaveCriticalSection(&lock);
        if (waited != WAIT_OBJECT_0)
            show_failure(launchers[which], pi.dwProcessId, "no end in time; killed, status", status,
                         text);
        else if (status != expected || !(quiet || stderr_may_hold_text))
            show_failure(launchers[which], pi.dwProcessId, "status", status, text);
    }
    CloseHandle(err);
    CloseHandle(nul);
    DeleteFileA(name);
    return 0;
}

int main(int argc, char **argv)
{
    long starts = 1000;
    int threads = 32;
    unsigned long limit_s = 60;
    char *extra[32];
    int n_extra = 0;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (strcmp(argv[i], "--") == 0) {
            i++;
            break;
        }
        if (strcmp(argv[i], "-v") == 0) {
            stderr_may_hold_text = 1;
            continue;
        }
        if (i + 1 >= argc)
            die("missing value of", argv[i]);
        if (strcmp(argv[i], "-c") == 0)
            count_text = argv[++i];
        else if (strcmp(argv[i], "-n") == 0)
            starts = atol(argv[++i]);
        else if (strcmp(argv[i], "-j") == 0)
            threads = atoi(argv[++i]);
        else if (strcmp(argv[i], "-e") == 0)
            expected = (DWORD)strtoul(argv[++i], NULL, 0);
        else if (strcmp(argv[i], "-t") == 0)
            limit_s = strtoul(argv[++i], NULL, 10);
        else if (strcmp(argv[i], "-a") == 0 && n_extra < 32)
            extra[n_extra++] = argv[++i];
        else
            die("unknown option", argv[i]);
    }
    if (i >= argc || starts < 1 || threads < 1 || threads > max_threads || limit_s < 1)
        die("usage", "sk_bench_load [-n STARTS] [-j THREADS] [-e STATUS] [-t SECONDS] "
                     "[-a ARG]... [-v] [-c TEXT] [--] LAUNCHER...");
    for (; i < argc; i++) {
        if (n_launchers == max_launchers)
            die("too many launchers", argv[i]);
        launchers[n_launchers] = argv[i];
        char *args[4 + 32 + 1] = {argv[i], (char *)"one", (char *)"two", (char *)"three"};
        for (int k = 0; k < n_extra; k++)
            args[4 + k] = extra[k];
        args[4 + n_extra] = NULL;
        command_line(lines[n_launchers++], args);
    }
    total_starts = (LONG)starts;
    limit_ms = (DWORD)(limit_s * 1000);
    DWORD n = GetTempPathA(sizeof stderr_dir, stderr_dir);
    if (n == 0 || n >= sizeof stderr_dir)
        die("no directory for temporary files", NULL);
    char base[MAX_PATH];
    snprintf(base, sizeof base, "%ssk_bench_load.%lu", stderr_dir,
             (unsigned long)GetCurrentProcessId());
    if (!CreateDirectoryA(base, NULL))
        die("cannot make a directory", base);
    strcpy(stderr_dir, base);

    InitializeCriticalSection(&lock);
    HANDLE pool[max_threads];
    for (int t = 0; t < threads; t++) {
        pool[t] = CreateThread(NULL, 0, worker, (void *)(INT_PTR)t, 0, NULL);
        if (!pool[t])
            die("cannot start a thread", NULL);
    }
    WaitForMultipleObjects((DWORD)threads, pool, TRUE, INFINITE);
    RemoveDirectoryA(stderr_dir);
    printf("starts %ld ok %ld quiet_127 %ld said_127 %ld other %ld hung %ld not_started %ld "
           "driver_refusals %ld counted %ld\n",
           starts, ok, quiet_127, said_127, other, hung, not_started, refusals, counted);
    return fflush(stdout) == 0 ? 0 : 1;
}
