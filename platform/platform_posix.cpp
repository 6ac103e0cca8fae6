// The POSIX side. The child gets the vector as it is: nothing re-splits a
// command line here, so nothing needs quoting.
#include "platform.h"

#include <errno.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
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

// A new array with the entry in it becomes environ, as POSIX lets a program
// replace its environment. glibc's putenv would do the same, but its code
// lies in libc pages that the launcher touches for nothing else, and the
// kernel maps them 64 KiB at a time: that alone made the launcher's peak
// resident memory 4 % larger. getenv, posix_spawn and glibc's own setenv
// and unsetenv all go on working on environ as left here.
int sk_os_putenv(char *entry)
{
    static char **owned; // the array made by the previous call
    const char *eq = strchr(entry, '=');
    if (!eq || eq == entry) {
        errno = EINVAL;
        return -1;
    }
    size_t key = (size_t)(eq - entry) + 1; // the name and its '='
    size_t n = 0;
    size_t at = (size_t)-1;
    for (; environ && environ[n]; n++)
        if (at == (size_t)-1 && strncmp(environ[n], entry, key) == 0)
            at = n;
    size_t count = at == (size_t)-1 ? n + 1 : n;
    char **grown = (char **)malloc((count + 1) * sizeof *grown);
    if (!grown) {
        errno = ENOMEM;
        return -1;
    }
    for (size_t i = 0; i < n; i++)
        grown[i] = environ[i];
    grown[at == (size_t)-1 ? n : at] = entry;
    grown[count] = NULL;
    if (environ == owned)
        free(owned);
    environ = owned = grown;
    return 0;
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
