/* A program that imports a forwarded export: the loader takes it from the
 * DLL the forwarder names. */
#include <stdio.h>

__declspec(dllimport) int fwdfn(void);

int main(void)
{
    printf("fwd %d\n", fwdfn());
    return 0;
}
