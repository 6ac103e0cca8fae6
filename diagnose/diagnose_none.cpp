// Natively the launcher execs its program, and the dynamic loader names a
// library it cannot find: there is nothing to add.
#include "diagnose.h"

void sk_explain_status(const char *, unsigned)
{
}
