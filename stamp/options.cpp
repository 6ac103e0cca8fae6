// The options table of stamp/launcher_args.h, its reading of the words and
// the --help it makes.
#include "launcher_args.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sk_stamp {

namespace {
typedef launcher_args A;
const option_kind value = option_kind::value, list = option_kind::list, mode = option_kind::mode,
                  needed = option_kind::needed;
} // namespace

const option_spec launcher_options[] = {
    {"--target", value, &A::target, nullptr, "--target PROG.exe", false,
     "  --target PROG.exe      the program's file name\n", true},
    {"--exe-path-var", value, &A::exe_var, nullptr, "[--exe-path-var VAR]", false,
     "  --exe-path-var VAR     the variable that the exe-path directories go in\n"
     "                         front of (default PATH); with no directories,\n"
     "                         nothing\n",
     true},
    {"--exe-path-dir", list, nullptr, &A::given_exe_dirs, "[--exe-path-dir DIR]...", true,
     "  --exe-path-dir DIR     one directory, in the order given: absolute, or\n"
     "                         relative to the launcher's own directory\n",
     true},
    {"--lib-path-var", value, &A::lib_var, nullptr, "[--lib-path-var VAR]", false,
     "  --lib-path-var VAR     the same for the library search path (default\n"
     "                         PATH on Windows, LD_LIBRARY_PATH natively)\n",
     true},
    {"--lib-path-dir", option_kind::lib_dir, nullptr, nullptr, "[--lib-path-dir DIR]...", false,
     "  --lib-path-dir DIR\n", true},
    {"--deplib", list, nullptr, &A::deplibs, "[--deplib FILE]...", true,
     "  --deplib FILE          an absolute library description file that the\n"
     "                         companion script names as a dependency\n",
     true},
    {"--deplib-base", value, &A::deplib_base, nullptr, "[--deplib-base DIR]", false,
     "  --deplib-base DIR      the directory the script names them relative to\n"
     "                         (default: the directory of OUT)\n",
     true},
    {"--platform", value, &A::platform, nullptr, "[--platform windows|native]", true,
     "  --platform P           windows or native (default: the template's, or\n"
     "                         this host's)\n",
     true},
    {"--windows-form", value, &A::form_name, nullptr, "[--windows-form wine|msys|given]", false,
     "  --windows-form F       how a directory is written for Windows:\n"
     "                           wine   /x/y is Z:\\x\\y (the default)\n"
     "                           msys   /c/x/y is C:\\x\\y; other directories refused\n"
     "                           given  directories are given in Windows form\n",
     true},
    {"--subsystem", value, &A::subsystem, nullptr, "[--subsystem console|windows]", true,
     "  --subsystem S          console (the default) or windows: a GUI launcher,\n"
     "                         for a GUI program, that never makes a console; a\n"
     "                         native launcher takes no notice of it\n",
     true},
    {"--template", value, &A::template_file, nullptr, "[--template FILE]", true,
     "  --template FILE        the template image (default: ../lib/stagekit/ from\n"
     "                         this program's directory, then its directory:\n"
     "                         sk-launcher-template-windows.exe or\n"
     "                         sk-launcher-template-native)\n",
     true},
    {"--script", value, &A::script_file, nullptr, "[--script FILE]", false,
     "  --script FILE          also write the filled companion script to FILE\n", true},
    {"--relative-within", option_kind::tree, &A::tree, nullptr, "[--relative-within TREE]", true,
     "  --relative-within TREE each absolute directory given, when it and OUT lie\n"
     "                         in TREE, recorded relative to OUT's directory\n",
     true},
    {"--lib-dir-of", option_kind::library, nullptr, nullptr, "[--lib-dir-of FILE]...", false,
     "  --lib-dir-of FILE      the directory of the library FILE is one more\n"
     "                         --lib-path-dir, unless one before it was that too\n",
     true},
    {"-o", value, &A::output, nullptr, "-o OUT", false, "  -o OUT                 the launcher to write\n", true},
    {"--output", value, &A::output, nullptr, nullptr, false, nullptr, true},
    {"--link", mode, nullptr, nullptr, "--link LINK-COMMAND... --sk-args=FILE...", false,
     "  --link                 as a linker launcher: of the link command that\n"
     "                         follows, only --sk-args=FILE is read, a file of\n"
     "                         the arguments, one a line; OUT is removed first\n"
     "                         (or --sk-each=LIST: the launchers of LIST)\n",
     true},
    {"--link-each", mode, nullptr, nullptr, "--link-each LIST DONE", false,
     "  --link-each LIST DONE  every launcher of LIST in one run: each one's\n"
     "                         arguments, a line each, '=' and the argument,\n"
     "                         then an empty line; a launcher whose bytes would\n"
     "                         stay the same is left as it is; DONE is written\n"
     "                         when all are made\n",
     true},
    {"--needed-dlls", mode, nullptr, nullptr,
     "--needed-dlls [--into DIR] [--search-dir DIR]...\n"
     "                   [--system-dir DIR]... PROGRAM...",
     false,
     "  --needed-dlls          no launcher: a line for each DLL that the Windows\n"
     "                         PROGRAMs load, found as the loader would find it\n"
     "                         for programs in DIR (--into), then along the\n"
     "                         search directories, then in the system ones:\n"
     "                         KIND, NAME and FILE, tab-separated, KIND found,\n"
     "                         present (in DIR), system or api-set; a DLL found\n"
     "                         nowhere, or of the wrong kind: status 2\n",
     true},
    {"--help", option_kind::help, nullptr, nullptr, nullptr, false, "  --help, --version\n", true},
    {"-h", option_kind::help, nullptr, nullptr, nullptr, false, nullptr, false},
    {"--version", option_kind::version, nullptr, nullptr, nullptr, false, nullptr, true},
    // The --needed-dlls form's own, named in its line above.
    {"--into", needed, nullptr, nullptr, nullptr, false, nullptr, false},
    {"--search-dir", needed, nullptr, nullptr, nullptr, false, nullptr, false},
    {"--system-dir", needed, nullptr, nullptr, nullptr, false, nullptr, false},
};
const size_t launcher_option_count = sizeof launcher_options / sizeof launcher_options[0];

