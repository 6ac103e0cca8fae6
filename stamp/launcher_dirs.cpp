// The routines of stamp/launcher_dirs.h.
#include "launcher_dirs.h"

#include "host_path.h"

#include <algorithm>

namespace sk_stamp {

void resolve_dirs(launcher_args &args, const std::string &cwd)
{
    const std::string &output = args.output;
    const std::string launcher = output.empty() || host_absolute(output) ? output : cwd + "/" + output;
    const std::string launcher_dir = host_absolute(launcher) ? normalise(launcher + "/..") : "";
    const std::string tree = launcher_dir.empty() ? "" : args.tree;
    args.exe_dirs.clear();
    for (const std::string &dir : args.given_exe_dirs)
        args.exe_dirs.push_back(recorded_dir(dir, tree, launcher_dir));
    args.lib_dirs.clear();
    std::vector<std::string> found; // the libraries' directories so far
    for (const lib_entry &entry : args.given_lib) {
        if (!entry.of_library) {
            args.lib_dirs.push_back(recorded_dir(entry.value, tree, launcher_dir));
            continue;
        }
        if (entry.value.empty())
            continue;
        const std::string dir = recorded_dir(host_dir_of(entry.value), tree, launcher_dir);
        if (std::find(found.begin(), found.end(), dir) == found.end()) {
            found.push_back(dir);
            args.lib_dirs.push_back(dir);
        }
    }
}

} // namespace sk_stamp
