/*
 * Runs a child through posix_spawn and hands back its exit status or signal with its output.
 * Output goes to unlinked temporary files, not pipes, so the child can write any amount while the
 * parent only waits; the files are read once it has ended. Redirections, directory and signal
 * state are queued first as spawn actions and attributes, which take effect in the child alone.
 */
#include "runner.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The child's descriptor shares its file offset with this one, so after the run the offset stands
// where the child stopped writing; without the seek nothing would be read.
std::string read_all(int fd)
{
    std::string s;
    char buf[65536];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        s.append(buf, (size_t)n);
    }
    return s;
}

// The name is removed at once; the file lives on until its last descriptor is closed, so nothing
// is left behind in /tmp.
int temp_file()
{
    char name[] = "/tmp/sk-faults-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0)
        unlink(name);
    return fd;
}

// Matches on the name with its "=": a change "A=1" drops "A=0" but keeps "AB=2". Changes apply in
// order, so the last one for a name wins, and "A=" sets an empty value where "A" removes it.
std::vector<std::string> child_environment(const std::vector<std::string> &changes)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        env.push_back(*e);
    for (const std::string &change : changes) {
        std::string name = change.substr(0, change.find('='));
        for (size_t i = 0; i < env.size();) {
            if (env[i].compare(0, name.size() + 1, name + "=") == 0)
                env.erase(env.begin() + (long)i);
            else
                i++;
        }
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    return env;
}

// The pointers lead into the strings of v, so v must outlive the result and stay unchanged until
// the spawn.
std::vector<char *> c_vector(std::vector<std::string> &v)
{
    std::vector<char *> out;
    for (std::string &s : v)
        out.push_back(&s[0]);
    out.push_back(nullptr);
    return out;
}

} // namespace

run_result run_program(const run_request &req)
{
    // A test that writes to a closed pipe must see EPIPE, not die of it.
    signal(SIGPIPE, SIG_IGN);

    run_result r;
    int out_fd = temp_file();
    int err_fd = temp_file();
    int pipe_fds[2] = {-1, -1};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    switch (req.out) {
    case out_to::file:
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
        break;
    case out_to::full_device:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        break;
    case out_to::closed_pipe:
        if (pipe(pipe_fds) == 0) {
            close(pipe_fds[0]);
            posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        }
        break;
    case out_to::closed:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
    }
    if (req.err_to_full_device)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/full", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    if (!req.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, req.cwd.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The parent ignores SIGPIPE and an exec keeps ignored signals ignored, so the default has to
    // be asked for explicitly.
    if (!req.sigpipe_ignored) {
        sigset_t def;
        sigemptyset(&def);
        sigaddset(&def, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &def);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    }

    std::vector<std::string> args = req.argv;
    std::vector<std::string> env = child_environment(req.env);
    std::vector<char *> argv = c_vector(args);
    std::vector<char *> envp = c_vector(env);
    pid_t pid;
    int rc = posix_spawn(&pid, req.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (pipe_fds[1] >= 0)
        close(pipe_fds[1]);
    // posix_spawn returns the error number itself and does not report it through errno.
    if (rc != 0) {
        r.error = strerror(rc);
    } else {
        int ws;
        while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
        }
        r.started = true;
        if (WIFEXITED(ws))
            r.status = WEXITSTATUS(ws);
        else if (WIFSIGNALED(ws))
            r.signal = WTERMSIG(ws);
        r.out = read_all(out_fd);
        r.err = read_all(err_fd);
    }
    close(out_fd);
    close(err_fd);
    return r;
}
