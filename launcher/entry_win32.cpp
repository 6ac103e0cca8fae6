// The Windows entry point, apart from the platform layer so that test
// programs can link that layer and keep their own main.
#include "launcher.h"

#include "platform/wtf8.h"
#include "support/support.h"

#include <stdlib.h>

// The wide entry point: the arguments exactly as the caller passed them,
// not as the ANSI code page can show them.
extern "C" int wmain(int argc, wchar_t **wargv)
{
    char **argv = (char **)malloc(((size_t)argc + 1) * sizeof *argv);
    if (!argv)
        sk_memory_exhausted();
    for (int i = 0; i < argc; i++) {
        argv[i] = sk_wtf8_dup(wargv[i]);
        if (!argv[i])
            sk_memory_exhausted();
    }
    argv[argc] = NULL;
    return sk_main(argc, argv);
}
