/* libdxinit-1.dll: a DLL whose initialisation fails. */
#include <windows.h>

__declspec(dllexport) int dx_init_value(void)
{
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE dll, DWORD reason, LPVOID reserved)
{
    (void)dll;
    (void)reserved;
    return reason != DLL_PROCESS_ATTACH;
}
