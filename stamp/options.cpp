// The options table of stamp/launcher_args.h, its reading of the words and
// the --help it makes.
#include "launcher_args.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sk_stamp {

namespace {

const unsigned launcher_words = form_bit(command_form::launcher);
const unsigned walk_words = form_bit(command_form::needed_dlls);
const unsigned every_form = launcher_words | walk_words;

constexpr option_spec shown(option_spec o, const char *synopsis, bool line_after, const char *help)
{
    o.synopsis = synopsis;
    o.line_after = line_after;
    o.help = help;
    return o;
}

// A launcher's option whose value goes in field.
constexpr option_spec launcher_value(const char *name, std::string launcher_args::*field, const char *synopsis,
                                     bool line_after, const char *help)
{
    option_spec o;
    o.name = name;
    o.forms = launcher_words;
    o.value = field;
    return shown(o, synopsis, line_after, help);
}

constexpr option_spec launcher_list(const char *name, std::vector<std::string> launcher_args::*field,
                                    const char *synopsis, bool line_after, const char *help)
{
    option_spec o;
    o.name = name;
    o.kind = option_kind::list;
    o.forms = launcher_words;
    o.list = field;
    return shown(o, synopsis, line_after, help);
}

// One whose value is one of values; its synopsis is made from them.
constexpr option_spec launcher_enum(const char *name, std::string launcher_args::*field, const char *const *values,
                                    bool line_after, const char *help)
{
    option_spec o = launcher_value(name, field, nullptr, line_after, help);
    o.values = values;
    return o;
}

// One that the reading resolves (kind lib_dir, tree or library).
constexpr option_spec launcher_resolved(const char *name, option_kind kind, std::string launcher_args::*field,
                                        const char *synopsis, bool line_after, const char *help)
{
    option_spec o = launcher_value(name, field, synopsis, line_after, help);
    o.kind = kind;
    return o;
}

// A directory option of the walk's, named in its form's usage line.
constexpr option_spec walk_dir(const char *name, std::string walk_args::*value,
                               std::vector<std::string> walk_args::*list, const char *synopsis, bool line_after)
{
    option_spec o;
    o.name = name;
    o.kind = value ? option_kind::value : option_kind::list;
    o.forms = walk_words;
    o.walk_value = value;
    o.walk_list = list;
    o.directory = true;
    return shown(o, synopsis, line_after, nullptr);
}

// A form of the command; synopsis is what follows its name and its form's
// options in its usage line.
constexpr option_spec mode_row(const char *name, command_form starts, const char *synopsis, const char *help)
{
    option_spec o;
    o.name = name;
    o.kind = option_kind::mode;
    o.forms = form_bit(starts);
    o.starts = starts;
    return shown(o, synopsis, false, help);
}

constexpr option_spec flag(const char *name, option_kind kind, const char *help, bool suggested)
{
    option_spec o;
    o.name = name;
    o.kind = kind;
    o.forms = every_form;
    o.help = help;
    o.suggested = suggested;
    return o;
}

// In the order of windows_form.
constexpr const char *windows_forms[] = {"wine", "msys", "given", nullptr};
constexpr const char *platforms[] = {"windows", "native", nullptr};
constexpr const char *subsystems[] = {"console", "windows", nullptr};

} // namespace

