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
    /* What the byte holds now is the allocator's (glibc keeps a list
       pointer there): only that it was read is told. */
    volatile char byte = block[0];
    (void)byte;
    printf("read\n");
    return 0;
}
