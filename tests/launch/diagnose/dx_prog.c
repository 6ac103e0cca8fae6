/* The programs of the diagnosis fixtures; DX_CALLS names the one function
   each imports, which decides the DLL it needs. */
#include <stdio.h>

__declspec(dllimport) int DX_CALLS(void);

int main(void)
{
    printf("%d\n", DX_CALLS());
    return 0;
}
