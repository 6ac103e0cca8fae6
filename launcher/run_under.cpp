#include "run_under.h"

#include "launch_config.h"

#include "locate/locate.h"
#include "platform/platform.h"
#include "support/support.h"

#include <errno.h>
#include <stdlib.h>

const char sk_run_under_option[16] = "--sk-run-under=";
static const char run_under_var[] = "SK_RUN_UNDER";

char **sk_run_under(const char *option, const char *program, char **args, const char **file)
{
    const char *tag = sk_config.source_tag;
    *file = program;
    char *var = sk_os_getenv(run_under_var);
    if (!var && errno == ENOMEM)
        fatal_exit(tag, __LINE__, "memory exhausted");
    if (var && sk_os_unsetenv(run_under_var) != 0)
        fatal_exit(tag, __LINE__, "memory exhausted");
    const char *line = option ? option : var;
    if (!line)
        return args;
    debug_note(tag, __LINE__, "(run_under) the tool's command line, from %s: %s\n",
               option ? "--sk-run-under" : run_under_var, display_str(line));

    int unclosed;
    char **words = sk_os_split_command(line, &unclosed);
    if (!words) {
        if (unclosed)
            fatal_exit(tag, __LINE__, "the tool's command line has an unclosed quote: %s",
                       display_str(line));
        fatal_exit(tag, __LINE__, "memory exhausted");
    }
    if (!words[0]) {
        debug_note(tag, __LINE__, "(run_under) no words: no tool\n");
        return args;
    }
    char *found = find_tool(words[0]);
    if (!found) {
        debug_note(tag, __LINE__, "(run_under) no tool '%s' found\n", display_str(words[0]));
        return NULL;
    }
    debug_note(tag, __LINE__, "(run_under) tool: %s\n", display_str(found));
    *file = found;

    size_t k = 0;
    while (words[k])
        k++;
    size_t n = 0;
    while (args[n + 1])
        n++;
    char **run = (char **)must_alloc((k + n + 2) * sizeof(char *));
    for (size_t i = 0; i < k; i++) {
        run[i] = words[i];
        debug_note(tag, __LINE__, "(run_under) tool argv[%d]: %s\n", (int)i, display_str(words[i]));
    }
    run[k] = (char *)program;
    for (size_t i = 1; i <= n; i++)
        run[k + i] = args[i];
    run[k + n + 1] = NULL;
    return run;
}
