/* Reads a block after freeing it: memcheck's "Invalid read", found only
   where a checker runs this program. */
#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    char *volatile block = malloc(16);
    if (!block)
        return 2;
    block[0] = 'x';
    free(block);
    printf("read %d\n", block[0] != 0);
    return 0;
}
