// The names in sk-launcher's options table, one a line: what the manual
// page and the README's reference must name (tests/doc/option_names.cmake).
#include "launcher_args.h"

#include <stdio.h>

int main()
{
    for (size_t i = 0; i < sk_stamp::launcher_option_count; i++)
        printf("%s\n", sk_stamp::launcher_options[i].name);
    return fflush(stdout) == 0 ? 0 : 1;
}
