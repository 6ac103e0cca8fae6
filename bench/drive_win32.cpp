// sk_bench_drive.exe [-n N] [-p DIR] [-t SECONDS] [--] PROGRAM [ARG...]
//
// The start-up driver of the benchmark under wine: starts PROGRAM with the
// command line PROGRAM ARG... (each quoted for the Windows splitting rules)
// N times in a row (default 1) through CreateProcess, with standard input and
// output on NUL and standard error inherited, and prints the wall time of
// each run, from CreateProcess to the end of the wait, in nanoseconds, one
// line a run. -p puts DIR in front of PATH first. Every run must end with
// status 0, or the driver stops with 1. -t: a run that has not ended after
// SECONDS (default 60) is killed, and the driver stops with 1, naming the
// program and the limit.
#include "platform/spawn_args.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *self = "sk_bench_drive";

[[noreturn]] static void die(const char *what, const char *detail)
{
    fprintf(stderr, "%s: %s%s%s\n", self, what, detail ? ": " : "", detail ? detail : "");
    exit(1);
}

static HANDLE inheritable(HANDLE h)
{
    HANDLE dup = NULL;
    if (h == NULL || h == INVALID_HANDLE_VALUE
        || !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, TRUE,
                            DUPLICATE_SAME_ACCESS))
        return NULL;
    return dup;
}

int main(int argc, char **argv)
{
    _setmode(1, _O_BINARY);
    int runs = 1;
    unsigned limit_s = 60;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (strcmp(argv[i], "--") == 0) {
            i++;
            break;
        }
        if (strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
            runs = atoi(argv[++i]);
        } else if (strcmp(argv[i], "-t") == 0 && i + 1 < argc) {
            limit_s = (unsigned)atoi(argv[++i]);
        } else if (strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
            static char path[32768];
            const char *dir = argv[++i];
            DWORD got = GetEnvironmentVariableA("PATH", path, sizeof path);
            size_t dlen = strlen(dir);
            if (got >= sizeof path - dlen - 2)
                die("PATH too long", NULL);
            memmove(path + dlen + 1, path, got + 1);
            memcpy(path, dir, dlen);
            path[dlen] = got ? ';' : '\0';
            SetEnvironmentVariableA("PATH", path);
        } else {
            die("unknown option", argv[i]);
        }
    }
    if (i >= argc || runs < 1 || limit_s < 1)
        die("usage", "sk_bench_drive [-n N] [-p DIR] [-t SECONDS] [--] PROGRAM [ARG...]");

    // Quoted as the launcher quotes its program's command line.
    char *line = sk_command_line(argv + i);
    if (!line)
        die("out of memory", NULL);
    size_t pos = strlen(line);
    if (pos >= 32767)
        die("command line too long", argv[i]);

    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, NULL);
    if (nul == INVALID_HANDLE_VALUE)
        die("cannot open NUL", NULL);
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = nul;
    si.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));

    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    static char cmd[32768];
    for (int r = 0; r < runs; r++) {
        memcpy(cmd, line, pos + 1); // CreateProcessA may write to it
        PROCESS_INFORMATION pi;
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        if (!CreateProcessA(argv[i], cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
            fprintf(stderr, "%s: cannot start %s: error %lu\n", self, argv[i],
                    (unsigned long)GetLastError());
            return 1;
        }
        DWORD waited = WaitForSingleObject(pi.hProcess, limit_s * 1000);
        QueryPerformanceCounter(&t1);
        if (waited != WAIT_OBJECT_0) {
            TerminateProcess(pi.hProcess, 1);
            fprintf(stderr, "%s: %s did not end within %u s; killed it\n", self, argv[i], limit_s);
            return 1;
        }
        DWORD status = 1;
        GetExitCodeProcess(pi.hProcess, &status);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (status != 0) {
            fprintf(stderr, "%s: %s ended with status %lu\n", self, argv[i], (unsigned long)status);
            return 1;
        }
        printf("%lld\n", (long long)((double)(t1.QuadPart - t0.QuadPart) * 1e9 / (double)freq.QuadPart));
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
