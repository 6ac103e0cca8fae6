/* A program of the demo build tree. It reports exactly what it received,
   one item a line, every string hex-encoded so that any byte survives:

     probe <name>
     lib <library name, or "none">
     cmdline <hex>                  (Windows: the raw command line)
     argc <n>
     arg <i> <hex>                  (i from 0)
     env <NAME> <hex> | env <NAME> unset
     wcmdline <hex4>                (Windows: GetCommandLineW)
     warg <i> <hex4>                (Windows: the runtime's wide argv)
     wenv PATH <hex4> | wenv PATH unset   (Windows: GetEnvironmentVariableW)
     pid <n>                        (POSIX: its process id)
     end

   where <hex4> gives each UTF-16 unit as four hex digits, so that what the
   ANSI code page cannot show is seen unit for unit.

   It exits with the status in PROBE_EXIT (0 when unset), read with
   strtoul base 0, so "0xC0000005" and "0xFFFFFFFF" give those 32-bit codes.
   For the process tests, all optional:
     PROBE_READY_FILE  created after the report, holding "pid <n>\n";
     PROBE_SLEEP_MS    how long to stay after that (milliseconds);
     PROBE_CTRL_C      "ignore" (Windows): a console control handler counts
                       the events and returns TRUE; the sleep then ends at
                       the first event;
     PROBE_REPORT_FILE written once the sleep is over: "slept\n", or
                       "ctrl_c <count> <last event>\n" under PROBE_CTRL_C,
                       after which the program stays another
                       PROBE_LINGER_MS before it exits.
   On POSIX, for tests of signals and of who the process is:
     PROBE_SIGINT=handle   SIGINT is caught (before the report): the program
                           goes on, ends its sleep early and says
                           "probe: SIGINT handled" on standard error;
     PROBE_RAISE=<sig>     at the end, sends itself that signal. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
/* Arguments must arrive as typed: "*" stays "*". */
int _dowildcard = 0;

/* msvcrt's wide counterpart of the arguments that main receives. */
typedef struct {
    int newmode;
} probe_startupinfo;
extern int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env, int expand,
                          probe_startupinfo *info);

static void print_hex4(const char *label, const wchar_t *w, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    size_t i;
    printf("%s ", label);
    for (i = 0; i < n; i++) {
        unsigned u = (unsigned)w[i];
        putchar(digits[(u >> 12) & 15]);
        putchar(digits[(u >> 8) & 15]);
        putchar(digits[(u >> 4) & 15]);
        putchar(digits[u & 15]);
    }
    putchar('\n');
}

static void print_wide(void)
{
    int wargc = 0, i;
    wchar_t **wargv = NULL, **wenv = NULL;
    probe_startupinfo info = {0};
    const wchar_t *cmd = GetCommandLineW();
    wchar_t *path;
    DWORD n;
    char label[64];

    print_hex4("wcmdline", cmd, wcslen(cmd));
    if (__wgetmainargs(&wargc, &wargv, &wenv, 0, &info) == 0) {
        for (i = 0; i < wargc; i++) {
            snprintf(label, sizeof label, "warg %d", i);
            print_hex4(label, wargv[i], wcslen(wargv[i]));
        }
    }
    n = GetEnvironmentVariableW(L"PATH", NULL, 0);
    if (n == 0) {
        printf("wenv PATH unset\n");
        return;
    }
    path = (wchar_t *)malloc(n * sizeof *path);
    if (!path) {
        fputs("probe: out of memory\n", stderr);
        exit(70);
    }
    n = GetEnvironmentVariableW(L"PATH", path, n);
    print_hex4("wenv PATH", path, n);
    free(path);
}

static volatile LONG ctrl_events;
static volatile LONG last_event = -1;

static BOOL WINAPI count_event(DWORD event)
{
    InterlockedIncrement(&ctrl_events);
    last_event = (LONG)event;
    return TRUE;
}

static void pause_ms(unsigned long ms)
{
    Sleep(ms);
}
#else
#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t got_sigint;

static void on_sigint(int sig)
{
    (void)sig;
    got_sigint = 1;
}

/* Sleeps ms milliseconds, less when a caught SIGINT cuts it short. In
   naps of 10 ms: a signal that lands between the test of the flag and a
   long sleep would otherwise be slept through. */
static void pause_ms(unsigned long ms)
{
    unsigned long waited;
    for (waited = 0; waited < ms && !got_sigint; waited += 10) {
        struct timespec nap = {0, 10 * 1000000L};
        nanosleep(&nap, NULL);
    }
}
#endif

#ifdef PROBE_USES_LIB
#include "libprobe.h"
#else
static const char *probe_lib_name(void)
{
    return "none";
}

