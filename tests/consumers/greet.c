/* The consumers' own library: a DLL that exists only in their build tree,
   and needs another one, libinner, from a directory of its own. */
#include "greet.h"
#include "inner.h"

const char *greet_text(void)
{
    return "hello from libgreet";
}

const char *greet_inner_text(void)
{
    return inner_text();
}
