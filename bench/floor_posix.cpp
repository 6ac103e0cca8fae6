// The floor spawner: the least that any launcher of this design can do.
// It starts argv[1] with argv[1..] through posix_spawn, waits, and ends with
// the program's status. Built with the launchers' compiler and options, so
// the difference to a launcher is the launcher's own work and nothing else.
#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 2)
        return 127;
    pid_t pid;
    if (posix_spawn(&pid, argv[1], NULL, NULL, argv + 1, environ) != 0)
        return 127;
    int wstatus;
    while (waitpid(pid, &wstatus, 0) < 0)
        if (errno != EINTR)
            return 127;
    if (WIFEXITED(wstatus))
        return WEXITSTATUS(wstatus);
    return 128 + WTERMSIG(wstatus);
}
