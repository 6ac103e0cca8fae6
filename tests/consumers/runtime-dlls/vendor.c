/* A vendor's DLL and the program on it. The DLL imports a DLL by a long
 * name, which the test overwrites in the built DLL with a hostile one, as
 * a DLL from elsewhere may hold; the install must then refuse it and write
 * nothing. */
#if defined(VENDOR_DEP)
__declspec(dllexport) int vendor_dep_value(void)
{
    return 1;
}
#elif defined(VENDOR_DLL)
__declspec(dllimport) int vendor_dep_value(void);

__declspec(dllexport) int vendor_value(void)
{
    return vendor_dep_value() + 1;
}
#else
__declspec(dllimport) int vendor_value(void);

int main(void)
{
    return vendor_value() == 2 ? 0 : 1;
}
#endif
