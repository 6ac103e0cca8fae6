/* A program on DLLs of the system that are no known DLLs: version.dll,
 * bcrypt.dll and iphlpapi.dll, which every Windows has, found in a system
 * directory or not. */
#include <windows.h>
#include <bcrypt.h>
#include <iphlpapi.h>

int main(void)
{
    DWORD handle, n = 0;
    unsigned char r[4];
    GetNumberOfInterfaces(&n);
    if (BCryptGenRandom(NULL, r, sizeof r, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        return 1;
    return GetFileVersionInfoSizeA("kernel32.dll", &handle) ? 0 : 1;
}
