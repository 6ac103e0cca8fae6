/*
 * Runs one child process to its end under a single time limit and collects its two outputs and how
 * it ended. The spawn sets up descriptors, signals and a new process group; a poll loop then
 * drains both pipes and fires the hook, and a second loop reaps the child. Both loops share one
 * deadline, and the group id, equal to the child's pid, lets a kill reach its descendants too.
 */
#include "posix_driver.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace sk_test {

namespace {

// The monotonic clock keeps deadlines unaffected by wall-clock changes; 12 s and 345678901 ns give
// 12345.
long now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The pointers borrow from v, which must stay alive and unchanged while the result is used. An
// empty v yields just the terminating null.
std::vector<char *> c_vector(const std::vector<std::string> &v)
{
    std::vector<char *> out;
    for (const std::string &s : v)
        out.push_back(const_cast<char *>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// The line must be whole: "a\nend\n" matches, while "append\n" and an unterminated "end" do not.
bool report_complete(const std::string &out)
{
    return out.compare(0, 4, "end\n") == 0 || out.find("\nend\n") != std::string::npos;
}

} // namespace

proc_result run_proc(const proc_request &req, const report_hook &on_report, int limit_ms)
{
    proc_result r;
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out_p[2], err_p[2];
    if (in < 0 || pipe2(out_p, O_CLOEXEC) != 0 || pipe2(err_p, O_CLOEXEC) != 0) {
        r.error = std::string("pipes: ") + strerror(errno);
        return r;
    }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // dup2 clears close-on-exec on the copies, so descriptors 0, 1 and 2 survive the exec while
    // the originals close.
    posix_spawn_file_actions_adddup2(&fa, in, 0);
    posix_spawn_file_actions_adddup2(&fa, out_p[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_p[1], 2);
    if (!req.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&fa, req.cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A test runner started in the background of a shell ignores SIGINT,
    // and an ignored signal would be inherited: the child starts with each
    // signal the tests use at its default action.
    sigset_t none, dfl;
    sigemptyset(&none);
    sigemptyset(&dfl);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM})
        sigaddset(&dfl, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &dfl);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETPGROUP);
    std::vector<char *> argv = c_vector(req.argv);
    std::vector<char *> envp = c_vector(req.env);
    int rc = posix_spawn(&r.pid, req.program.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    close(in);
    // While the parent held a write end, its reads would never see end of file.
    close(out_p[1]);
    close(err_p[1]);
    if (rc != 0) {
        // posix_spawn returns the error number instead of setting errno.
        r.error = std::string("posix_spawn: ") + strerror(rc);
        close(out_p[0]);
        close(err_p[0]);
        return r;
    }
    r.started = true;

    const long deadline = now_ms() + limit_ms;
    bool hooked = false;
    struct pollfd fds[2] = {{out_p[0], POLLIN, 0}, {err_p[0], POLLIN, 0}};
    std::string *dest[2] = {&r.out, &r.err};
    char buf[4096];
    // A descendant that keeps an output open holds this loop until the deadline, even after the
    // child exits.
    while ((fds[0].fd >= 0 || fds[1].fd >= 0) && !r.timed_out) {
        long left = deadline - now_ms();
        if (left <= 0) {
            r.timed_out = true;
            break;
        }
        int n = poll(fds, 2, (int)left);
        if (n < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2 && n > 0; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                dest[i]->append(buf, (size_t)got);
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can still be drained.
                fds[i].fd = -1;
            }
        }
        // Tested on the accumulated text, since one read may end in the middle of the line. Time
        // spent in the hook counts against the limit.
        if (!hooked && report_complete(r.out)) {
            hooked = true;
            if (on_report)
                on_report(r.pid);
        }
    }
    for (struct pollfd &p : fds)
        if (p.fd >= 0)
            close(p.fd);

    int ws = 0;
    for (;;) {
        // End of file on both pipes doesn't prove an exit, so the child is polled every 2 ms until
        // the deadline.
        pid_t w = waitpid(r.pid, &ws, WNOHANG);
        if (w == r.pid)
            break;
        if (w < 0 && errno != EINTR) {
            r.error = std::string("waitpid: ") + strerror(errno);
            return r;
        }
        if (r.timed_out || now_ms() >= deadline) {
            r.timed_out = true;
            kill(-r.pid, SIGKILL);
            // This blocking wait reaps the killed child, leaving no zombie.
            waitpid(r.pid, &ws, 0);
            break;
        }
        struct timespec pause = {0, 2000000};
        nanosleep(&pause, nullptr);
    }
    if (r.timed_out) {
        r.error = "no end within " + std::to_string(limit_ms) + " ms: the group was killed";
        return r;
    }
    if (WIFEXITED(ws)) {
        r.exited = true;
        r.status = WEXITSTATUS(ws);
    } else if (WIFSIGNALED(ws)) {
        r.signaled = true;
        r.signal = WTERMSIG(ws);
    }
    // The leader is gone; anything still in its group was left behind.
    if (kill(-r.pid, 0) == 0) {
        // Signal 0 delivers nothing; its success only shows that the group still has a member.
        r.group_left = true;
        kill(-r.pid, SIGKILL);
    }
    return r;
}

} // namespace sk_test
