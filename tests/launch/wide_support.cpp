/*
 * Builds the UTF-16 starting environment for a child and turns its captured output into a report.
 */
#include "wide_support.h"

#include <gtest/gtest.h>

namespace sk_test {

std::vector<std::u16string> wide_base_env(const std::u16string &path)
{
    std::vector<std::u16string> env = wide_environment();
    for (const std::string &name : reacted_variables())
        wide_env_unset(env, u16(name));
    wide_env_set(env, u"PATH", path);
    return env;
}

// A failed parse is recorded without stopping the test; rep is still returned.
probe_report report_of(const wide_result &r)
{
    probe_report rep;
    std::string why;
    EXPECT_TRUE(parse_report(r.out, &rep, &why)) << why << "\nstderr:\n" << r.err;
    return rep;
}

} // namespace sk_test
