/* The DLL that libfwd.dll forwards its one export to: no import table
 * names it. */
__declspec(dllexport) int realfn(void)
{
    return 7;
}
