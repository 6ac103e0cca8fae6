// The routines under test report through the launcher's record; a plain one.
#include "launcher/launch_config.h"

launch_config sk_config = {
    "fuzz.exe", "", "", "", "PATH", "./.libs/sk-fuzz", "",
};
