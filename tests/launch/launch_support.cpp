/*
 * Builds the paths the launch tests use from directories fixed at compile time, each passed
 * through host_path() first.
 */
#include "launch_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace sk_test {

std::string launcher_dir()
{
    return host_path(SK_TEST_LAUNCHER_DIR);
}

std::string lib_dir()
{
    return host_path(SK_TEST_LIB_DIR);
}

std::string launcher_file(const std::string &name)
{
    return join(launcher_dir(), name + launcher_suffix);
}

std::string program_file(const std::string &name)
{
    return join(join(launcher_dir(), ".libs"), name + program_suffix);
}

std::string script_file(const std::string &name)
{
    // "name=path;name=path..." from the build.
    std::istringstream in(SK_TEST_SCRIPT_FILES);
    std::string item;
    // Comparing the "=" as well keeps probe_alder from matching an item that starts with
    // probe_alder_mt=; the first match wins.
    while (std::getline(in, item, ';'))
        if (item.compare(0, name.size() + 1, name + "=") == 0)
            return host_path(item.substr(name.size() + 1));
    // ADD_FAILURE marks the test failed but does not stop it, so the caller carries on with an
    // empty path.
    ADD_FAILURE() << "no script file known for " << name;
    return "";
}

std::string scratch_dir()
{
    return fresh_test_dir(host_path(SK_TEST_SCRATCH_DIR));
}

} // namespace sk_test
