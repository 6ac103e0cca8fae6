// sk-launcher: a copy of the launcher template plus one program's record
// is that program's launcher. No compiler, no CMake: one read, one write.
#include "host.h"
#include "link_args.h"
#include "stamp.h"

#include "launcher/record_format.h"
#include "sk_script_template.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

using namespace sk_stamp;

namespace {

const char usage[] =
    "usage: sk-launcher --target PROG.exe [--exe-path-var VAR] [--exe-path-dir DIR]...\n"
    "                   [--lib-path-var VAR] [--lib-path-dir DIR]... [--deplib FILE]...\n"
    "                   [--deplib-base DIR] [--platform windows|native]\n"
    "                   [--windows-form wine|msys|given] [--template FILE]\n"
    "                   [--script FILE] [--relative-within TREE]\n"
    "                   [--lib-dir-of FILE]... -o OUT\n"
    "       sk-launcher --link LINK-COMMAND... --sk-args=FILE...\n"
    "\n"
    "Writes OUT, the launcher of the program .libs/PROG.exe beside it: a copy of\n"
    "the launcher template with the program's record put into it.\n"
    "\n"
    "  --target PROG.exe      the program's file name\n"
    "  --exe-path-var VAR     the variable that the exe-path directories go in\n"
    "                         front of (PATH); with no directories, nothing\n"
    "  --exe-path-dir DIR     one directory, in the order given: absolute, or\n"
    "                         relative to the launcher's own directory\n"
    "  --lib-path-var VAR     the same for the library search path\n"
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
    "  --help, --version\n"
    "\n"
    "Directories are POSIX directories (Windows ones with --windows-form given),\n"
    "in UTF-8 for a Windows launcher. A relative one is taken, when the launcher\n"
    "runs, from the directory the launcher (or its script) lies in. The template\n"
    "is a regular file of at most 16 MiB, the launcher's data at most 1 MiB. Bad\n"
    "input: one line on standard error, status 2, no file written.\n";

#ifdef _WIN32
const char host_platform[] = "windows";
#else
const char host_platform[] = "native";
#endif

// One line, whatever the values in it hold: a line feed shows as "\n".
int refuse(const std::string &why)
{
    std::string line;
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

std::string dir_part(const std::string &path)
{
    size_t slash = path.find_last_of(
#ifdef _WIN32
        "/\\"
#else
        "/"
#endif
    );
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_part(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

} // namespace

int sk_launcher_main(int argc, char **argv)
{
    std::vector<std::string> held;
    std::vector<char *> resolved;
    std::string failure;
    if (!command_args(argc, argv, held, resolved, failure))
        return refuse(failure);
    argc = (int)resolved.size() - 1;
    argv = resolved.data();

    std::string target, exe_var, lib_var, platform, form_name, template_file, output,
        script_file, deplib_base;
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
            fputs("sk-launcher (Velk stagekit) " SK_VERSION "\n", stdout);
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
            if (arg.size() > 1 && arg[0] == '-')
                return refuse("unknown option '" + arg + "' (--help lists them)");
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
    if (!exe_dirs.empty() && exe_var.empty())
        return refuse("--exe-path-dir needs --exe-path-var");
    if (!lib_dirs.empty() && lib_var.empty())
        return refuse("--lib-path-dir needs --lib-path-var");
    if (!platform.empty() && platform != "windows" && platform != "native")
        return refuse("--platform is windows or native, not '" + platform + "'");

    windows_form form = windows_form::wine;
    if (form_name == "msys")
        form = windows_form::msys;
    else if (form_name == "given")
        form = windows_form::given;
    else if (!form_name.empty() && form_name != "wine")
        return refuse("--windows-form is wine, msys or given, not '" + form_name + "'");

    std::string image, why;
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

    // Each directory in the launcher's form (its list) and the script's.
    const bool windows = platform == "windows";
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
    params.program_file = base_part(target);
    params.program = params.program_file;
    // Windows names are case-insensitive: the launcher takes ".EXE" too.
    if (params.program.size() > 4) {
        std::string suffix = params.program.substr(params.program.size() - 4);
        for (char &c : suffix)
            c = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
        if (suffix == ".exe")
            params.program.resize(params.program.size() - 4);
    }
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
    fields[sk_field_source_tag] = "./.libs/sk-" + params.program;
    fields[sk_field_script_text] = script;
    const std::string record = build_record(fields);
    if (record.size() > max_record_size)
        return refuse("the launcher's data would take " + std::to_string(record.size()) +
                      " bytes, more than the " + std::to_string(max_record_size) + " a launcher holds");
    if (!stamp_image(image, record, why))
        return refuse("the template '" + template_file + "' " + why);

    if (!script_file.empty() && !sk_host::replace_file(script_file, script, why))
        return refuse("cannot write '" + script_file + "': " + why);
    if (!sk_host::replace_file(output, image, why)) {
        if (!script_file.empty())
            sk_host::remove_file(script_file);
        return refuse("cannot write '" + output + "': " + why);
    }
    return 0;
}
