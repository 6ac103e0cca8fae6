/* libdxmid-1.dll: a DLL between the program and libdxleaf-1.dll. */
__declspec(dllimport) int dx_leaf_value(void);

__declspec(dllexport) int dx_mid_value(void)
{
    return dx_leaf_value() + 1;
}
