// Files as the tests read them, and paths as they hand them to the
// standard library.
#ifndef SK_TESTS_TEST_FILES_H
#define SK_TESTS_TEST_FILES_H

#include <filesystem>
#include <string>

namespace sk_test {

// The tests keep paths in UTF-8 strings. On Windows the standard library
// takes a std::string path in the ANSI code page, which would turn a
// tree's non-ASCII letters into others: every path goes through these two
// on its way to std::filesystem or a stream and back.
std::filesystem::path fs_path(const std::string &utf8);
std::string utf8_of(const std::filesystem::path &p);

// The whole file, byte for byte; empty when it cannot be read.
std::string read_file(const std::string &path);

} // namespace sk_test

#endif
