// sk-launcher --needed-dlls: the walk of programs' DLLs for an install,
// one escaped line per DLL met (its kinds, and when the status is 2: the
// manual page, sk-launcher(1), and the README's "Installing a program and
// its DLLs"). The words are read by parse_walk_args (launcher_args.h);
// returns the status to end with.
#ifndef SK_STAMP_NEEDED_DLLS_H
#define SK_STAMP_NEEDED_DLLS_H

#include "launcher_args.h"

int sk_needed_dlls(const sk_stamp::walk_args &args);

#endif
