// sk-launcher: a copy of the launcher template plus one program's record
// is that program's launcher. No compiler, no CMake: one read, one write.
#include "host.h"
#include "link_args.h"
#include "needed_dlls.h"
#include "stamp.h"

#include "record/record_format.h"
#include "sk_script_template.h"
#include "support/path.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace sk_stamp;

namespace {

const char usage[] =
    "usage: sk-launcher --target PROG.exe [--exe-path-var VAR] [--exe-path-dir DIR]...\n"
    "                   [--lib-path-var VAR] [--lib-path-dir DIR]... [--deplib FILE]...\n"
    "                   [--deplib-base DIR] [--platform windows|native]\n"
    "                   [--windows-form wine|msys|given] [--subsystem console|windows]\n"
    "                   [--template FILE]\n"
    "                   [--script FILE] [--relative-within TREE]\n"
    "                   [--lib-dir-of FILE]... -o OUT\n"
    "       sk-launcher --link LINK-COMMAND... --sk-args=FILE...\n"
    "       sk-launcher --link-each LIST DONE\n"
    "       sk-launcher --needed-dlls [--into DIR] [--search-dir DIR]...\n"
    "                   [--system-dir DIR]... PROGRAM...\n"
    "\n"
    "Writes OUT, the launcher of the program .libs/PROG.exe beside it: a copy of\n"
    "the launcher template with the program's record put into it.\n"
    "\n"
    "  --target PROG.exe      the program's file name\n"
    "  --exe-path-var VAR     the variable that the exe-path directories go in\n"
    "                         front of (default PATH); with no directories,\n"
    "                         nothing\n"
    "  --exe-path-dir DIR     one directory, in the order given: absolute, or\n"
    "                         relative to the launcher's own directory\n"
    "  --lib-path-var VAR     the same for the library search path (default\n"
    "                         PATH on Windows, LD_LIBRARY_PATH natively)\n"
    "  --lib-path-dir DIR\n"
    "  --deplib FILE          an absolute library description file that the\n"
    "                         companion script names as a dependency\n"
    "  --deplib-base DIR      the directory the script names them relative to\n"
    "                         (default: the directory of OUT)\n"
    "  --platform P           windows or native (default: the template's, or\n"
    "                         this host's)\n"
    "  --windows-form F       how a directory is written for Windows:\n"
    "                           wine   /x/y is Z:\\x\\y (the default)\n"
    "                           msys   /c/x/y is C:\\x\\y; other directories refused\n"
    "                           given  directories are given in Windows form\n"
    "  --subsystem S          console (the default) or windows: a GUI launcher,\n"
    "                         for a GUI program, that never makes a console; a\n"
    "                         native launcher takes no notice of it\n"
    "  --template FILE        the template image (default: ../lib/stagekit/ from\n"
    "                         this program's directory, then its directory:\n"
    "                         sk-launcher-template-windows.exe or\n"
    "                         sk-launcher-template-native)\n"
    "  --script FILE          also write the filled companion script to FILE\n"
    "  --relative-within TREE each absolute directory given, when it and OUT lie\n"
    "                         in TREE, recorded relative to OUT's directory\n"
    "  --lib-dir-of FILE      the directory of the library FILE is one more\n"
    "                         --lib-path-dir, unless one before it was that too\n"
    "  -o OUT                 the launcher to write\n"
    "  --link                 as a linker launcher: of the link command that\n"
    "                         follows, only --sk-args=FILE is read, a file of\n"
    "                         the arguments, one a line; OUT is removed first\n"
    "                         (or --sk-each=LIST: the launchers of LIST)\n"
    "  --link-each LIST DONE  every launcher of LIST in one run: each one's\n"
    "                         arguments, a line each, '=' and the argument,\n"
    "                         then an empty line; a launcher whose bytes would\n"
    "                         stay the same is left as it is; DONE is written\n"
    "                         when all are made\n"
    "  --needed-dlls          no launcher: a line for each DLL that the Windows\n"
    "                         PROGRAMs load, found as the loader would find it\n"
    "                         for programs in DIR (--into), then along the\n"
    "                         search directories, then in the system ones:\n"
    "                         KIND, NAME and FILE, tab-separated, KIND found,\n"
    "                         present (in DIR), system or api-set; a DLL found\n"
    "                         nowhere, or of the wrong kind: status 2\n"
    "  --help, --version\n"
    "\n"
    "Directories are POSIX directories (Windows ones with --windows-form given),\n"
    "in UTF-8 for a Windows launcher. A relative one is taken, when the launcher\n"
    "runs, from the directory the launcher (or its script) lies in. The template\n"
    "is a regular file of at most 16 MiB, the launcher's data at most 1 MiB. Bad\n"
    "input: one line on standard error, status 2, no file written.\n";

// Some hundred bytes a launcher: a directory of ten thousand fits, and a
// wrong file is not read whole.
const size_t max_list_size = 16u << 20;

#ifdef _WIN32
const char host_platform[] = "windows";
#else
const char host_platform[] = "native";
#endif

// The launcher of a list being stamped by --link-each, which a refusal
// names.
const std::string *stamping_from;

// One line, whatever the values in it hold: a line feed shows as "\n".
int refuse(const std::string &why)
{
    std::string line = stamping_from ? *stamping_from + ": " : "";
    for (char c : why) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    fprintf(stderr, "sk-launcher: %s\n", line.c_str());
    return 2;
}

// The directory of a host path, by the host's rules.
std::string dir_part(const std::string &path)
{
    size_t base = (size_t)(sk_base_by(path.c_str(), host_dos) - path.c_str());
    if (base == 0 || !sk_is_sep(path[base - 1], host_dos))
        return ".";
    return base == 1 ? "/" : path.substr(0, base - 1);
}

std::string absolute(const std::string &path)
{
    return normalise(host_absolute(path) ? path : sk_host::cwd() + "/" + path);
}

std::string default_template(const std::string &platform)
{
    std::string name = platform == "windows" ? "sk-launcher-template-windows.exe"
                                             : "sk-launcher-template-native";
    std::string self = sk_host::self_path();
    if (self.empty())
        return name;
    std::string dir = dir_part(self);
    for (const std::string &candidate : {dir + "/../lib/stagekit/" + name, dir + "/" + name})
        if (sk_host::is_file(candidate))
            return candidate;
    return dir + "/../lib/stagekit/" + name;
}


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

// The refusal of an unknown option, naming the known ones (three at most)
// that hold all its words, else the one it is nearest to when a slip or
// two of typing explains the difference. The words come first: a short
// name is a slip or two from many ("--temp" from "--help").
int refuse_unknown_option(const std::string &arg, const std::string &name,
                          const std::vector<std::string> &known)
{
    std::string nearest;
    std::vector<std::string> holding;
    for (const auto &k : known)
        if (words_within(option_words(name), option_words(k)))
            holding.push_back(k);
    if (holding.size() <= 3) {
        for (size_t i = 0; i < holding.size(); i++)
            nearest += (i == 0 ? "" : i + 1 == holding.size() ? " or " : ", ") + holding[i];
    }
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
        return refuse("unknown option '" + arg + "' (--help lists them)");
    return refuse("unknown option '" + arg + "'; did you mean " + nearest + "? (--help lists them)");
}

// 1 when a file name ends in ".exe", in any case.
bool exe_named(const std::string &path)
{
    return path.size() > 4 && sk_ends_in_exe(path.c_str());
}

// -o names the launcher's file; the command makes no directory. Says which
// of the two went wrong, with what to give instead, or returns 0.
int refuse_output(const std::string &output, const std::string &target)
{
    const std::string name = sk_base_by(target.c_str(), host_dos);
    const bool ends_in_slash = !output.empty() && sk_is_sep(output.back(), host_dos);
    if (ends_in_slash || sk_host::is_dir(output)) {
        std::string dir = output;
        while (dir.size() > 1 && sk_is_sep(dir.back(), host_dos))
            dir.pop_back();
        return refuse("-o '" + output + "' is a directory: -o names the launcher's file, such as '" + dir +
                      "/" + name + "'");
    }
    const std::string dir = dir_part(output);
    if (!sk_host::is_dir(dir))
        return refuse("cannot write '" + output + "': the directory '" + dir +
                      "' does not exist: make it first (sk-launcher makes no directory)");
    return 0;
}

// A relative directory is taken from the launcher's directory when it runs.
// One given from the current directory, where it exists while beside the
// launcher it does not, is stamped as given with a warning that says so.
void warn_relative_dirs(const char *option, const std::vector<std::string> &dirs, const std::string &output)
{
    const std::string launcher_dir = dir_part(output);
    for (const auto &dir : dirs) {
        if (dir.empty() || host_absolute(dir) || dir[0] == '/' || dir[0] == '\\')
            continue;
        if (sk_host::is_dir(launcher_dir + "/" + dir) || !sk_host::is_dir(dir))
            continue;
        std::string meant = absolute(dir);
#ifdef _WIN32
        std::replace(meant.begin(), meant.end(), '/', '\\');
#endif
        fprintf(stderr,
                "sk-launcher: warning: %s '%s' is taken relative to the launcher's directory '%s', where it "
                "does not exist; for the directory of that name below the current one, give '%s'\n",
                option, dir.c_str(), launcher_dir.c_str(), meant.c_str());
    }
}
// 1 when the file at path holds data and nothing else.
bool holds(const std::string &path, const std::string &data)
{
    std::string now, why;
    return sk_host::read_file(path, data.size(), now, why) && now == data;
}

// One launcher from its options (argv, resolved); keep: a launcher (and
// script) that would get the bytes it has is left as it is.
int stamp(int argc, char **argv, bool keep)
{
    std::string target, exe_var, lib_var, platform, form_name, template_file, output,
        script_file, deplib_base, subsystem;
    std::vector<std::string> exe_dirs, lib_dirs, deplibs;

    struct option {
        const char *name;
        std::string *value;
        std::vector<std::string> *list;
    } options[] = {
        {"--target", &target, nullptr},
        {"--exe-path-var", &exe_var, nullptr},
        {"--exe-path-dir", nullptr, &exe_dirs},
        {"--lib-path-var", &lib_var, nullptr},
        {"--lib-path-dir", nullptr, &lib_dirs},
        {"--deplib", nullptr, &deplibs},
        {"--deplib-base", &deplib_base, nullptr},
        {"--platform", &platform, nullptr},
        {"--windows-form", &form_name, nullptr},
        {"--subsystem", &subsystem, nullptr},
        {"--template", &template_file, nullptr},
        {"--script", &script_file, nullptr},
        {"-o", &output, nullptr},
        {"--output", &output, nullptr},
    };
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(usage, stdout);
            return fflush(stdout) == 0 ? 0 : 1;
        }
        if (arg == "--version") {
            fputs("sk-launcher " SK_PRODUCT " " SK_VERSION "\n", stdout);
            return fflush(stdout) == 0 ? 0 : 1;
        }
        std::string name = arg, value;
        bool inline_value = false;
        size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        const option *opt = nullptr;
        for (const auto &o : options)
            if (name == o.name)
                opt = &o;
        if (!opt) {
            if (arg.size() > 1 && arg[0] == '-') {
                std::vector<std::string> known;
                for (const auto &o : options)
                    known.push_back(o.name);
                // and those that the arguments' reading takes before here
                for (const char *k : {"--relative-within", "--lib-dir-of", "--link", "--link-each",
                                      "--needed-dlls", "--help", "--version"})
                    known.push_back(k);
                return refuse_unknown_option(arg, name, known);
            }
            return refuse("unexpected argument '" + arg + "' (--help lists the options)");
        }
        if (!inline_value) {
            if (i + 1 >= argc)
                return refuse("option " + name + " needs a value");
            value = argv[++i];
        }
        if (opt->list)
            opt->list->push_back(value);
        else
            *opt->value = value;
    }

    if (target.empty())
        return refuse("--target is required");
    if (output.empty())
        return refuse("-o is required");
    if (!platform.empty() && platform != "windows" && platform != "native")
        return refuse("--platform is windows or native, not '" + platform + "'");

    if (!subsystem.empty() && subsystem != "console" && subsystem != "windows")
        return refuse("--subsystem is console or windows, not '" + subsystem + "'");

    windows_form form = windows_form::wine;
    if (form_name == "msys")
        form = windows_form::msys;
    else if (form_name == "given")
        form = windows_form::given;
    else if (!form_name.empty() && form_name != "wine")
        return refuse("--windows-form is wine, msys or given, not '" + form_name + "'");

    std::string image, why;
    const bool chosen = !template_file.empty() || !platform.empty();
    if (template_file.empty())
        template_file = default_template(platform.empty() ? host_platform : platform);
    if (!sk_host::read_file(template_file, max_template_size, image, why))
        return refuse("cannot read the template '" + template_file + "': " + why);
    image_kind kind = kind_of(image);
    std::string image_platform = kind == image_kind::pe ? "windows" : "native";
    if (kind != image_kind::unknown && !platform.empty() && platform != image_platform)
        return refuse("the template '" + template_file + "' is a " + image_platform +
                      " launcher, not a " + platform + " one");
    platform = image_platform;
    if (platform != "windows" && !form_name.empty())
        return refuse("--windows-form applies to Windows launchers only");
    // Refused, not warned of: a warning is lost in a build's log, and the
    // native file under a Windows name runs under wine as a Linux program
    // that ends with 0, so a test through it passes without a run.
    if (platform == "native" && !chosen && exe_named(output))
        return refuse("-o '" + output + "' is a Windows file name, but the launcher would be a native one, "
                      "this host's: give --platform windows for a Windows launcher (or --platform native "
                      "for a native one by this name)");
    // The variables default as sk_add_launcher's do.
    const bool windows = platform == "windows";
    if (!exe_dirs.empty() && exe_var.empty())
        exe_var = "PATH";
    if (!lib_dirs.empty() && lib_var.empty())
        lib_var = windows ? "PATH" : "LD_LIBRARY_PATH";

    // Each directory in the launcher's form (its list) and the script's.
    const char sep = windows ? ';' : ':';
    std::string exe_value, lib_value;
    std::vector<std::string> exe_posix, lib_posix;
    struct {
        const std::vector<std::string> &dirs;
        std::string &value;
        std::vector<std::string> &posix;
    } lists[] = {{exe_dirs, exe_value, exe_posix}, {lib_dirs, lib_value, lib_posix}};
    for (auto &list : lists) {
        for (const auto &dir : list.dirs) {
            std::string form_dir = dir;
            if (windows) {
                if (!windows_dir(dir, form, form_dir, why))
                    return refuse("the directory '" + utf8_shown(dir) + "' " + why);
            } else if (dir.empty()) {
                return refuse("the directory '' is empty (the launcher's own directory is '.')");
            }
            if (form_dir.find(sep) != std::string::npos && sep == ';')
                return refuse("the directory '" + dir + "' holds a ';', which would split the launcher's list");
            list.value += form_dir + sep;
            list.posix.push_back(form == windows_form::given ? posix_of_windows(dir) : dir);
        }
    }

    const std::string out_abs = absolute(output);
    const std::string base = deplib_base.empty() ? dir_part(out_abs) : deplib_base;
    if (!host_absolute(base))
        return refuse("--deplib-base '" + base + "' is not an absolute directory");
    std::vector<std::string> deps;
    for (const auto &dep : deplibs) {
        if (!host_absolute(dep))
            return refuse("the dependency '" + dep + "' is not an absolute file name");
        deps.push_back(relative_path(normalise(base), normalise(dep)));
    }

    script_params params;
    // The program's name as the launcher takes it from the target: by the
    // launcher's own path rules.
    params.program_file = sk_base_by(target.c_str(), windows);
    params.program = params.program_file;
    // Windows names are case-insensitive: the launcher takes ".EXE" too.
    if (exe_named(params.program))
        params.program.resize(params.program.size() - 4);
    if (params.program.empty())
        return refuse("the target '" + target + "' names no program");
    params.version = SK_VERSION;
    params.exe_var = exe_var;
    params.lib_var = lib_var;
    params.exe_dirs = exe_posix;
    params.lib_dirs = lib_posix;
    params.deplibs = deps;
    std::string script;
    if (!fill_script(std::string((const char *)sk_script_template, sizeof sk_script_template - 1), params,
                     script, why))
        return refuse(why);

    std::vector<std::string> fields(sk_record_fields);
    fields[sk_field_target_program] = target;
    fields[sk_field_exe_path_value] = exe_value;
    fields[sk_field_exe_path_var] = exe_var;
    fields[sk_field_lib_path_value] = lib_value;
    fields[sk_field_lib_path_var] = lib_var;
    fields[sk_field_source_tag] = SK_SOURCE_TAG_PREFIX + params.program;
    fields[sk_field_script_text] = script;
    const std::string record = build_record(fields);
    if (record.size() > max_record_size)
        return refuse("the launcher's data would take " + std::to_string(record.size()) +
                      " bytes, more than the " + std::to_string(max_record_size) + " a launcher holds");
    // The template is a console program: a console launcher is it as it
    // is. Natively there is no subsystem to choose, and the choice is let pass.
    if (windows && subsystem == "windows" && !set_windows_subsystem(image, true, why))
        return refuse("the template '" + template_file + "' " + why);
    if (!stamp_image(image, record, why))
        return refuse("the template '" + template_file + "' " + why);

    if (int status = refuse_output(output, target))
        return status;
    // Left as it is, it does not look rebuilt to what depends on it.
    if (keep && holds(output, image) && (script_file.empty() || holds(script_file, script)))
        return 0;
    if (!script_file.empty() && !sk_host::replace_file(script_file, script, why))
        return refuse("cannot write '" + script_file + "': " + why);
    if (!sk_host::replace_file(output, image, why)) {
        if (!script_file.empty())
            sk_host::remove_file(script_file);
        return refuse("cannot write '" + output + "': " + why);
    }
    warn_relative_dirs("--exe-path-dir", exe_dirs, output);
    warn_relative_dirs("--lib-path-dir", lib_dirs, output);
    return 0;
}

