// Files as the tests read them.
#ifndef SK_TESTS_TEST_FILES_H
#define SK_TESTS_TEST_FILES_H

#include <string>

namespace sk_test {

// The whole file, byte for byte; empty when it cannot be read.
std::string read_file(const std::string &path);

} // namespace sk_test

#endif
