/* The library of the consumers' library: the program does not link it, but
   libgreet does not load without it. */
#include "inner.h"

const char *inner_text(void)
{
    return "hello from libinner";
}
