/* The consumers' own library: a DLL that exists only in their build tree. */
#include "greet.h"

const char *greet_text(void)
{
    return "hello from libgreet";
}
