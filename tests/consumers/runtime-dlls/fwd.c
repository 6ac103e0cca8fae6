/* libfwd.dll: its export fwdfn is libtarget.dll's realfn (fwd.def). */
int fwd_own(void)
{
    return 0;
}
