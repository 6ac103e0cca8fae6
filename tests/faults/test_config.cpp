// The support routines report through the launcher's record; a plain one.
#include "launcher/launch_config.h"

const launch_config sk_config = {
    "faults.exe", "", "", "", "PATH", "%%%MAGIC EXE variable%%%", "./.libs/sk-faults", "",
};