const option_spec launcher_options[] = {
    launcher_value("--target", &launcher_args::target, "--target PROG.exe", false,
                   "  --target PROG.exe      the program's file name\n"),
    launcher_value("--exe-path-var", &launcher_args::exe_var, "[--exe-path-var VAR]", false,
                   "  --exe-path-var VAR     the variable that the exe-path directories go in\n"
                   "                         front of (default PATH); with no directories,\n"
                   "                         nothing\n"),
    launcher_list("--exe-path-dir", &launcher_args::given_exe_dirs, "[--exe-path-dir DIR]...", true,
                  "  --exe-path-dir DIR     one directory, in the order given: absolute, or\n"
                  "                         relative to the launcher's own directory\n"),
    launcher_value("--lib-path-var", &launcher_args::lib_var, "[--lib-path-var VAR]", false,
                   "  --lib-path-var VAR     the same for the library search path (default\n"
                   "                         PATH on Windows, LD_LIBRARY_PATH natively)\n"),
    launcher_resolved("--lib-path-dir", option_kind::lib_dir, nullptr, "[--lib-path-dir DIR]...", false,
                      "  --lib-path-dir DIR\n"),
    launcher_list("--deplib", &launcher_args::deplibs, "[--deplib FILE]...", true,
                  "  --deplib FILE          an absolute library description file that the\n"
                  "                         companion script names as a dependency\n"),
    launcher_value("--deplib-base", &launcher_args::deplib_base, "[--deplib-base DIR]", false,
                   "  --deplib-base DIR      the directory the script names them relative to\n"
                   "                         (default: the directory of OUT)\n"),
    launcher_enum("--platform", &launcher_args::platform, platforms, true,
                  "  --platform P           windows or native (default: the template's, or\n"
                  "                         this host's)\n"),
    launcher_enum("--windows-form", &launcher_args::form_name, windows_forms, false,
                  "  --windows-form F       how a directory is written for Windows:\n"
                  "                           wine   /x/y is Z:\\x\\y (the default)\n"
                  "                           msys   /c/x/y is C:\\x\\y; other directories refused\n"
                  "                           given  directories are given in Windows form\n"),
    launcher_enum("--subsystem", &launcher_args::subsystem, subsystems, true,
                  "  --subsystem S          console (the default) or windows: a GUI launcher,\n"
                  "                         for a GUI program, that never makes a console; a\n"
                  "                         native launcher takes no notice of it\n"),
    launcher_value("--template", &launcher_args::template_file, "[--template FILE]", true,
                   "  --template FILE        the template image (default: ../lib/stagekit/ from\n"
                   "                         this program's directory, then its directory:\n"
                   "                         sk-launcher-template-windows.exe or\n"
                   "                         sk-launcher-template-native)\n"),
    launcher_value("--script", &launcher_args::script_file, "[--script FILE]", false,
                   "  --script FILE          also write the filled companion script to FILE\n"),
    launcher_resolved("--relative-within", option_kind::tree, &launcher_args::tree, "[--relative-within TREE]", true,
                      "  --relative-within TREE each absolute directory given, when it and OUT lie\n"
                      "                         in TREE, recorded relative to OUT's directory\n"),
    launcher_resolved("--lib-dir-of", option_kind::library, nullptr, "[--lib-dir-of FILE]...", false,
                      "  --lib-dir-of FILE      the directory of the library FILE is one more\n"
                      "                         --lib-path-dir, unless one before it was that too\n"),
    launcher_value("-o", &launcher_args::output, "-o OUT", false, "  -o OUT                 the launcher to write\n"),
    launcher_value("--output", &launcher_args::output, nullptr, false, nullptr),
    mode_row("--link", command_form::link, "LINK-COMMAND... --sk-args=FILE...",
             "  --link                 as a linker launcher: of the link command that\n"
             "                         follows, only --sk-args=FILE is read, a file of\n"
             "                         the arguments, one a line; OUT is removed first\n"
             "                         (or --sk-each=LIST: the launchers of LIST)\n"),
    mode_row("--link-each", command_form::link_each, "LIST DONE",
             "  --link-each LIST DONE  every launcher of LIST in one run: each one's\n"
             "                         arguments, a line each, '=' and the argument,\n"
             "                         then an empty line; a launcher whose bytes would\n"
             "                         stay the same is left as it is; DONE is written\n"
             "                         when all are made\n"),
    mode_row("--needed-dlls", command_form::needed_dlls, "PROGRAM...",
             "  --needed-dlls          no launcher: a line for each DLL that the Windows\n"
             "                         PROGRAMs load, found as the loader would find it\n"
             "                         for programs in DIR (--into), then along the\n"
             "                         search directories, then in the system ones:\n"
             "                         KIND, NAME and FILE, tab-separated, KIND found,\n"
             "                         present (in DIR), system or api-set; a DLL found\n"
             "                         nowhere, or of the wrong kind: status 2\n"),
    flag("--help", option_kind::help, "  --help, --version\n", true),
    flag("-h", option_kind::help, nullptr, false),
    flag("--version", option_kind::version, nullptr, true),
    walk_dir("--into", &walk_args::into, nullptr, "[--into DIR]", false),
    walk_dir("--search-dir", nullptr, &walk_args::search, "[--search-dir DIR]...", true),
    walk_dir("--system-dir", nullptr, &walk_args::system, "[--system-dir DIR]...", false),
};
const size_t launcher_option_count = sizeof launcher_options / sizeof launcher_options[0];

