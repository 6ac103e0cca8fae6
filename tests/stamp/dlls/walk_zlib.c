/* A program on the sysroot's zlib1.dll, a name that wine's system
 * directory has too, and Windows' has not. */
#include <stdio.h>

__declspec(dllimport) const char *zlibVersion(void);

int main(void)
{
    printf("%s\n", zlibVersion());
    return 0;
}
