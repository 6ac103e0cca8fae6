// Helpers shared by the unit tests: stderr capture, the diagnostics state,
// heap block sizes.
#ifndef SK_TEST_UNIT_UTIL_H
#define SK_TEST_UNIT_UTIL_H

#include "support/support.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <optional>
#include <string>
#include <vector>

// Sets program_name, debug_enabled and the diagnostics' tag for one test,
// as a launcher named "unit" would, and puts them back after.
struct diag_state {
    const char *saved_name = program_name;
    int saved_enabled = debug_enabled;
    const char *saved_tag = sk_diag_tag();
    diag_state(const char *name, int enabled, const char *tag = "./.libs/sk-unit")
    {
        program_name = name;
        debug_enabled = enabled;
        sk_set_diag_tag(tag);
    }
    ~diag_state()
    {
        program_name = saved_name;
        debug_enabled = saved_enabled;
        sk_set_diag_tag(saved_tag);
    }
};

// Everything f writes to standard error (line ends as the stream's reader
// sees them).
template <class F> std::string stderr_of(F f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// The messages of a debug trace, after checking that each line starts with
// "program_name:tag:<line>: " and that no line is left open.
inline std::vector<std::string> debug_messages(const std::string &trace)
{
    const std::string head = std::string(program_name) + ":" + sk_diag_tag() + ":";
    std::vector<std::string> messages;
    size_t pos = 0;
    while (pos < trace.size()) {
        size_t end = trace.find('\n', pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated trace line: " << trace.substr(pos);
            break;
        }
        std::string line = trace.substr(pos, end - pos);
        pos = end + 1;
        size_t digits = head.size();
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            digits++;
        if (line.compare(0, head.size(), head) != 0 || digits == head.size()
            || line.compare(digits, 2, ": ") != 0) {
            ADD_FAILURE() << "malformed trace line: " << line;
            continue;
        }
        messages.push_back(line.substr(digits + 2));
    }
    return messages;
}

// A variable of the process environment, read and written through the
// platform's own calls, not the launcher's.
inline std::optional<std::string> read_var(const char *name)
{
    const char *v = getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

inline void write_var(const char *name, const std::optional<std::string> &value)
{
#ifdef _WIN32
    // msvcrt copies the entry; an empty value removes the variable.
    _putenv((std::string(name) + "=" + value.value_or("")).c_str());
#else
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
#endif
}

// What reading back a variable set to value gives: msvcrt keeps no empty
// variables.
inline std::optional<std::string> as_stored(const std::optional<std::string> &value)
{
#ifdef _WIN32
    if (value && value->empty())
        return std::nullopt;
#endif
    return value;
}

// Puts a variable back as it was when the test began.
struct saved_var {
    const char *name;
    std::optional<std::string> value;
    explicit saved_var(const char *n) : name(n), value(read_var(n)) {}
    ~saved_var() { write_var(name, value); }
};

// The entries that sk_setenv hands to the environment are never freed, by
// design; a test that replaces them would otherwise show them as leaks.
struct keep_env_entries {
#ifdef __SANITIZE_ADDRESS__
    keep_env_entries() { __lsan_disable(); }
    ~keep_env_entries() { __lsan_enable(); }
#else
    // Declared for its lifetime alone.
    ~keep_env_entries() {}
#endif
};

// Checks what a caller of a routine that returns a new block may do with
// it: read and write all of its size bytes (every one is touched, so the
// sanitizers catch a block too small) and free it. How much more the
// allocator gave is its own matter.
inline void expect_usable_block(void *p, size_t size)
{
    ASSERT_NE(p, nullptr);
#if defined(_WIN32)
    EXPECT_GE(_msize(p), size);
#else
    EXPECT_GE(malloc_usable_size(p), size);
#endif
    memmove(p, p, size);
}

#endif
