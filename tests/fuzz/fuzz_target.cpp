// One libFuzzer entry point per target; SK_FUZZ_CHECK names the check.
#include "fuzz_checks.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string err = SK_FUZZ_CHECK(data, size);
    if (!err.empty()) {
        fprintf(stderr, "mismatch: %s\n", err.c_str());
        abort();
    }
    return 0;
}
