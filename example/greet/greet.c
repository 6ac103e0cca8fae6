/*
 * Formats the caller's string into one greeting line on standard output.
 */
#include "greet.h"

#include <stdio.h>

void greet(const char *who)
{
    printf("hello, %s\n", who);
}
