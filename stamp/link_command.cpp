// sk-launcher's arguments from its command line, or, after --link, from
// the file that the link command it stands in front of names: a
// <LANG>_LINKER_LAUNCHER whose link is the stamp (sk_add_launcher's
// PROGRAM form). The file's lines: stamp/link_args.h.
#include "host.h"
#include "link_args.h"

#include <string>
#include <vector>

namespace sk_stamp {

namespace {
// Some hundred bytes a line; the bound keeps a wrong file from being read
// whole.
const size_t max_args_file = 1u << 20;
} // namespace

bool link_words(const std::vector<std::string> &command, std::vector<std::string> &words, std::string &why)
{
    std::string file = sk_args_file(command), text;
    if (file.empty()) {
        why = "--link: no --sk-args=FILE in the link command";
        return false;
    }
    if (!sk_host::read_file(file, max_args_file, text, why)) {
        why = "cannot read the arguments '" + file + "': " + why;
        return false;
    }
    words = arg_lines(text);
    return true;
}

} // namespace sk_stamp
