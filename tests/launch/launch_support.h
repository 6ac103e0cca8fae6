// What the end-to-end tests know about the tree they test: where its
// launchers, programs and library stand, in the form the tested programs
// see paths (Windows: Z:\...), and where each test of the suite has its
// scratch directory. The helpers every suite shares come from tests/common.
#ifndef SK_TESTS_LAUNCH_SUPPORT_H
#define SK_TESTS_LAUNCH_SUPPORT_H

#include "probe_report.h"
#include "test_files.h"
#include "test_host.h"
#include "test_lines.h"

#include <string>

namespace sk_test {

std::string launcher_dir();
std::string lib_dir(); // L, the library output directory
// The launcher file of a deliverable, its program under .libs, and the file
// holding the companion script text it carries.
std::string launcher_file(const std::string &name);
std::string program_file(const std::string &name);
std::string script_file(const std::string &name);

// An empty directory of the running test's own under the suite's scratch
// directory, emptied afresh on each call.
std::string scratch_dir();

} // namespace sk_test

#endif
