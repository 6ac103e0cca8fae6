/* Preloaded into a native launcher: counts the calls of malloc made from the
   launcher's own code and fails the Nth of them.

     SK_FAIL_MALLOC_AT=N       the Nth call answers null with ENOMEM
     SK_MALLOC_COUNT_FILE=F    the number of calls is written to F at exit

   Calls from the C library (the environment's own table that putenv grows,
   stdio buffers) are not the launcher's allocations and pass through. The
   program that the launcher starts runs without this: the constructor takes
   the variables out of the environment that the launcher passes on. A
   launcher that execs its program never reaches its exit, so the count is
   also written just before the exec. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void *__libc_malloc(size_t size);

static unsigned long fail_at;
static unsigned long calls;
static char count_file[4096];
static uintptr_t text_lo, text_hi;

/* The first object is the main program: its executable segment bounds the
   callers that count. */
static int find_program_text(struct dl_phdr_info *info, size_t size, void *data)
{
    (void)size;
    (void)data;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) *ph = &info->dlpi_phdr[i];
        if (ph->p_type == PT_LOAD && (ph->p_flags & PF_X)) {
            text_lo = info->dlpi_addr + ph->p_vaddr;
            text_hi = text_lo + ph->p_memsz;
        }
    }
    return 1;
}

__attribute__((constructor)) static void start(void)
{
    const char *at = getenv("SK_FAIL_MALLOC_AT");
    const char *file = getenv("SK_MALLOC_COUNT_FILE");
    fail_at = at ? strtoul(at, NULL, 10) : 0;
    if (file && strlen(file) < sizeof count_file)
        strcpy(count_file, file);
    dl_iterate_phdr(find_program_text, NULL);
    unsetenv("LD_PRELOAD");
    unsetenv("SK_FAIL_MALLOC_AT");
    unsetenv("SK_MALLOC_COUNT_FILE");
}

static void write_count(void)
{
    if (!count_file[0])
        return;
    char buf[32];
    int len = snprintf(buf, sizeof buf, "%lu\n", calls);
    int fd = open(count_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        if (write(fd, buf, (size_t)len) != len)
            unlink(count_file);
        close(fd);
    }
}

__attribute__((destructor)) static void report(void)
{
    write_count();
}

/* The real execv, found past this object. */
int execv(const char *path, char *const argv[])
{
    static int (*real_execv)(const char *, char *const[]);
    if (!real_execv)
        real_execv = (int (*)(const char *, char *const[]))dlsym(RTLD_NEXT, "execv");
    write_count();
    return real_execv(path, argv);
}

void *malloc(size_t size)
{
    uintptr_t caller = (uintptr_t)__builtin_return_address(0);
    if (caller >= text_lo && caller < text_hi && ++calls == fail_at) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}
