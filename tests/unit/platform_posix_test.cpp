// sk_os_putenv on POSIX builds a new environ instead of calling putenv
// (the launcher's footprint); these tests hold it to putenv's behaviour and
// check that libc and a started child still see the environment it leaves.
#include "platform/platform.h"
#include "unit_util.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <errno.h>
#include <stdlib.h>

#include <string>
#include <vector>

// POSIX leaves this declaration to the program; no standard header has to provide it.
extern char **environ;

namespace {

// Gives each test an environment of its own and puts the real one back.
class Environ : public ::testing::Test {
protected:
    void SetUp() override { saved_ = environ; }
    // Runs before the fixture's members are destroyed, so environ does not outlast the arrays it
    // points into.
    void TearDown() override { environ = saved_; }

    // Installs entries as the environment. The pointers lead into strings_, so that vector must
    // not be changed until the next call replaces them all.
    void use(const std::vector<std::string> &entries)
    {
        strings_ = entries;
        pointers_.clear();
        for (std::string &s : strings_)
            pointers_.push_back(&s[0]);
        // The null ends the list; with no entries it is the only element, which gives an empty
        // environment rather than a null environ.
        pointers_.push_back(nullptr);
        environ = pointers_.data();
    }

    // Copies the entries out so they can be compared by value. A null environ reads as empty.
    static std::vector<std::string> current()
    {
        std::vector<std::string> out;
        for (char **e = environ; e && *e; e++)
            out.push_back(*e);
        return out;
    }

private:
    // The arrays the setter makes are let go when a test puts the real
    // environment back, as a process that replaces environ would.
    keep_env_entries kept_;
    char **saved_ = nullptr;
    std::vector<std::string> strings_;
    std::vector<char *> pointers_;
};

// A name has to match up to its equals sign: PA and PATH are different variables in either
// direction. Only the first match is replaced, so A=1, A=2 with A=9 put gives A=9, A=2.
TEST_F(Environ, PutsTheEntryWherePutenvWould)
{
    struct Row {
        const char *why;
        std::vector<std::string> before;
        const char *entry;
        std::vector<std::string> after;
    };
    const Row rows[] = {
        {"replaces in place", {"A=1", "B=2"}, "A=9", {"A=9", "B=2"}},
        {"adds at the end", {"A=1", "B=2"}, "C=3", {"A=1", "B=2", "C=3"}},
        {"a shorter name is another variable", {"PATH=/x"}, "PA=1", {"PATH=/x", "PA=1"}},
        {"a longer name is another variable", {"PA=1", "PATH=/x"}, "PATH=/y", {"PA=1", "PATH=/y"}},
        {"empty environment, empty value", {}, "A=", {"A="}},
        {"only the first of two equal names", {"A=1", "A=2"}, "A=9", {"A=9", "A=2"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        use(row.before);
        // The environment keeps pointing into this string after the call, so it has to live until
        // current() has read it. The next use() or TearDown drops the pointer before anything
        // reads it again.
        std::string entry = row.entry;
        ASSERT_EQ(0, sk_os_putenv(&entry[0]));
        EXPECT_EQ(row.after, current());
    }
}

TEST_F(Environ, TheEntryItselfBelongsToTheEnvironment)
{
    use({"A=1"});
    // Static, because the entry stays part of the environment once the call has returned.
    static char entry[] = "A=9";
    ASSERT_EQ(0, sk_os_putenv(entry));
    // Compares addresses, not text: the value begins two bytes into the entry, after "A=", and a
    // copy of the entry would fail here.
    EXPECT_EQ(entry + 2, getenv("A"));
}

TEST_F(Environ, RejectsAnEntryWithoutName)
{
    use({"A=1"});
    static char no_sign[] = "A";
    static char no_name[] = "=1";
    // Cleared first so that EINVAL can only come from the call below.
    errno = 0;
    EXPECT_EQ(-1, sk_os_putenv(no_sign));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(-1, sk_os_putenv(no_name));
    // A rejected entry must leave the environment as it was.
    EXPECT_EQ(std::vector<std::string>{"A=1"}, current());
}

TEST_F(Environ, EmptyEnvironmentPointer)
{
    // Unlike an empty list, here there is not even a terminating null to read.
    environ = nullptr;
    static char entry[] = "A=1";
    ASSERT_EQ(0, sk_os_putenv(entry));
    EXPECT_EQ(std::vector<std::string>{"A=1"}, current());
}

// Mixes both kinds of change on purpose: libc's setenv and unsetenv work on the array that
// sk_os_putenv left, and the last put works on the one libc left.
TEST_F(Environ, LibcKeepsWorkingOnIt)
{
    use({"A=1", "B=2"});
    static char a[] = "A=9";
    static char c[] = "C=3";
    ASSERT_EQ(0, sk_os_putenv(a));
    ASSERT_EQ(0, sk_os_putenv(c));
    ASSERT_EQ(0, setenv("D", "4", 1));
    ASSERT_EQ(0, unsetenv("B"));
    static char e[] = "E=5";
    ASSERT_EQ(0, sk_os_putenv(e));
    EXPECT_STREQ("9", getenv("A"));
    EXPECT_EQ(nullptr, getenv("B"));
    EXPECT_STREQ("3", getenv("C"));
    EXPECT_STREQ("4", getenv("D"));
    EXPECT_STREQ("5", getenv("E"));
}

TEST_F(Environ, TheStartedChildInheritsIt)
{
    // Replaces the whole environment, so the child sees just these entries and what is put below.
    use({"A=1", "PATH=/usr/bin:/bin"});
    static char a[] = "A=one two";
    static char b[] = "B=2";
    ASSERT_EQ(0, sk_os_putenv(a));
    ASSERT_EQ(0, sk_os_putenv(b));
    char sh[] = "/bin/sh";
    char opt[] = "-c";
    // The shell exits with 0 only if both variables match; the blank in A shows that the value
    // arrives whole.
    char script[] = "test \"$A\" = 'one two' && test \"$B\" = 2";
    char *argv[] = {sh, opt, script, nullptr};
    pid_t pid;
    // Returns an error number directly instead of setting errno, so 0 is the success value.
    ASSERT_EQ(0, posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ));
    int wstatus = 0;
    ASSERT_EQ(pid, waitpid(pid, &wstatus, 0));
    // The exit status means something only after a normal exit, so that is tested first; the raw
    // status is printed on failure.
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
}

} // namespace
