// The real launchers of this tree, started end to end.
#include "launch_support.h"
#include "run_child.h"

#include <gtest/gtest.h>

using namespace sk_test;

TEST(Launch, ForwardsArguments)
{
    child_spec spec;
    spec.program = launcher_file("probe_alder");
    spec.argv = {spec.program, "a", "b c", "", "*"};
    spec.cwd = launcher_dir();
    spec.env = base_env(system_path());
    child_result r = run_child(spec);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.status, 0);
    probe_report rep;
    std::string why;
    ASSERT_TRUE(parse_report(r.out, &rep, &why)) << why;
    EXPECT_EQ(rep.args, (std::vector<std::string>{forward_slashes(program_file("probe_alder")),
                                                  "a", "b c", "", "*"}));
}
