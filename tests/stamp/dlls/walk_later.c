/* DLLs that a program loads after it has started: one delay-loaded
 * (walk_delayed.def gives its delay-load import library), and one that
 * another's export is forwarded to (walk_forward.def). */
#if defined(WALK_DELAYED_DLL)
__declspec(dllexport) int walk_delayed_value(void)
{
    return 5;
}
#elif defined(WALK_TARGET_DLL)
__declspec(dllexport) int realfn(void)
{
    return 7;
}
#elif defined(WALK_FORWARD_DLL)
int walk_forward_own(void)
{
    return 0;
}
#else
__declspec(dllimport) int walk_delayed_value(void);
__declspec(dllimport) int fwdfn(void);

int main(void)
{
    return walk_delayed_value() + fwdfn() == 12 ? 0 : 1;
}
#endif
