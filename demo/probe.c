/* A program of the demo build tree. It reports exactly what it received,
   one item a line, every string hex-encoded so that any byte survives:

     probe <name>
     lib <library name, or "none">
     cmdline <hex>                  (Windows: the raw command line)
     argc <n>
     arg <i> <hex>                  (i from 0)
     env <NAME> <hex> | env <NAME> unset
     end

   and exits with the status in PROBE_EXIT (0 when unset). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
/* Arguments must arrive as typed: "*" stays "*". */
int _dowildcard = 0;
#endif

#ifdef PROBE_USES_LIB
#include "libprobe.h"
#else
static const char *probe_lib_name(void)
{
    return "none";
}

static void probe_hex(const char *s, char *out)
{
    static const char digits[] = "0123456789abcdef";
    for (; *s; s++) {
        unsigned char c = (unsigned char)*s;
        *out++ = digits[c >> 4];
        *out++ = digits[c & 15];
    }
    *out = '\0';
}
#endif

static void print_hex(const char *label, const char *s)
{
    char *buf = (char *)malloc(2 * strlen(s) + 1);
    if (!buf) {
        fputs("probe: out of memory\n", stderr);
        exit(70);
    }
    probe_hex(s, buf);
    printf("%s %s\n", label, buf);
    free(buf);
}

int main(int argc, char **argv)
{
    static const char *const names[] = {"PATH", "BIN_SH", "DUALCASE", "LD_LIBRARY_PATH"};
    char label[64];
    int i;

#ifdef _WIN32
    _setmode(1, _O_BINARY);
#endif
    printf("probe %s\n", PROBE_NAME);
    printf("lib %s\n", probe_lib_name());
#ifdef _WIN32
    print_hex("cmdline", GetCommandLineA());
#endif
    printf("argc %d\n", argc);
    for (i = 0; i < argc; i++) {
        snprintf(label, sizeof label, "arg %d", i);
        print_hex(label, argv[i]);
    }
    for (i = 0; i < (int)(sizeof names / sizeof names[0]); i++) {
        const char *v = getenv(names[i]);
        snprintf(label, sizeof label, "env %s", names[i]);
        if (v)
            print_hex(label, v);
        else
            printf("%s unset\n", label);
    }
    printf("end\n");
    if (fflush(stdout) != 0)
        return 71;
    return getenv("PROBE_EXIT") ? atoi(getenv("PROBE_EXIT")) : 0;
}
