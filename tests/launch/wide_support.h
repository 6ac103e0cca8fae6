// What the Windows tests that speak UTF-16 share: their starting
// environment and the reading of a demo program's report.
#ifndef SK_TESTS_WIDE_SUPPORT_H
#define SK_TESTS_WIDE_SUPPORT_H

#include "launch_support.h"
#include "run_wide.h"

#include <string>
#include <vector>

namespace sk_test {

// base_env() in UTF-16: the caller's environment less what the launchers
// and programs react to, with PATH set to path.
std::vector<std::u16string> wide_base_env(const std::u16string &path);

// The report on the child's standard output; a test failure when it is
// not a whole report.
probe_report report_of(const wide_result &r);

} // namespace sk_test

#endif
