// sk_bench_drive [-n N] [-m | -p] [-t SECONDS] [--] PROGRAM [ARG...]
//
// The start-up driver of the benchmark: starts PROGRAM (argv[0] = PROGRAM,
// then the ARGs) N times in a row (default 1) with standard input and output
// on /dev/null and standard error inherited, and prints the wall time of
// each run, from the start to the end of the wait, in nanoseconds, one line
// a run. Every run must end with status 0, or the driver stops with 1.
//
// -m: prints, instead of a time, the peak resident memory (VmHWM) and the
// resident private memory (RssAnon) of PROGRAM itself, in KiB, read while the
// program that PROGRAM started is still running. That program must be
// sk_bench_hold, which signals "running" through its standard output and
// ends at end of file on its standard input.
//
// -t: a run that has not ended after SECONDS (default 60) is killed, and the
// driver stops with 1, naming the program and the limit.
//
// -p: prints, instead of a time, the peak resident memory of the process
// that the driver started, in KiB, as wait4 reports it (ru_maxrss). A process
// that execs keeps its peak from before the exec in that figure, so for a
// launcher that becomes its program it is the larger of the launcher's peak
// and the program's. The child is forked, so the driver's own pages count
// only as far as it writes to them before its exec.
#include <sys/resource.h>
#include <errno.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static const char *self = "sk_bench_drive";

[[noreturn]] static void die(const char *what, const char *detail)
{
    fprintf(stderr, "%s: %s%s%s\n", self, what, detail ? ": " : "", detail ? detail : "");
    exit(1);
}

static unsigned limit_s = 60;
static volatile sig_atomic_t past_limit;

static void on_alarm(int)
{
    past_limit = 1;
}

// An alarm, not a polling wait, bounds each run, so the limit costs the
// timed part nothing.
static void arm(void)
{
    past_limit = 0;
    alarm(limit_s);
}

[[noreturn]] static void kill_late(pid_t pid, const char *program)
{
    kill(pid, SIGKILL);
    while (waitpid(pid, NULL, 0) < 0 && errno == EINTR) {
    }
    fprintf(stderr, "%s: %s did not end within %u s; killed it\n", self, program, limit_s);
    exit(1);
}

static int wait_status(pid_t pid, const char *program)
{
    int wstatus;
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR)
            die("waitpid", strerror(errno));
        if (past_limit)
            kill_late(pid, program);
    }
    alarm(0);
    if (WIFEXITED(wstatus))
        return WEXITSTATUS(wstatus);
    return 128 + WTERMSIG(wstatus);
}

static long long now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static long long timed_run(char **argv)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    arm();
    long long t0 = now_ns();
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, NULL, argv, environ);
    if (rc != 0)
        die(argv[0], strerror(rc));
    int status = wait_status(pid, argv[0]);
    long long t1 = now_ns();
    posix_spawn_file_actions_destroy(&fa);
    if (status != 0) {
        fprintf(stderr, "%s: %s ended with status %d\n", self, argv[0], status);
        exit(1);
    }
    return t1 - t0;
}

struct footprint {
    long peak_kib;    // VmHWM
    long private_kib; // RssAnon
};

static long status_field(const char *line, const char *name)
{
    size_t n = strlen(name);
    return strncmp(line, name, n) == 0 ? strtol(line + n, NULL, 10) : -1;
}

static footprint read_footprint(pid_t pid)
{
    footprint fp = {-1, -1};
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return fp;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        long v;
        if ((v = status_field(line, "VmHWM:")) >= 0)
            fp.peak_kib = v;
        else if ((v = status_field(line, "RssAnon:")) >= 0)
            fp.private_kib = v;
    }
    fclose(f);
    return fp;
}

static footprint held_footprint(char **argv)
{
    int go[2], ready[2];
    if (pipe2(go, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0)
        die("pipe", strerror(errno));
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, go[0], 0);
    posix_spawn_file_actions_adddup2(&fa, ready[1], 1);
    pid_t pid;
    arm();
    int rc = posix_spawn(&pid, argv[0], &fa, NULL, argv, environ);
    if (rc != 0)
        die(argv[0], strerror(rc));
    posix_spawn_file_actions_destroy(&fa);
    close(go[0]);
    close(ready[1]);
    char c;
    ssize_t got;
    while ((got = read(ready[0], &c, 1)) < 0 && errno == EINTR) {
        if (past_limit)
            kill_late(pid, argv[0]);
    }
    if (got != 1)
        die(argv[0], "its program never signalled that it runs");
    footprint fp = read_footprint(pid);
    close(go[1]);
    close(ready[0]);
    int status = wait_status(pid, argv[0]);
    if (status != 0) {
        fprintf(stderr, "%s: %s ended with status %d\n", self, argv[0], status);
        exit(1);
    }
    if (fp.peak_kib < 0 || fp.private_kib < 0)
        die(argv[0], "no VmHWM or RssAnon in /proc");
    return fp;
}

static long exec_peak(char **argv)
{
    // fork, not posix_spawn: a child that shares the driver's memory until
    // its exec (vfork) would carry the driver's peak over the exec too.
    pid_t pid = fork();
    if (pid < 0)
        die("fork", strerror(errno));
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0)
            _exit(126);
        execve(argv[0], argv, environ);
        _exit(127);
    }
    int wstatus;
    struct rusage ru;
    while (wait4(pid, &wstatus, 0, &ru) < 0)
        if (errno != EINTR)
            die("wait4", strerror(errno));
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
        fprintf(stderr, "%s: %s did not end with status 0\n", self, argv[0]);
        exit(1);
    }
    return ru.ru_maxrss;
}

int main(int argc, char **argv)
{
    int runs = 1;
    int memory = 0;
    int peak = 0;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (strcmp(argv[i], "--") == 0) {
            i++;
            break;
        }
        if (strcmp(argv[i], "-n") == 0 && i + 1 < argc)
            runs = atoi(argv[++i]);
        else if (strcmp(argv[i], "-m") == 0)
            memory = 1;
        else if (strcmp(argv[i], "-t") == 0 && i + 1 < argc)
            limit_s = (unsigned)atoi(argv[++i]);
        else if (strcmp(argv[i], "-p") == 0)
            peak = 1;
        else
            die("unknown option", argv[i]);
    }
    if (i >= argc || runs < 1 || limit_s < 1)
        die("usage", "sk_bench_drive [-n N] [-m | -p] [-t SECONDS] [--] PROGRAM [ARG...]");
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_alarm; // no SA_RESTART: the alarm interrupts the wait
    sigaction(SIGALRM, &sa, NULL);
    char **child = argv + i;
    for (int r = 0; r < runs; r++) {
        if (peak) {
            printf("%ld\n", exec_peak(child));
        } else if (memory) {
            footprint fp = held_footprint(child);
            printf("%ld %ld\n", fp.peak_kib, fp.private_kib);
        } else
            printf("%lld\n", timed_run(child));
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
