// The directories that a launcher records, from those its options gave.
#ifndef SK_STAMP_LAUNCHER_DIRS_H
#define SK_STAMP_LAUNCHER_DIRS_H

#include "launcher_args.h"

#include <string>

namespace sk_stamp {

// args' exe_dirs and lib_dirs from what was given: with a tree, each
// absolute directory recorded relative to the launcher's directory when
// both lie in it (recorded_dir, stamp/host_path.h); each --lib-dir-of FILE
// the directory of FILE, unless an earlier --lib-dir-of gave that one (an
// empty FILE names none). The launcher's directory is that of -o, taken
// from cwd when relative.
void resolve_dirs(launcher_args &args, const std::string &cwd);

} // namespace sk_stamp

#endif
