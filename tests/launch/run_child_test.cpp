// The start-up driver's time limit: a child that does not end in time is
// killed with all it started, and the result says so, naming the program.
#include "launch_support.h"
#include "run_child.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#include <fstream>
#endif

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

struct limit_case {
    const char *name;
    const char *mode;
    int timeout_ms;
    bool timed_out;
    int status;          // when it ends in time
    const char *limit;   // the limit as the error text gives it
};

const limit_case limit_cases[] = {
    {"a child that sleeps", "sleep", 500, true, 0, "0.5 s"},
    {"a child that closes its output, then sleeps", "quiet", 500, true, 0, "0.5 s"},
    {"a child whose own child holds the output", "spawn", 1500, true, 0, "1.5 s"},
    {"a child that ends in time", "exit", 20000, false, 3, ""},
};

// True once the process is gone (a zombie counts: it no longer runs).
bool process_gone(long pid)
{
#ifdef _WIN32
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, (DWORD)pid);
    if (!h)
        return true;
    bool ended = WaitForSingleObject(h, 5000) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
#else
    for (int i = 0; i < 500; i++) {
        if (kill((pid_t)pid, 0) != 0)
            return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pid_field, comm, state;
        if (stat >> pid_field >> comm >> state && state == "Z")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
#endif
}

TEST(RunChild, TimeLimit)
{
    const std::string sleeper = sk_test::host_path(SK_TEST_SLEEPER);
    for (const limit_case &c : limit_cases) {
        SCOPED_TRACE(c.name);
        sk_test::child_request req;
        req.program = sleeper;
        req.argv = {sleeper, c.mode};
        req.env = sk_test::current_environment();
        req.timeout_ms = c.timeout_ms;
        sk_test::child_result r = sk_test::run_child(req);
        EXPECT_EQ(r.timed_out, c.timed_out) << r.error;
        if (!c.timed_out) {
            EXPECT_TRUE(r.started) << r.error;
            EXPECT_EQ(r.status, c.status);
            continue;
        }
        EXPECT_FALSE(r.started);
        EXPECT_EQ(r.error, sleeper + " did not end within " + c.limit +
                               "; the driver killed it and all it started");
#ifdef _WIN32
        EXPECT_EQ(r.status, 1); // the code the driver ends the job with
#else
        EXPECT_EQ(r.signal, SIGKILL);
        EXPECT_EQ(r.status, 128 + SIGKILL);
#endif
        if (std::string(c.mode) == "spawn") {
            char *end = nullptr;
            long pid = std::strtol(r.out.c_str(), &end, 10);
            ASSERT_TRUE(pid > 0 && end && (*end == '\n' || *end == '\r')) << "no process id in: " << r.out;
            EXPECT_TRUE(process_gone(pid)) << "the child's child " << pid << " still runs";
        }
    }
}

} // namespace
