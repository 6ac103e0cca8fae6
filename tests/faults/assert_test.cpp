// drop_suffix guards its arguments with the assertion facility, which stays
// on in the delivered launchers: a null argument names the failed condition,
// the one for str first, and aborts the process.
#include "support/support.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

#ifdef _WIN32
// msvcrt's abort ends the process with status 3.
const ::testing::ExitedWithCode aborted(3);
#else
const ::testing::KilledBySignal aborted(SIGABRT);
#endif

TEST(DropSuffixDeathTest, NullStringIsTestedFirst)
{
    EXPECT_EXIT(drop_suffix(nullptr, nullptr), aborted, "str != NULL");
}

TEST(DropSuffixDeathTest, NullSuffix)
{
    char name[] = "tool.exe";
    EXPECT_EXIT(drop_suffix(name, nullptr), aborted, "pat != NULL");
}

TEST(DropSuffixDeathTest, ReportNamesTheSourceFile)
{
    EXPECT_EXIT(drop_suffix(nullptr, ".exe"), aborted, "support/support\\.cpp");
}

} // namespace
