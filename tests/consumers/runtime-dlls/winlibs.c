/* DLLs of Windows itself that are no known DLLs (bcrypt, version,
 * iphlpapi), and zlib1.dll of the sysroot, which Debian's wine has in its
 * system directory too but Windows has not. */
#include <windows.h>
#include <bcrypt.h>
#include <iphlpapi.h>
#include <stdio.h>

/* The sysroot has zlib1.dll without its headers (it comes with wine). */
const char *zlibVersion(void);

int main(void)
{
    unsigned char r[4];
    DWORD handle, n = 0;
    if (BCryptGenRandom(NULL, r, sizeof r, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        return 1;
    GetFileVersionInfoSizeA("kernel32.dll", &handle);
    GetNumberOfInterfaces(&n);
    printf("zlib %s\n", zlibVersion());
    return 0;
}
