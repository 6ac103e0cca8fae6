// The start-up driver, as the suite uses it, kills a shell that does not
// end in time, with all it started, and says so.
#include "script_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>

TEST(ScriptRunner, KillsAShellPastItsTimeLimit)
{
    // The background sleep holds the output pipe: only killing the whole
    // group lets the runner return.
    child_result r = run_argv({"/bin/sh", "-c", "sleep 300 & sleep 300"}, base_env(), "", 500);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, "/bin/sh did not end within 0.5 s; the driver killed it and all it started");
    EXPECT_EQ(r.err, "");

    child_result quick = run_argv({"/bin/sh", "-c", "exit 4"}, base_env(), "", 20000);
    EXPECT_FALSE(quick.timed_out);
    EXPECT_TRUE(quick.started) << quick.error;
    EXPECT_EQ(quick.status, 4);
}
