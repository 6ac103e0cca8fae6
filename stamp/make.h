// The launcher's bytes from its description and the template's: pure code,
// no file read or written (stamp/main.cpp does that, before and after).
#ifndef SK_STAMP_MAKE_H
#define SK_STAMP_MAKE_H

#include "launcher_args.h"
#include "stamp.h"

#include <string>

namespace sk_stamp {

// The checks that need no template: --target and -o given, the value of
// each enum option one of its own (in the table's order). False, with why, for
// the first that fails.
bool check_args(const launcher_args &args, std::string &why);

// What the launcher is made from besides its description (resolved by
// resolve_dirs, checked by check_args).
struct template_image {
    std::string file;   // its name, for refusals
    std::string bytes;  // the template as read
    bool chosen;        // --template or --platform chose it
    std::string script; // the companion script's template (script/wrapper.sh.in)
    std::string version; // the project's, which the script names
};

// The launcher of args: the template's bytes with the record put in
// (image) and the companion script (script). out_abs is -o made absolute.
// False, with why, when a value cannot be held or the template is no
// launcher template.
bool make_launcher(const launcher_args &args, const template_image &tmpl, const std::string &out_abs,
                   std::string &image, std::string &script, std::string &why);

} // namespace sk_stamp

#endif
