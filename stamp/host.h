// sk-launcher's calls to the operating system, one file per host: file
// names are UTF-8 strings on both.
#ifndef SK_STAMP_HOST_H
#define SK_STAMP_HOST_H

#include <string>

namespace sk_host {

// The whole file at path, a regular file of at most max bytes; false with
// why on failure or for any other file (a device or a pipe might never
// end).
bool read_file(const std::string &path, size_t max, std::string &data, std::string &why);

// Writes data to a new file beside path and renames it to path, so that
// path is either the whole new file or what it was before; the new file is
// executable where the host has such a bit. False with why, and nothing
// left behind, on any failure.
bool replace_file(const std::string &path, const std::string &data, std::string &why);

// Removes the file at path, if it can.
void remove_file(const std::string &path);

// The file of the running program, or empty when it cannot be told.
std::string self_path();

// The current directory, or empty.
std::string cwd();

// 1 when path names an existing regular file.
bool is_file(const std::string &path);

// 1 when path names an existing directory.
bool is_dir(const std::string &path);

// The file in dir whose name is name in any ASCII case, as Windows finds
// a DLL; empty when dir holds none (or is no directory).
std::string find_in_dir(const std::string &dir, const std::string &name);

} // namespace sk_host

// sk-launcher itself, called by each host's entry point with its arguments
// in UTF-8.
int sk_launcher_main(int argc, char **argv);

#endif
