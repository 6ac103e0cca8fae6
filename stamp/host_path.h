// The build host's paths, all lexical: nothing here looks at the file
// system, so a result depends on the arguments alone. The host's paths
// follow its own rules (support/path.h); the Windows forms of stamp.h,
// written on any host, the DOS rules.
#ifndef SK_STAMP_HOST_PATH_H
#define SK_STAMP_HOST_PATH_H

#include <string>

namespace sk_stamp {

#ifdef _WIN32
constexpr int host_dos = 1;
#else
constexpr int host_dos = 0;
#endif

// 1 when path is absolute on the build host (on a Windows host, also "C:\",
// "C:/" and "\\...").
bool host_absolute(const std::string &path);

// The directory of path, the one rule for every caller: "." when it names
// none, the root (with its separator) when it lies in the root.
std::string host_dir_of(const std::string &path);

// Removes ".", resolves ".." and repeated separators, without looking at
// the file system; path must be absolute on the host. Separators become '/'.
std::string normalise(const std::string &path);

// The path of file relative to the directory dir, both absolute and
// normalised, with '/' separators ("../lib/a.skl"); file itself when their
// roots differ.
std::string relative_path(const std::string &dir, const std::string &file);

// dir as the launcher in launcher_dir (absolute) records it: relative to
// launcher_dir when dir is absolute and both lie in tree; else, or when
// tree is empty, dir as it is.
std::string recorded_dir(const std::string &dir, const std::string &tree, const std::string &launcher_dir);

} // namespace sk_stamp

#endif
