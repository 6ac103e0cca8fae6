// The Windows side: the msvcrt calls, nothing else.
#include "platform.h"

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

// The start-up code must hand main the arguments as typed: no wildcard
// expansion ("*" stays "*").
extern "C" {
int _dowildcard = 0;
}

const char sk_list_sep = ';';
const int sk_spawn_joins_args = 1;

void sk_os_binary_stdout(void)
{
    _setmode(1, _O_BINARY);
}

// The longest command line that CreateProcess takes, its NUL included.
enum { cmdline_limit = 32767 };

int sk_os_spawn_wait(const char *path, char *const *argv)
{
    // Windows refuses a longer line, but wine's runtime cuts it short and
    // starts the program with its last arguments mangled: refuse it here,
    // the same everywhere. _spawnv joins the strings with single spaces.
    size_t len = 0;
    for (char *const *a = argv; *a; a++)
        len += strlen(*a) + 1;
    if (len > cmdline_limit) {
        errno = E2BIG;
        return -1;
    }
    return (int)_spawnv(_P_WAIT, path, (const char *const *)argv);
}

int sk_os_putenv(char *entry)
{
    return _putenv(entry);
}

char *sk_os_getcwd(char *buf, int size)
{
    return _getcwd(buf, size);
}

int sk_os_owner_may_execute(const char *path)
{
    struct _stat64 st;
    if (_stat64(path, &st) < 0)
        return 0;
    return (st.st_mode & 0x40) != 0;
}
