// Files as the tests read and write them, paths as they hand them to the
// standard library, and the scratch directory of each test.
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

// Writes data as the whole file, with permissions mode (POSIX), creating
// its directory. Written beside the target and renamed over it, so a
// parallel reader sees the old file or the new one, never a part; a
// failure is a failure of the running test.
void write_file(const std::string &path, const std::string &data, int mode = 0644);
// Copies a file, keeping its permissions; creates the target's directory.
void copy_to(const std::string &from, const std::string &to);

// The directory part of path, up to its last separator; "." when it has none.
std::string dir_of(const std::string &path);
// What the path names, links followed; false when it names nothing.
bool is_regular_file(const std::string &path);
bool is_directory(const std::string &path);

// An empty directory of the running test's own under root, named after
// the test and emptied afresh on each call.
std::string fresh_test_dir(const std::string &root);

} // namespace sk_test

#endif
