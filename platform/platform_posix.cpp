// The POSIX side. The program gets the vector as it is: nothing re-splits a
// command line here, so nothing needs quoting.
#include "platform.h"
#include "spawn_args.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

extern char **environ;

const char sk_list_sep = ':';
const int sk_dos_paths = 0;

void sk_os_binary_stdout(void)
{
    // POSIX streams never translate line ends.
}

void sk_os_fatal_told(void)
{
    // Standard error is where a native launcher's line goes, or nowhere.
}

void sk_os_vdiag(const char *fmt, va_list ap)
{
    vfprintf(stderr, fmt, ap);
}

sk_run_result sk_os_run(const char *path, char *const *argv, int *, sk_run_notes *notes)
{
    notes->retries = 0;
    notes->unbound = 0;
    // The launcher becomes its program, as the companion script does: its
    // status, its signals and its process id are then the program's.
    execv(path, argv);
    return sk_run_not_started;
}

// The value of name in environ, or null. getenv's own code would be one
// more page of libc to map for the launcher alone.
static const char *env_lookup(const char *name)
{
    for (char **e = environ; e && *e; e++) {
        const char *p = *e;
        const char *n = name;
        while (*n && *p == *n) {
            p++;
            n++;
        }
        if (!*n && *p == '=')
            return p + 1;
    }
    return NULL;
}

char *sk_os_getenv(const char *name)
{
    const char *value = env_lookup(name);
    errno = 0;
    if (!value)
        return NULL;
    size_t n = strlen(value) + 1;
    char *copy = (char *)malloc(n);
    if (!copy) {
        errno = ENOMEM;
        return NULL;
    }
    memcpy(copy, value, n);
    return copy;
}

// A new array with the entry in it becomes environ, as POSIX lets a program
// replace its environment. glibc's putenv would do the same, but its code
// lies in libc pages that the launcher touches for nothing else, and the
// kernel maps them 64 KiB at a time: that alone made the launcher's peak
// resident memory 4 % larger. getenv, posix_spawn and glibc's own setenv
// and unsetenv all go on working on environ as left here.
// 1 when the first key bytes of a and b are equal.
static int same_name(const char *a, const char *b, size_t key)
{
    for (size_t i = 0; i < key; i++)
        if (a[i] != b[i])
            return 0;
    return 1;
}

int sk_os_putenv(char *entry)
{
    static char **owned; // the array made by the previous call
    const char *eq = entry;
    while (*eq && *eq != '=')
        eq++;
    if (!*eq)
        eq = NULL;
    if (!eq || eq == entry) {
        errno = EINVAL;
        return -1;
    }
    size_t key = (size_t)(eq - entry) + 1; // the name and its '='
    size_t n = 0;
    size_t at = (size_t)-1;
    for (; environ && environ[n]; n++)
        if (at == (size_t)-1 && same_name(environ[n], entry, key))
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

int sk_os_unsetenv(char *entry)
{
    // Every entry of the name goes, the array closing over each in place.
    size_t key = strlen(entry);
    size_t to = 0;
    for (size_t i = 0; environ && environ[i]; i++)
        if (!same_name(environ[i], entry, key))
            environ[to++] = environ[i];
    if (environ)
        environ[to] = NULL;
    return 0;
}

char **sk_os_split_command(const char *line, int *unclosed)
{
    return sk_split_shell_words(line, unclosed);
}

char *sk_os_getcwd(void)
{
    // Grown until the directory fits: POSIX sets no limit on its length.
    size_t size = 256;
    for (;;) {
        char *buf = (char *)malloc(size);
        if (!buf) {
            errno = ENOMEM;
            return NULL;
        }
        if (getcwd(buf, size))
            return buf;
        int err = errno;
        free(buf);
        if (err != ERANGE) {
            errno = err;
            return NULL;
        }
        size *= 2;
    }
}

int sk_os_owner_may_execute(const char *path)
{
    struct stat st;
    if (stat(path, &st) < 0)
        return 0;
    if (S_ISDIR(st.st_mode))
        return 0;
    return (st.st_mode & S_IXUSR) != 0;
}

// The target of a link at path as a new string, read into a buffer grown
// until it fits; null when path is no link.
static char *link_target(const char *path)
{
    size_t size = 128;
    for (;;) {
        char *buf = (char *)malloc(size);
        if (!buf) {
            errno = ENOMEM;
            return NULL;
        }
        ssize_t n = readlink(path, buf, size);
        if (n < 0) {
            free(buf);
            errno = 0;
            return NULL;
        }
        if ((size_t)n < size) {
            buf[n] = '\0';
            return buf;
        }
        free(buf);
        size *= 2;
    }
}

char *sk_os_own_image(void)
{
    char *name = link_target("/proc/self/exe");
    if (!name)
        return NULL;
    // The kernel names a file deleted since its start this way; that name
    // leads nowhere.
    size_t n = strlen(name);
    if (n >= 10 && memcmp(name + n - 10, " (deleted)", 10) == 0) {
        free(name);
        errno = 0;
        return NULL;
    }
    return name;
}

int sk_os_same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    if (stat(a, &sa) < 0 || stat(b, &sb) < 0)
        return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

char *sk_os_read_link(const char *path)
{
    return link_target(path);
}
