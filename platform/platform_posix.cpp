// The POSIX side. The child gets the vector as it is: nothing re-splits a
// command line here, so nothing needs quoting.
#include "platform.h"

#include <errno.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

const char sk_list_sep = ':';
const int sk_spawn_joins_args = 0;

void sk_os_binary_stdout(void)
{
    // POSIX streams never translate line ends.
}

int sk_os_spawn_wait(const char *path, char *const *argv)
{
    pid_t pid;
    int rc = posix_spawn(&pid, path, NULL, NULL, argv, environ);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    int wstatus;
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(wstatus))
        return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus))
        return 128 + WTERMSIG(wstatus);
    return -1;
}

int sk_os_putenv(char *entry)
{
    return putenv(entry);
}

char *sk_os_getcwd(char *buf, int size)
{
    return getcwd(buf, (size_t)size);
}

int sk_os_owner_may_execute(const char *path)
{
    struct stat st;
    if (stat(path, &st) < 0)
        return 0;
    return (st.st_mode & S_IXUSR) != 0;
}
