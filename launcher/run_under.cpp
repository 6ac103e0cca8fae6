#include "run_under.h"

#include "locate/locate.h"
#include "platform/platform.h"
#include "support/support.h"

#include <errno.h>
#include <stdlib.h>

const char sk_run_under_option[16] = "--sk-run-under=";
// The entry that removes the variable and, cut at its '=' for the look-up,
// the variable's name: one string less in an image that counts its bytes.
static char run_under_entry[] = "SK_RUN_UNDER=";
static const size_t name_len = sizeof run_under_entry - 2;

char **sk_run_under(const char *option, const char *program, char **args, const char **file)
{
    *file = program;
    run_under_entry[name_len] = '\0';
    char *var = sk_os_getenv(run_under_entry);
    run_under_entry[name_len] = '=';
    if (var ? sk_os_unsetenv(run_under_entry) != 0 : errno == ENOMEM)
        sk_memory_exhausted();
    const char *line = option ? option : var;
    if (!line)
        return args;
    // Named as it was given: "SK_RUN_UNDER=LINE" or "--sk-run-under=LINE".
    const char *given = option ? sk_run_under_option : run_under_entry;
    debug_note(__LINE__, "(run_under) %s%s\n", given, line);

    int unclosed;
    char **words = sk_os_split_command(line, &unclosed);
    if (!words && !unclosed)
        sk_memory_exhausted();
    if (!words)
        fatal_exit(__LINE__, "unclosed quote in %s%s", given, line);
    if (!words[0])
        return args;
    char *found = find_tool(words[0]);
    debug_note(__LINE__, "(run_under) tool: %s\n", display_str(found));
    if (!found)
        return sk_run_under_failed(option, words[0], NULL);
    *file = found;

    size_t k = 0;
    while (words[k])
        k++;
    size_t n = 1;
    while (args[n])
        n++;
    // The tool's words, the program, and the program's arguments after its
    // argv[0], with args' null at the end.
    char **run = (char **)must_alloc((k + n + 1) * sizeof(char *));
    for (size_t i = 0; i < k; i++) {
        run[i] = words[i];
        debug_note(__LINE__, "(run_under) tool argv[%d]: %s\n", (int)i, words[i]);
    }
    run[k] = (char *)program;
    for (size_t i = 1; i <= n; i++)
        run[k + i] = args[i];
    return run;
}

// One line that the user sees without --sk-debug: the seed's silence is
// the program's, and a tool is the user's own choice.
static void tell(int line, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    sk_diag_vnote(line, fmt, ap);
    va_end(ap);
}

char **sk_run_under_failed(const char *option, const char *tool, const char *why)
{
    const char *named_by = option ? "--sk-run-under" : "SK_RUN_UNDER";
    if (why)
        tell(__LINE__, "%s: the tool \"%s\" could not be started: %s\n", named_by, tool, why);
    else
        tell(__LINE__, "%s: the tool \"%s\" was not found along PATH\n", named_by, tool);
    return NULL;
}