std::string usage_text()
{
    const std::string indent = "\n                   ";
    std::string text = "usage: sk-launcher";
    bool line_start = false;
    for (const option_spec &o : launcher_options) {
        if (!o.synopsis || o.kind == mode)
            continue;
        text += (line_start ? "" : " ") + std::string(o.synopsis);
        line_start = o.line_after;
        if (line_start)
            text += indent;
    }
    text += "\n";
    for (const option_spec &o : launcher_options)
        if (o.kind == mode)
            text += "       sk-launcher " + std::string(o.synopsis) + "\n";
    text += "\n"
            "Writes OUT, the launcher of the program .libs/PROG.exe beside it: a copy of\n"
            "the launcher template with the program's record put into it.\n"
            "\n";
    for (const option_spec &o : launcher_options)
        if (o.help)
            text += o.help;
    text += "\n"
            "Directories are POSIX directories (Windows ones with --windows-form given),\n"
            "in UTF-8 for a Windows launcher. A relative one is taken, when the launcher\n"
            "runs, from the directory the launcher (or its script) lies in. The template\n"
            "is a regular file of at most 16 MiB, the launcher's data at most 1 MiB. Bad\n"
            "input: one line on standard error, status 2, no file written.\n";
    return text;
}

namespace {

// The edit distance of a and b, a swap of two neighbours counting as one
// edit: the usual slips of typing an option's name.
size_t typing_distance(const std::string &a, const std::string &b)
{
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); i++)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); j++)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        for (size_t j = 1; j <= b.size(); j++) {
            size_t best = std::min(d[i - 1][j] + 1, d[i][j - 1] + 1);
            best = std::min(best, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[i - 2][j - 2] + 1);
            d[i][j] = best;
        }
    }
    return d[a.size()][b.size()];
}

