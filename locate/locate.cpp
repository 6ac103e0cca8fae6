#include "locate.h"

#include "../launcher/launch_config.h"
#include "../platform/platform.h"
#include "../support/support.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

// _getcwd's limit, NUL included: a directory of up to 259 bytes fits.
enum { cwd_limit = 260 };

int check_executable(const char *path)
{
    debug_note(sk_config.source_tag, __LINE__, "(check_executable): %s\n", display_path(path));
    if (!path || !path[0])
        return 0;
    return sk_os_owner_may_execute(path);
}

// Compared without regard to case, as the Windows file system compares.
static int ends_in_exe(const char *name)
{
    size_t n = strlen(name);
    if (n < 4)
        return 0;
    const char *s = name + n - 4;
    // Setting bit 5 folds exactly the upper-case letter onto the lower.
    return s[0] == '.' && (s[1] | 0x20) == 'e' && (s[2] | 0x20) == 'x' && (s[3] | 0x20) == 'e';
}

// Tests one candidate, then (for a name typed without ".exe", as at a
// console) the same candidate with ".exe". Consumes cand; returns the one
// that passed, or null.
static char *try_candidate(char *cand, int name_has_exe)
{
    if (check_executable(cand))
        return cand;
    if (name_has_exe) {
        free(cand);
        return NULL;
    }
    char *with_exe = sk_concat(cand, ".exe", 1);
    free(cand);
    if (check_executable(with_exe))
        return with_exe;
    free(with_exe);
    return NULL;
}

// dir (len bytes), '/', name, in an allocation of exactly that size.
static char *join_candidate(const char *dir, size_t len, const char *name)
{
    size_t nlen = strlen(name);
    char *cand = (char *)must_alloc(len + nlen + 2);
    memcpy(cand, dir, len);
    cand[len] = '/';
    memcpy(cand + len + 1, name, nlen + 1);
    return cand;
}

char *find_executable(const char *name)
{
    char cwd[cwd_limit];

    debug_note(sk_config.source_tag, __LINE__, "(find_executable): %s\n", display_path(name));
    if (!name || !name[0])
        return NULL;

    int has_exe = ends_in_exe(name);
    char *found;

    if ((sk_is_letter((unsigned char)name[0]) && name[1] == ':') || name[0] == '\\' || name[0] == '/') {
        found = try_candidate(must_strdup(name), has_exe);
        if (found)
            return found;
    }

    if (!strchr(name, '/')) {
        const char *p = getenv("PATH");
        while (p && *p) {
            const char *end = strchr(p, sk_list_sep);
            if (!end)
                end = p + strlen(p);
            char *cand;
            if (end > p) {
                cand = join_candidate(p, (size_t)(end - p), name);
            } else {
                if (!sk_os_getcwd(cwd, cwd_limit))
                    fatal_exit(sk_config.source_tag, __LINE__, "getcwd failed: %s",
                               display_str(strerror(errno)));
                cand = join_candidate(cwd, strlen(cwd), name);
            }
            found = try_candidate(cand, has_exe);
            if (found)
                return found;
            p = *end ? end + 1 : end;
        }
    }

    if (!sk_os_getcwd(cwd, cwd_limit))
        fatal_exit(sk_config.source_tag, __LINE__, "getcwd failed: %s",
                   display_str(strerror(errno)));
    return try_candidate(join_candidate(cwd, strlen(cwd), name), has_exe);
}

char *resolve_symlinks(const char *path)
{
    return must_strdup(path);
}

void sk_setenv(const char *name, const char *value)
{
    debug_note(sk_config.source_tag, __LINE__, "(sk_setenv) setting '%s' to '%s'\n",
               display_str(name), display_str(value));
    int nlen = (int)strlen(name);
    int vlen = (int)strlen(value);
    char *entry = (char *)must_alloc((size_t)(nlen + vlen + 2));
    memcpy(entry, name, (size_t)nlen);
    entry[nlen] = '=';
    memcpy(entry + nlen + 1, value, (size_t)vlen + 1);
    // A successful entry belongs to the environment until the process ends.
    errno = 0;
    if (sk_os_putenv(entry) != 0) {
        // A variable that the environment refuses is let go without a word;
        // a lack of memory ends the run as it does everywhere else, or the
        // program would start without the variable and nobody would know.
        if (errno == ENOMEM)
            fatal_exit(sk_config.source_tag, __LINE__, "memory exhausted");
        free(entry);
    }
}

// Shared by both updates; strip_trailing is the only difference.
static void update_path(const char *name, const char *value, int strip_trailing)
{
    if (!name || !name[0] || !value || !value[0])
        return;
    const char *old = getenv(name);
    char *content = sk_concat(old, value, 0);
    // Alone, the value would end the list in an empty element: the current
    // directory to a loader. The exe form strips every trailing one anyway.
    if (strip_trailing || !old || !old[0]) {
        int len = (int)strlen(content);
        while (len > 0 && content[len - 1] == sk_list_sep)
            content[--len] = '\0';
    }
    sk_setenv(name, content);
    free(content);
}

void sk_update_exe_path(const char *name, const char *value)
{
    debug_note(sk_config.source_tag, __LINE__,
               "(sk_update_exe_path) modifying '%s' by prepending '%s'\n",
               display_str(name), display_str(value));
    update_path(name, value, 1);
}

void sk_update_lib_path(const char *name, const char *value)
{
    debug_note(sk_config.source_tag, __LINE__,
               "(sk_update_lib_path) modifying '%s' by prepending '%s'\n",
               display_str(name), display_str(value));
    update_path(name, value, 0);
}
