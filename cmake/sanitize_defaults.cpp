// Linked into the launchers of the sanitizer tree only. A launcher keeps
// some blocks until it ends, by design: the program's argument vector and
// path, and the entries
// handed to putenv (one that a later putenv of the same name replaces is no
// longer reachable, yet the environment may not give it back). The leak
// check would report them at every exit, so it is off for the launchers;
// every other check stays on, and so does the leak check of the tests,
// which start the launchers with environments of their own.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}
