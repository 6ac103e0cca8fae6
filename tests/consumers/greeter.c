/* The consumers' own program: it imports libgreet, so started directly from
   .libs it does not find its DLL; through its launcher it does. It prints
   the library's text and its arguments, one a line, and exits with 0. */
#include <stdio.h>

#include "greet.h"

int main(int argc, char **argv)
{
    int i;
    printf("%s\n", greet_text());
    for (i = 1; i < argc; i++)
        printf("arg %s\n", argv[i]);
    return 0;
}
