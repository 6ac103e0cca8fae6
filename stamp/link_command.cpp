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

bool command_args(int argc, char **argv, std::vector<std::string> &held, std::vector<char *> &args,
                  std::string &why)
{
    std::vector<std::string> given(argv + 1, argv + argc);
    const bool link = !given.empty() && given[0] == "--link";
    if (link) {
        std::string file = sk_args_file(given), text;
        if (file.empty()) {
            why = "--link: no --sk-args=FILE in the link command";
            return false;
        }
        if (!sk_host::read_file(file, max_args_file, text, why)) {
            why = "cannot read the arguments '" + file + "': " + why;
            return false;
        }
        given = arg_lines(text);
    }
    std::string output;
    if (!resolve_args(given, sk_host::cwd(), held, output, why))
        return false;
    // As a linker's: a failed link leaves no output, so neither the stub of
    // a generator without linker launchers nor an old launcher passes for
    // this one.
    if (link && !output.empty())
        sk_host::remove_file(output);
    args.assign(1, argv[0]);
    for (std::string &arg : held)
        args.push_back(&arg[0]);
    args.push_back(nullptr);
    return true;
}

} // namespace sk_stamp
