// The Windows launchers as processes: every exit code, a launcher that is
// terminated, console control events, the launcher's choice of its own
// file, and a program that cannot start.
#include "launch_support.h"
#include "run_wide.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace sk_test;
namespace fs = std::filesystem;

TEST(Process, Placeholder)
{
}
