// A tool for a launcher to run its program under, as a debugger or a
// checker would be: it writes what it received on standard error, one
// "tool arg <i> <hex>" line for each argument (UTF-8) and "tool env
// SK_RUN_UNDER <hex>" or "tool env SK_RUN_UNDER unset", then starts the
// arguments after the first "--" and ends with that program's status.
#include "platform/spawn_args.h"
#include "platform/wtf8.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void print_hex(const char *label, const char *s)
{
    fprintf(stderr, "tool %s ", label);
    for (const unsigned char *p = (const unsigned char *)s; *p; p++)
        fprintf(stderr, "%02x", *p);
    fputc('\n', stderr);
}

int wmain(int argc, wchar_t **wargv)
{
    char **argv = (char **)calloc((size_t)argc + 1, sizeof *argv);
    int rest = 0;
    for (int i = 0; i < argc; i++) {
        argv[i] = sk_wtf8_dup((const sk_wchar *)wargv[i]);
        char label[32];
        snprintf(label, sizeof label, "arg %d", i);
        print_hex(label, argv[i]);
        if (!rest && i > 0 && strcmp(argv[i], "--") == 0)
            rest = i + 1;
    }
    wchar_t value[32768];
    DWORD n = GetEnvironmentVariableW(L"SK_RUN_UNDER", value, 32768);
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        fputs("tool env SK_RUN_UNDER unset\n", stderr);
    } else {
        char *v = sk_wtf8_dup((const sk_wchar *)value);
        print_hex("env SK_RUN_UNDER", v);
    }
    fflush(stderr);
    if (!rest || rest >= argc)
        return 0;

    char *line = sk_command_line(argv + rest);
    wchar_t *wline = (wchar_t *)sk_wide_dup(line);
    STARTUPINFOW si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(wargv[rest], wline, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi))
        return 126;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return (int)code;
}
