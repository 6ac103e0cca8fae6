#include "run_child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace sk_test {

namespace {

void close_fd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

std::vector<char *> c_vector(const std::vector<std::string> &v)
{
    std::vector<char *> out;
    for (const std::string &s : v)
        out.push_back(const_cast<char *>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

bool report_complete(const std::string &out)
{
    return out.compare(0, 4, "end\n") == 0 || out.find("\nend\n") != std::string::npos;
}

// Reads both pipes to their ends, whichever has data first; false when the
// deadline comes first (the descriptors still open stay in fds). Calls
// on_report once, when out first holds a complete report.
bool drain(struct pollfd fds[2], std::string *out, std::string *err, long long deadline,
           const std::function<void(long)> &on_report = {}, long pid = -1)
{
    bool reported = !on_report;
    std::string *dest[2] = {out, err};
    char buf[4096];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        long long left = deadline - now_ms();
        if (left <= 0)
            return false;
        int n_ready = poll(fds, 2, (int)(left < 1000000 ? left : 1000000));
        if (n_ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                dest[i]->append(buf, (size_t)n);
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1; // poll ignores negative descriptors
            }
        }
        if (!reported && report_complete(*out)) {
            reported = true;
            on_report(pid);
        }
    }
    return true;
}

// Reaps pid into *ws; false when the deadline comes first. A child has
// mostly ended by the time its pipes close, so the first look rarely waits.
bool reap(pid_t pid, int *ws, long long deadline)
{
    long pause_us = 50;
    for (;;) {
        pid_t got = waitpid(pid, ws, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR))
            return true;
        if (now_ms() >= deadline)
            return false;
        struct timespec ts = {0, pause_us * 1000};
        nanosleep(&ts, nullptr);
        if (pause_us < 5000)
            pause_us *= 2;
    }
}

} // namespace

std::vector<std::string> current_environment()
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        env.emplace_back(*e);
    return env;
}

child_result run_child(const child_request &req)
{
    child_result r;
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out_p[2] = {-1, -1}, err_p[2] = {-1, -1};
    int out_w = -1;
    bool ok = in >= 0 && pipe2(err_p, O_CLOEXEC) == 0;
    if (ok) {
        switch (req.out) {
        case out_target::capture:
        case out_target::closed_pipe:
            ok = pipe2(out_p, O_CLOEXEC) == 0;
            out_w = out_p[1];
            if (req.out == out_target::closed_pipe)
                close_fd(out_p[0]);
            break;
        case out_target::file:
            out_w = open(req.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            ok = out_w >= 0;
            break;
        }
    }
    if (!ok)
        r.error = std::string("setting up the standard descriptors: ") + strerror(errno);

    pid_t pid = -1;
    if (ok) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in, 0);
        posix_spawn_file_actions_adddup2(&fa, out_w, 1);
        posix_spawn_file_actions_adddup2(&fa, err_p[1], 2);
        if (!req.cwd.empty())
            posix_spawn_file_actions_addchdir_np(&fa, req.cwd.c_str());
        // The child starts with the signal handling of a fresh process,
        // whatever the test runner set for itself: SIGPIPE above all, and
        // SIGINT, which a runner started in the background of a shell
        // ignores, and an ignored signal would be inherited.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, dfl;
        sigemptyset(&none);
        sigemptyset(&dfl);
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM})
            sigaddset(&dfl, sig);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &dfl);
        // A process group of its own, so that at the time limit everything
        // the child started goes with it and no one keeps the pipes open.
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                            POSIX_SPAWN_SETPGROUP);
        std::vector<char *> argv = c_vector(req.argv);
        std::vector<char *> envp = c_vector(req.env);
        int rc = posix_spawn(&pid, req.program.c_str(), &fa, &attr, argv.data(), envp.data());
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
            ok = false;
            r.error = std::string("posix_spawn: ") + strerror(rc);
        }
    }
    close_fd(in);
    close_fd(out_w);
    close_fd(err_p[1]);

    if (ok) {
        long long deadline = now_ms() + req.timeout_ms;
        struct pollfd fds[2] = {{out_p[0], POLLIN, 0}, {err_p[0], POLLIN, 0}};
        out_p[0] = err_p[0] = -1;
        int ws = 0;
        r.pid = (long)pid;
        if (drain(fds, &r.out, &r.err, deadline, req.on_report, r.pid) &&
            reap(pid, &ws, deadline)) {
            r.started = true;
            // The leader is gone; anything still in its group was left behind.
            if (kill(-pid, 0) == 0) {
                r.group_left = true;
                kill(-pid, SIGKILL);
            }
        } else {
            // Not yet reaped, so the group's id is still the child's.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            r.timed_out = true;
            r.error = timeout_message(req.program, req.timeout_ms);
            fprintf(stderr, "run_child: %s\n", r.error.c_str());
            // Whatever left the group may still hold a pipe: a short grace.
            drain(fds, &r.out, &r.err, now_ms() + 2000);
            while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
            }
        }
        for (struct pollfd &p : fds)
            close_fd(p.fd);
        if (WIFEXITED(ws)) {
            r.exited = true;
            r.status = WEXITSTATUS(ws);
        } else if (WIFSIGNALED(ws)) {
            r.signaled = true;
            r.signal = WTERMSIG(ws);
            r.status = 128 + r.signal;
        }
    }
    close_fd(out_p[0]);
    close_fd(err_p[0]);
    return r;
}

} // namespace sk_test
