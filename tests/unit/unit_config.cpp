// The launch_config that the core routines read (their diagnostics carry
// its source_tag); the suite plays the part of a launcher named "unit".
#include "launcher/launch_config.h"

launch_config sk_config = {
    "unit.exe",
    "",
    "",
    "",
    "",
    "./.libs/sk-unit",
    "#!/bin/sh\n",
};
