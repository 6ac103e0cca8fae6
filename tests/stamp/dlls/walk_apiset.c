/* A DLL by an API set's name, and the program that imports it: the loader
 * maps the name itself, so no file of that name is ever looked for. */
#ifdef WALK_APISET_DLL
__declspec(dllexport) int walk_apiset_value(void)
{
    return 7;
}
#else
__declspec(dllimport) int walk_apiset_value(void);

int main(void)
{
    return walk_apiset_value() == 7 ? 0 : 1;
}
#endif
