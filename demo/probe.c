/* A program of the demo build tree. It reports exactly what it received,
   one item a line, every string hex-encoded so that any byte survives:

     probe <name>
     lib <library name, or "none">
     cmdline <hex>                  (Windows: the raw command line)
     argc <n>
     arg <i> <hex>                  (i from 0)
     env <NAME> <hex> | env <NAME> unset
     pid <n>                        (POSIX: its process id)
     end

   and exits with the status in PROBE_EXIT (0 when unset). On POSIX, for
   tests of signals and of who the process is:

     PROBE_SIGINT=handle   SIGINT is caught (before the report): the program
                           goes on, ends its sleep early and says
                           "probe: SIGINT handled" on standard error
     PROBE_SLEEP_MS=<n>    after the report, sleeps n milliseconds
     PROBE_RAISE=<sig>     then sends itself that signal */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
/* Arguments must arrive as typed: "*" stays "*". */
int _dowildcard = 0;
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

/* Sleeps ms milliseconds, less when a caught SIGINT cuts it short. */
static void sleep_ms(long ms)
{
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (!got_sigint && nanosleep(&left, &left) != 0 && errno == EINTR) {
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
#ifndef _WIN32
    printf("pid %ld\n", (long)getpid());
#endif
    printf("end\n");
    if (fflush(stdout) != 0)
        return 71;
#ifndef _WIN32
    if (getenv("PROBE_SLEEP_MS"))
        sleep_ms(atol(getenv("PROBE_SLEEP_MS")));
    if (got_sigint)
        fputs("probe: SIGINT handled\n", stderr);
    if (getenv("PROBE_RAISE"))
        raise(atoi(getenv("PROBE_RAISE")));
#endif
    return getenv("PROBE_EXIT") ? atoi(getenv("PROBE_EXIT")) : 0;
}
