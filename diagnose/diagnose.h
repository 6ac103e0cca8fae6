// Saying why a program could not start. Windows only: natively the dynamic
// loader names a missing library itself, and the launcher has become its
// program by then.
#ifndef SK_DIAGNOSE_H
#define SK_DIAGNOSE_H

// Called with the program's exit status once it has ended. For a status of
// the loader's start-up failures (a DLL or an entry point not found, an
// image of the wrong kind, a DLL's initialisation failed, and wine's stub
// for a missing entry point), reads the import tables of program and of
// the DLLs it would load, by the loader's search order with the PATH that
// the program was given, and writes each cause found to standard error
// under the diagnostics' prefix. Any other status returns at once. Writes
// nothing when it finds no cause; never ends the process.
void sk_explain_status(const char *program, unsigned status);

#endif
