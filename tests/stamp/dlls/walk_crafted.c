/* A DLL by a long name, and the program that imports it: the test writes
 * other names over that name in copies of the program, as a hostile
 * import table would hold them. */
#ifdef WALK_CRAFTED_DLL
__declspec(dllexport) int walk_crafted_value(void)
{
    return 3;
}
#else
__declspec(dllimport) int walk_crafted_value(void);

int main(void)
{
    return walk_crafted_value() == 3 ? 0 : 1;
}
#endif
