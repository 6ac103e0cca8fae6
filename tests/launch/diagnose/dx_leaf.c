/* The DLL at the bottom of the diagnosis fixtures: libdxleaf-1.dll. Built
   three times under one name: the current one (DX_LEAF_NEW: one function
   more), an older one without that function, and a 32-bit one. */
__declspec(dllexport) int dx_leaf_value(void)
{
    return 7;
}

#ifdef DX_LEAF_NEW
__declspec(dllexport) int dx_leaf_new(void)
{
    return 8;
}
#endif
