/*
 * Exports one constant, which needs_gone.c turns into its exit code.
 */
#ifdef _WIN32
__declspec(dllexport)
#endif
int gone_value(void)
{
    return 1;
}
