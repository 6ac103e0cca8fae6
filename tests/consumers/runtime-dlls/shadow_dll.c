/* A DLL of the project's named like one of the sysroot's,
 * libgpg-error-0.dll. */
__declspec(dllexport) const char *shadow_owner(void)
{
    return "the project's libgpg-error-0";
}