// The words of an option's name, its '-' cut away: "--lib-path-dir" is
// lib, path, dir.
std::vector<std::string> option_words(const std::string &name)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < name.size()) {
        size_t end = name.find('-', i);
        if (end == std::string::npos)
            end = name.size();
        if (end > i)
            words.push_back(name.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

// 1 when every word of part begins a word of whole, in the same order: a
// name with a word left out ("--lib-dir" of "--lib-path-dir") or cut short
// ("--out" of "--output").
bool words_within(const std::vector<std::string> &part, const std::vector<std::string> &whole)
{
    size_t j = 0;
    for (const auto &w : part) {
        while (j < whole.size() && whole[j].compare(0, w.size(), w) != 0)
            j++;
        if (j == whole.size())
            return false;
        j++;
    }
    return !part.empty();
}

// The names a slip is matched against, in the order a suggestion names
// them: the options that stand as given, then those resolved into others,
// then the forms of the command and the flags (the first of two as near is
// the one named).
std::vector<std::string> known_names()
{
    const std::vector<std::vector<option_kind>> groups = {
        {option_kind::value, option_kind::list, option_kind::lib_dir},
        {option_kind::tree, option_kind::library},
        {option_kind::mode},
        {option_kind::help, option_kind::version},
    };
    std::vector<std::string> known;
    for (const auto &group : groups)
        for (const option_spec &o : launcher_options)
            if (o.suggested && std::find(group.begin(), group.end(), o.kind) != group.end())
                known.push_back(o.name);
    return known;
}

const option_spec *parsed_option(const std::string &name)
{
    for (const option_spec &o : launcher_options)
        if (name == o.name && o.kind != mode && o.kind != needed)
            return &o;
    return nullptr;
}

// Puts one option's value into args.
void take(const option_spec &o, const std::string &value, launcher_args &args)
{
    if (o.kind == option_kind::lib_dir || o.kind == option_kind::library)
        args.given_lib.push_back({value, o.kind == option_kind::library});
    else if (o.list)
        (args.*o.list).push_back(value);
    else
        args.*o.value = value;
}

} // namespace

// The words are short, so the distances are cheap: one table a name.
std::string unknown_option_why(const std::string &arg, const std::string &name)
{
    const std::vector<std::string> known = known_names();
    std::string nearest;
    std::vector<std::string> holding;
    for (const auto &k : known)
        if (words_within(option_words(name), option_words(k)))
            holding.push_back(k);
    if (holding.size() <= 3) {
        for (size_t i = 0; i < holding.size(); i++)
            nearest += (i == 0 ? "" : i + 1 == holding.size() ? " or " : ", ") + holding[i];
    }
    // The words come first: a short name is a slip or two from many
    // ("--temp" from "--help").
    size_t best = 3;
    for (size_t i = 0; nearest.empty() && i < known.size(); i++) {
        size_t d = typing_distance(name, known[i]);
        if (d < best && d * 3 <= known[i].size())
            best = d;
    }
    for (size_t i = 0; nearest.empty() && best < 3 && i < known.size(); i++)
        if (typing_distance(name, known[i]) == best)
            nearest = known[i];
    if (nearest.empty())
        return "unknown option '" + arg + "' (--help lists them)";
    return "unknown option '" + arg + "'; did you mean " + nearest + "? (--help lists them)";
}

parsed parse_launcher_args(const std::vector<std::string> &words, launcher_args &args, std::string &why)
{
    parsed result = parsed::stamp;
    for (size_t i = 0; i < words.size(); i++) {
        const std::string &arg = words[i];
        const bool settled = result != parsed::stamp;
        std::string name = arg, value;
        const size_t eq = arg.find('=');
        const bool inline_value = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (inline_value) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const option_spec *opt = parsed_option(name);
        const bool flag = opt && (opt->kind == option_kind::help || opt->kind == option_kind::version);
        if (flag && inline_value) // "--help=x" is no option of the table
            opt = nullptr;
        if (flag && opt) {
            if (!settled)
                result = opt->kind == option_kind::help ? parsed::help : parsed::version;
            continue;
        }
        if (!opt) {
            if (!settled)
                why = arg.size() > 1 && arg[0] == '-' ? unknown_option_why(arg, name)
                                                      : "unexpected argument '" + arg + "' (--help lists the options)";
            result = settled ? result : parsed::refused;
            continue;
        }
        if (!inline_value) {
            if (i + 1 >= words.size()) {
                if (!settled)
                    why = "option " + name + " needs a value";
                result = settled ? result : parsed::refused;
                break;
            }
            value = words[++i];
        }
        take(*opt, value, args);
    }
    return result;
}

} // namespace sk_stamp
