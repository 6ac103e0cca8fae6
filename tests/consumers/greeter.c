/* The consumers' own program: it imports libgreet, which imports libinner,
   so started directly from .libs it does not find its DLLs; through its
   launcher it does. It prints both libraries' texts and its arguments, one
   a line, and exits with 0. */
#include <stdio.h>

#include "greet.h"

int main(int argc, char **argv)
{
    int i;
    printf("%s\n", greet_text());
    printf("%s\n", greet_inner_text());
    for (i = 1; i < argc; i++)
        printf("arg %s\n", argv[i]);
    return 0;
}