static void probe_hex(const char *s, char *out)
{
    static const char digits[] = "0123456789abcdef";
    for (; *s; s++) {
        unsigned char c = (unsigned char)*s;
        *out++ = digits[c >> 4];
        *out++ = digits[c & 15];
    }
    *out = '\0';
}
#endif

static void print_hex(const char *label, const char *s)
{
    char *buf = (char *)malloc(2 * strlen(s) + 1);
    if (!buf) {
        fputs("probe: out of memory\n", stderr);
        exit(70);
    }
    probe_hex(s, buf);
    printf("%s %s\n", label, buf);
    free(buf);
}

static unsigned long env_ms(const char *name)
{
    const char *v = getenv(name);
    return v ? strtoul(v, NULL, 0) : 0;
}

/* Written under a temporary name and renamed, so that a test that waits
   for the file never reads it half written. */
static void write_file(const char *name, const char *text)
{
    char tmp[4096];
    FILE *f;
    int moved;
    snprintf(tmp, sizeof tmp, "%s.tmp", name);
    f = fopen(tmp, "wb");
    if (!f || fputs(text, f) < 0 || fclose(f) != 0) {
        fprintf(stderr, "probe: cannot write %s\n", tmp);
        exit(72);
    }
#ifdef _WIN32
    moved = MoveFileExA(tmp, name, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    moved = rename(tmp, name) == 0;
#endif
    if (!moved) {
        fprintf(stderr, "probe: cannot rename %s\n", tmp);
        exit(72);
    }
}

/* The process tests' part, after the report: see the header comment. */
static void stay(void)
{
    const char *ready = getenv("PROBE_READY_FILE");
    const char *report = getenv("PROBE_REPORT_FILE");
    unsigned long sleep_ms = env_ms("PROBE_SLEEP_MS");
    char text[64];
#ifdef _WIN32
    const char *ctrl_c = getenv("PROBE_CTRL_C");
    int counting = ctrl_c && strcmp(ctrl_c, "ignore") == 0;
    if (counting)
        SetConsoleCtrlHandler(count_event, TRUE);
    snprintf(text, sizeof text, "pid %lu\n", (unsigned long)GetCurrentProcessId());
#else
    int counting = 0;
    snprintf(text, sizeof text, "pid %ld\n", (long)getpid());
#endif
    if (ready)
        write_file(ready, text);
    if (counting) {
#ifdef _WIN32
        unsigned long waited;
        for (waited = 0; waited < sleep_ms && ctrl_events == 0; waited += 10)
            pause_ms(10);
        snprintf(text, sizeof text, "ctrl_c %ld %ld\n", (long)ctrl_events, (long)last_event);
        if (report)
            write_file(report, text);
        pause_ms(env_ms("PROBE_LINGER_MS"));
        return;
#endif
    } else {
        pause_ms(sleep_ms);
        snprintf(text, sizeof text, "slept\n");
    }
    if (report)
        write_file(report, text);
}

int main(int argc, char **argv)
{
    static const char *const names[] = {"PATH", "BIN_SH", "DUALCASE", "LD_LIBRARY_PATH"};
    char label[64];
    int i;

#ifdef _WIN32
    _setmode(1, _O_BINARY);
#else
    if (getenv("PROBE_SIGINT") && strcmp(getenv("PROBE_SIGINT"), "handle") == 0) {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_sigint;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, NULL);
    }
#endif
    printf("probe %s\n", PROBE_NAME);
    printf("lib %s\n", probe_lib_name());
#ifdef _WIN32
    print_hex("cmdline", GetCommandLineA());
#endif
    printf("argc %d\n", argc);
    for (i = 0; i < argc; i++) {
        snprintf(label, sizeof label, "arg %d", i);
        print_hex(label, argv[i]);
    }
    for (i = 0; i < (int)(sizeof names / sizeof names[0]); i++) {
        const char *v = getenv(names[i]);
        snprintf(label, sizeof label, "env %s", names[i]);
        if (v)
            print_hex(label, v);
        else
            printf("%s unset\n", label);
    }
#ifdef _WIN32
    print_wide();
#else
    printf("pid %ld\n", (long)getpid());
#endif
    printf("end\n");
    if (fflush(stdout) != 0)
        return 71;
    stay();
#ifndef _WIN32
    if (got_sigint)
        fputs("probe: SIGINT handled\n", stderr);
    if (getenv("PROBE_RAISE"))
        raise(atoi(getenv("PROBE_RAISE")));
#endif
    return getenv("PROBE_EXIT") ? (int)strtoul(getenv("PROBE_EXIT"), NULL, 0) : 0;
}
