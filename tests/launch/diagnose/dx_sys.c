/* A program of the diagnosis fixtures that imports a DLL of the system's
   own, version.dll, which wine keeps as its builtin copy in system32. */
#include <stdio.h>
#include <windows.h>

int main(void)
{
    printf("%d\n", GetFileVersionInfoSizeW(L"kernel32.dll", NULL) > 0);
    return 0;
}
