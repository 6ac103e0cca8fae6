/* sk_test_sleeper MODE: a child that hangs, for the start-up driver's time
 * limit.
 *   sleep  sleeps until killed
 *   quiet  closes its standard output and error, then sleeps
 *   spawn  starts "sk_test_sleeper sleep", which inherits its standard
 *          streams, prints that child's process id, then sleeps
 *   exit   ends at once with status 3
 */
#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <spawn.h>
#include <unistd.h>
extern char **environ;
#endif
#include <stdio.h>
#include <string.h>

static void sleep_forever(void)
{
    for (;;) {
#ifdef _WIN32
        Sleep(INFINITE);
#else
        pause();
#endif
    }
}

static long start_sleeping_child(const char *self)
{
#ifdef _WIN32
    char path[MAX_PATH], line[MAX_PATH + 16];
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    (void)self;
    if (!GetModuleFileNameA(NULL, path, sizeof path))
        return -1;
    snprintf(line, sizeof line, "\"%s\" sleep", path);
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    if (!CreateProcessA(path, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return (long)pi.dwProcessId;
#else
    char *argv[] = {(char *)self, (char *)"sleep", NULL};
    pid_t pid;
    if (posix_spawn(&pid, self, NULL, NULL, argv, environ) != 0)
        return -1;
    return (long)pid;
#endif
}

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    if (strcmp(mode, "exit") == 0)
        return 3;
    if (strcmp(mode, "quiet") == 0) {
#ifdef _WIN32
        _close(1);
        _close(2);
#else
        close(1);
        close(2);
#endif
    } else if (strcmp(mode, "spawn") == 0) {
        long pid = start_sleeping_child(argv[0]);
        if (pid < 0)
            return 2;
        printf("%ld\n", pid);
        fflush(stdout);
    } else if (strcmp(mode, "sleep") != 0) {
        return 2;
    }
    sleep_forever();
    return 0;
}
