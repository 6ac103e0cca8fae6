#include "launcher.h"

#include "launch_config.h"

#include <string.h>

int write_script_text(FILE *out)
{
    // A build tool that reads the script must never take a truncated text
    // for the whole: every write and the final flush are checked.
    size_t len = strlen(sk_config.script_text);
    if (fwrite(sk_config.script_text, 1, len, out) != len)
        return -1;
    if (fflush(out) != 0 || ferror(out))
        return -1;
    return 0;
}
