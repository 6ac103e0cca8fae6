/* Calls what only the project's libgpg-error-0.dll exports: the
 * sysroot's would fail the start. */
#include <stdio.h>

__declspec(dllimport) const char *shadow_owner(void);

int main(void)
{
    printf("%s\n", shadow_owner());
    return 0;
}
