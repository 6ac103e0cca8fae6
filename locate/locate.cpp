// The search for the launcher's own file and the child's search paths.
#include "locate.h"

#include "platform/platform.h"
#include "support/path.h"
#include "support/support.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

int check_executable(const char *path)
{
    debug_note(__LINE__, "(check_executable): %s\n", display_path(path));
    if (!path || !path[0])
        return 0;
    return sk_os_owner_may_execute(path);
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
    char *with_exe = sk_concat(cand, ".exe", sk_added_after);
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

// The current directory, or the end of the run when it cannot be read.
// Each failure site passes its own line.
static char *current_dir(int line)
{
    char *cwd = sk_os_getcwd();
    if (!cwd) {
        if (errno == ENOMEM)
            fatal_exit(line, "memory exhausted");
        fatal_exit(line, "getcwd failed: %s", display_str(strerror(errno)));
    }
    return cwd;
}

// A new copy of the variable's value, or null when it is unset.
static char *env_value(const char *name)
{
    char *value = sk_os_getenv(name);
    if (!value && errno == ENOMEM)
        fatal_exit(__LINE__, "memory exhausted");
    return value;
}

// name in each element of PATH in turn (an empty one is the current
// directory): the first candidate that passes, or null.
static char *search_path(const char *name, int name_has_exe)
{
    char *path = env_value("PATH");
    char *found = NULL;
    for (const char *p = path; p && *p && !found;) {
        const char *end = sk_find_char(p, sk_list_sep);
        if (!end)
            end = p + strlen(p);
        char *cand;
        if (end > p) {
            cand = join_candidate(p, (size_t)(end - p), name);
        } else {
            char *cwd = current_dir(__LINE__);
            cand = join_candidate(cwd, strlen(cwd), name);
            free(cwd);
        }
        found = try_candidate(cand, name_has_exe);
        p = *end ? end + 1 : end;
    }
    free(path);
    return found;
}

// The one rule of both searches for whether a name has a directory, and so
// is taken from where it stands instead of along PATH: it holds a '/'. A
// '\' does not count, not even under DOS rules: bin\x.exe is searched
// for along PATH as a bare name is.
static int names_a_directory(const char *name)
{
    return sk_find_char(name, '/') != NULL;
}

char *find_executable(const char *name)
{
    debug_note(__LINE__, "(find_executable): %s\n", display_path(name));
    if (!name || !name[0])
        return NULL;

    int has_exe = sk_ends_in_exe(name);
    char *found;

    if (sk_is_absolute(name)) {
        found = try_candidate(must_strdup(name), has_exe);
        if (found)
            return found;
    }

    if (!names_a_directory(name)) {
        found = search_path(name, has_exe);
        if (found)
            return found;
    }

    char *cwd = current_dir(__LINE__);
    char *cand = join_candidate(cwd, strlen(cwd), name);
    free(cwd);
    return try_candidate(cand, has_exe);
}

char *own_file(const char *name)
{
    char *found = find_executable(name);
    // Without a name to go by, the running image is no answer either.
    if (!name || !name[0])
        return found;
    char *image = sk_os_own_image();
    if (!image) {
        // Out of memory is no answer about the image: the run ends as
        // everywhere else, before it could go on with the wrong file.
        if (errno == ENOMEM)
            fatal_exit(__LINE__, "memory exhausted");
        return found;
    }
    // Equal spellings need no question to the file system.
    if (found && (sk_streq(found, image) || sk_os_same_file(found, image))) {
        free(image);
        return found;
    }
    if (found)
        debug_note(__LINE__, "(main) the search found another file than the running image: %s\n",
                   image);
    else
        debug_note(__LINE__, "(main) the search found nothing; the running image is: %s\n",
                   image);
    free(found);
    return image;
}

char *find_tool(const char *name)
{
    const char *base = path_base(name);
    char *file = sk_concat(name, sk_dos_paths && !sk_find_char(base, '.') ? ".exe" : "", sk_added_after);
    // An absolute name is the file itself, as the launcher's own search
    // tries it first.
    if (sk_is_absolute(name) || names_a_directory(name))
        return file;
    // The name as it stands now, ".exe" and all: nothing more to try.
    char *found = search_path(file, 1);
    free(file);
    return found;
}

// Enough for any chain a system resolves itself; a cycle stops here.
enum { link_hops = 40 };

char *resolve_symlinks(const char *path)
{
    if (!path)
        return NULL;
    // Each link is followed as the companion script follows it: a relative
    // target counts from the link's own directory.
    char *cur = must_strdup(path);
    for (int hop = 0; hop < link_hops; hop++) {
        char *target = sk_os_read_link(cur);
        if (!target) {
            if (errno == ENOMEM)
                fatal_exit(__LINE__, "memory exhausted");
            break;
        }
        char *next;
        if (sk_is_absolute(target)) {
            next = must_strdup(target);
        } else {
            size_t dlen = (size_t)(path_base(cur) - cur);
            next = (char *)must_alloc(dlen + strlen(target) + 1);
            memcpy(next, cur, dlen);
            memcpy(next + dlen, target, strlen(target) + 1);
        }
        free(target);
        free(cur);
        cur = next;
    }
    return cur;
}

void sk_setenv(const char *name, const char *value)
{
    debug_note(__LINE__, "(sk_setenv) setting '%s' to '%s'\n",
               display_str(name), display_str(value));
    size_t nlen = strlen(name);
    size_t vlen = strlen(value);
    char *entry = (char *)must_alloc(nlen + vlen + 2);
    memcpy(entry, name, nlen);
    entry[nlen] = '=';
    memcpy(entry + nlen + 1, value, vlen + 1);
    // A successful entry belongs to the environment until the process ends.
    errno = 0;
    if (sk_os_putenv(entry) != 0) {
        // A variable that the environment refuses is let go without a word;
        // a lack of memory ends the run as it does everywhere else, or the
        // program would start without the variable and nobody would know.
        if (errno == ENOMEM)
            fatal_exit(__LINE__, "memory exhausted");
        free(entry);
    }
}

char *sk_resolve_dirs(const char *value, const char *dir)
{
    if (!value)
        return NULL;
    size_t relative = 0;
    for (const char *p = value; *p; p++)
        if ((p == value || p[-1] == sk_list_sep) && *p != sk_list_sep && !sk_is_absolute(p))
            relative++;
    if (!relative)
        return must_strdup(value);

    // The loader takes a relative entry from the program's current directory,
    // which the program may change: the entry must not depend on it.
    char *base;
    if (sk_is_absolute(dir)) {
        base = must_strdup(dir);
    } else {
        char *cwd = current_dir(__LINE__);
        size_t clen = strlen(cwd);
        // A root ("/", "C:\\") already ends in its separator.
        int sep = clen > 0 && sk_is_sep(cwd[clen - 1], sk_dos_paths);
        base = sk_concat(cwd, sep ? "" : "/", sk_added_after);
        free(cwd);
        char *joined = sk_concat(base, dir, sk_added_after);
        free(base);
        base = joined;
    }
    sk_native_slashes(base);
    size_t blen = strlen(base);
    char *out = (char *)must_alloc(strlen(value) + relative * blen + 1);
    char *o = out;
    for (const char *p = value; *p; p++) {
        if ((p == value || p[-1] == sk_list_sep) && *p != sk_list_sep && !sk_is_absolute(p)) {
            memcpy(o, base, blen);
            o += blen;
        }
        *o++ = *p;
    }
    *o = '\0';
    free(base);
    debug_note(__LINE__, "(sk_resolve_dirs) '%s' taken from '%s': '%s'\n", value, dir, out);
    return out;
}

// Shared by both updates; strip_trailing is the only difference.
static void update_path(const char *name, const char *value, int strip_trailing)
{
    if (!name || !name[0] || !value || !value[0])
        return;
    char *old = env_value(name);
    char *content = sk_concat(old, value, sk_added_before);
    // Alone, the value would end the list in an empty element: the current
    // directory to a loader. The exe form strips every trailing one anyway.
    int alone = !old || !old[0];
    free(old);
    if (strip_trailing || alone) {
        size_t len = strlen(content);
        while (len > 0 && content[len - 1] == sk_list_sep)
            content[--len] = '\0';
    }
    sk_setenv(name, content);
    free(content);
}

void sk_update_exe_path(const char *name, const char *value)
{
    debug_note(__LINE__,
               "(sk_update_exe_path) modifying '%s' by prepending '%s'\n",
               display_str(name), display_str(value));
    update_path(name, value, 1);
}

void sk_update_lib_path(const char *name, const char *value)
{
    debug_note(__LINE__,
               "(sk_update_lib_path) modifying '%s' by prepending '%s'\n",
               display_str(name), display_str(value));
    update_path(name, value, 0);
}

void sk_prepend_exe_dirs(const char *name, const char *value, const char *dir)
{
    char *dirs = sk_resolve_dirs(value, dir);
    sk_update_exe_path(name, dirs);
    free(dirs);
}

void sk_prepend_lib_dirs(const char *name, const char *value, const char *dir)
{
    char *dirs = sk_resolve_dirs(value, dir);
    sk_update_lib_path(name, dirs);
    free(dirs);
}