// --link-each LIST DONE: the launchers of a directory in one run, where a
// build tool's command for each would cost a shell and a process apiece.
// DONE goes first and comes back last, so that a run that failed part of
// the way is run again; without DONE (a link's --sk-each=LIST, which makes
// one launcher that went missing) there is none.
int link_each(char *argv0, const std::string &list_file, const std::string &done)
{
    std::string text, why;
    if (!done.empty())
        sk_host::remove_file(done);
    std::vector<std::vector<std::string>> blocks;
    if (!sk_host::read_file(list_file, max_list_size, text, why))
        return refuse("cannot read the list '" + list_file + "': " + why);
    if (!list_blocks(text, blocks, why))
        return refuse("the list '" + list_file + "': " + why);
    const std::string cwd = sk_host::cwd();
    for (size_t i = 0; i < blocks.size(); i++) {
        std::vector<std::string> held;
        std::string output;
        const std::string where = list_file + ", launcher " + std::to_string(i + 1);
        stamping_from = &where;
        if (!resolve_args(blocks[i], cwd, held, output, why)) {
            int status = refuse(why);
            stamping_from = nullptr;
            return status;
        }
        const std::string named = where + " (" + output + ")";
        stamping_from = &named;
        std::vector<char *> args(1, argv0);
        for (std::string &arg : held)
            args.push_back(&arg[0]);
        args.push_back(nullptr);
        int status = stamp((int)args.size() - 1, args.data(), true);
        stamping_from = nullptr;
        if (status)
            return status;
    }
    if (!done.empty() && !sk_host::replace_file(done, "", why))
        return refuse("cannot write '" + done + "': " + why);
    return 0;
}
} // namespace

int sk_launcher_main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--needed-dlls") == 0)
        return sk_needed_dlls_main(argc - 1, argv + 1);
    if (argc > 1 && strcmp(argv[1], "--link-each") == 0) {
        if (argc != 4)
            return refuse("--link-each takes the list of launchers and the file to write when all are made");
        return link_each(argv[0], argv[2], argv[3]);
    }
    if (argc > 1 && strcmp(argv[1], "--link") == 0) {
        std::string each = sk_each_file(std::vector<std::string>(argv + 1, argv + argc));
        if (!each.empty())
            return link_each(argv[0], each, "");
    }
    std::vector<std::string> held;
    std::vector<char *> resolved;
    std::string failure;
    if (!command_args(argc, argv, held, resolved, failure))
        return refuse(failure);
    return stamp((int)resolved.size() - 1, resolved.data(), false);
}
