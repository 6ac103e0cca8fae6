/* A program on a DLL of the system that is no known DLL: version.dll is
 * found in the system directory, and is the system's all the same. */
#include <windows.h>

int main(void)
{
    DWORD handle;
    return GetFileVersionInfoSizeA("kernel32.dll", &handle) ? 0 : 1;
}