namespace {

// The synopses of the options of form, a line break after those that ask
// for one: the usage line's words after its start.
std::string form_synopsis(command_form form, const std::string &start)
{
    const std::string indent = "\n                   ";
    std::string text = start;
    bool line_start = false;
    for (const option_spec &o : launcher_options) {
        if (o.kind == option_kind::mode || !(o.forms & form_bit(form)))
            continue;
        std::string words = o.synopsis ? o.synopsis : "";
        if (o.values) {
            words = "[" + std::string(o.name) + " ";
            for (const char *const *v = o.values; *v; v++)
                words += (v == o.values ? "" : "|") + std::string(*v);
            words += "]";
        }
        if (words.empty())
            continue;
        text += (line_start ? "" : " ") + words;
        line_start = o.line_after;
        if (line_start)
            text += indent;
    }
    return text;
}

std::string mode_synopsis(const option_spec &mode)
{
    return form_synopsis(mode.starts, mode.name) + " " + mode.synopsis;
}

} // namespace

std::string usage_text()
{
    std::string text = form_synopsis(command_form::launcher, "usage: sk-launcher") + "\n";
    for (const option_spec &o : launcher_options)
        if (o.kind == option_kind::mode)
            text += "       sk-launcher " + mode_synopsis(o) + "\n";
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

std::string form_usage_text(command_form form)
{
    for (const option_spec &o : launcher_options)
        if (o.kind == option_kind::mode && o.starts == form)
            return "usage: sk-launcher " + mode_synopsis(o) + "\n";
    return usage_text();
}

const option_spec *option_named(const std::string &name)
{
    for (const option_spec &o : launcher_options)
        if (name == o.name)
            return &o;
    return nullptr;
}

const option_spec *mode_named(const std::string &word)
{
    const option_spec *o = option_named(word);
    return o && o->kind == option_kind::mode ? o : nullptr;
}

int enum_index(const char *name, const std::string &value)
{
    const option_spec *o = option_named(name);
    for (int i = 0; o && o->values && o->values[i]; i++)
        if (value == o->values[i])
            return i;
    return -1;
}

std::string enum_refusal(const option_spec &option, const std::string &value)
{
    std::string known;
    for (const char *const *v = option.values; *v; v++)
        known += (v == option.values ? "" : v[1] ? ", " : " or ") + std::string(*v);
    return std::string(option.name) + " is " + known + ", not '" + value + "'";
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

// The names a slip in the words of form is matched against, in the order
// a suggestion names them: the options that stand as given, then those
// resolved into others, then (among a launcher's) the forms of the command,
// then the flags (the first of two as near is the one named).
std::vector<std::string> known_names(command_form form)
{
    const std::vector<std::vector<option_kind>> groups = {
        {option_kind::value, option_kind::list, option_kind::lib_dir},
        {option_kind::tree, option_kind::library},
        {option_kind::mode},
        {option_kind::help, option_kind::version},
    };
    std::vector<std::string> known;
    for (const auto &group : groups)
        for (const option_spec &o : launcher_options) {
            const bool of_form = o.kind == option_kind::mode ? form == command_form::launcher
                                                             : (o.forms & form_bit(form)) != 0;
            if (o.suggested && of_form && std::find(group.begin(), group.end(), o.kind) != group.end())
                known.push_back(o.name);
        }
    return known;
}

// What a form is called in a refusal that names where an option belongs.
std::string form_called(unsigned forms)
{
    for (const option_spec &o : launcher_options)
        if (o.kind == option_kind::mode && (forms & form_bit(o.starts)))
            return o.name;
    return "a launcher's options";
}

// "--into, --search-dir and --system-dir": the options of form.
std::string options_of(command_form form)
{
    std::vector<std::string> names;
    for (const option_spec &o : launcher_options)
        if (o.kind != option_kind::mode && o.synopsis && (o.forms & form_bit(form)))
            names.push_back(o.name);
    std::string text;
    for (size_t i = 0; i < names.size(); i++)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// Why option, of the table but not of form, is refused there.
std::string elsewhere_why(const option_spec &option, command_form form)
{
    const std::string name = option.name;
    if (option.kind == option_kind::mode)
        return name + " is a form of the command of its own, only as its first argument (--help lists them)";
    if (form == command_form::launcher)
        return name + " belongs to " + form_called(option.forms) + ", not to a launcher's options (--help lists them)";
    return name + " belongs to " + form_called(option.forms) + ", not to " + form_called(form_bit(form)) +
           ", which takes " + options_of(form);
}

// Where the words of one form put an option's value.
struct destination {
    launcher_args *launcher;
    walk_args *walk;
};

void store(const option_spec &o, const std::string &value, const destination &to)
{
    if (to.walk) {
        if (o.walk_list)
            (to.walk->*o.walk_list).push_back(value);
        else
            to.walk->*o.walk_value = value;
    } else if (o.kind == option_kind::lib_dir || o.kind == option_kind::library) {
        to.launcher->given_lib.push_back({value, o.kind == option_kind::library});
    } else if (o.list) {
        (to.launcher->*o.list).push_back(value);
    } else {
        to.launcher->*o.value = value;
    }
}

// The one reading of every form's words. operands, for a form that has
// them, takes the words that are no options.
parsed parse_words(command_form form, const std::vector<std::string> &words, const destination &to,
                   std::vector<std::string> *operands, std::string &why)
{
    parsed result = parsed::whole;
    bool options_ended = false;
    for (size_t i = 0; i < words.size(); i++) {
        const std::string &arg = words[i];
        const bool settled = result != parsed::whole;
        const bool option_word = arg.size() > 1 && arg[0] == '-';
        if (operands && (options_ended || !option_word)) {
            operands->push_back(arg);
            continue;
        }
        if (operands && arg == "--") {
            options_ended = true;
            continue;
        }
        std::string name = arg, value;
        const size_t eq = arg.find('=');
        const bool inline_value = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (inline_value) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const option_spec *opt = option_named(name);
        const bool flag = opt && (opt->kind == option_kind::help || opt->kind == option_kind::version);
        if (flag && inline_value) // "--help=x" is no option of the table
            opt = nullptr;
        std::string fault;
        if (!opt)
            fault = option_word ? unknown_option_why(form, arg, name)
                                : "unexpected argument '" + arg + "' (--help lists the options)";
        else if (opt->kind == option_kind::mode || !(opt->forms & form_bit(form)))
            fault = elsewhere_why(*opt, form);
        if (!fault.empty()) {
            if (!settled)
                why = fault;
            result = settled ? result : parsed::refused;
            continue;
        }
        if (flag) {
            if (!settled)
                result = opt->kind == option_kind::help ? parsed::help : parsed::version;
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
        // An empty word would be the root's files, or the current
        // directory's: no directory anyone meant.
        if (opt->directory && value.empty()) {
            if (!settled)
                why = "option " + name + " needs a directory, not an empty word";
            result = settled ? result : parsed::refused;
            continue;
        }
        store(*opt, value, to);
    }
    return result;
}

} // namespace

// The words are short, so the distances are cheap: one table a name.
std::string unknown_option_why(command_form form, const std::string &arg, const std::string &name)
{
    const std::vector<std::string> known = known_names(form);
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
    return parse_words(command_form::launcher, words, {&args, nullptr}, nullptr, why);
}

parsed parse_walk_args(const std::vector<std::string> &words, walk_args &args, std::string &why)
{
    parsed result = parse_words(command_form::needed_dlls, words, {nullptr, &args}, &args.programs, why);
    if (result == parsed::whole && args.programs.empty()) {
        why = "--needed-dlls needs at least one program";
        result = parsed::refused;
    }
    return result;
}

} // namespace sk_stamp
