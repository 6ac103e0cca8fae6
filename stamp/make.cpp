// The routines of stamp/make.h.
#include "make.h"

#include "host_path.h"

#include "record/record_format.h"
#include "support/path.h"

#include <string>
#include <vector>

namespace sk_stamp {

namespace {

// 1 when a file name ends in ".exe", in any case.
bool exe_named(const std::string &path)
{
    return path.size() > 4 && sk_ends_in_exe(path.c_str());
}

// The form that --windows-form names, its values in the order of the type;
// wine when none is given.
windows_form form_of(const std::string &name)
{
    const int index = enum_index("--windows-form", name);
    return index < 0 ? windows_form::wine : (windows_form)index;
}

// The platform that the template is for, refused when the options ask for
// another or for what it does not take.
bool platform_of(const launcher_args &args, const template_image &tmpl, bool &windows, std::string &why)
{
    const image_kind kind = kind_of(tmpl.bytes);
    const std::string platform = kind == image_kind::pe ? "windows" : "native";
    if (kind != image_kind::unknown && !args.platform.empty() && args.platform != platform) {
        why = "the template '" + tmpl.file + "' is a " + platform + " launcher, not a " + args.platform + " one";
        return false;
    }
    windows = platform == "windows";
    if (!windows && !args.form_name.empty()) {
        why = "--windows-form applies to Windows launchers only";
        return false;
    }
    // Refused, not warned of: a warning is lost in a build's log, and the
    // native file under a Windows name runs under wine as a Linux program
    // that ends with 0, so a test through it passes without a run.
    if (!windows && !tmpl.chosen && exe_named(args.output)) {
        why = "-o '" + args.output + "' is a Windows file name, but the launcher would be a native one, "
              "this host's: give --platform windows for a Windows launcher (or --platform native "
              "for a native one by this name)";
        return false;
    }
    return true;
}

// One list of directories in the launcher's form (value, each followed by
// the list's separator) and the script's (posix).
bool dir_list(const std::vector<std::string> &dirs, bool windows, windows_form form, std::string &value,
              std::vector<std::string> &posix, std::string &why)
{
    const char sep = windows ? ';' : ':';
    for (const auto &dir : dirs) {
        std::string form_dir = dir;
        if (windows) {
            if (!windows_dir(dir, form, form_dir, why)) {
                why = "the directory '" + utf8_shown(dir) + "' " + why;
                return false;
            }
        } else if (dir.empty()) {
            why = "the directory '' is empty (the launcher's own directory is '.')";
            return false;
        }
        if (form_dir.find(sep) != std::string::npos && sep == ';') {
            why = "the directory '" + dir + "' holds a ';', which would split the launcher's list";
            return false;
        }
        value += form_dir + sep;
        posix.push_back(form == windows_form::given ? posix_of_windows(dir) : dir);
    }
    return true;
}

// The dependencies as the script names them, relative to the base.
bool script_deplibs(const launcher_args &args, const std::string &out_abs, std::vector<std::string> &deps,
                    std::string &why)
{
    const std::string base = args.deplib_base.empty() ? host_dir_of(out_abs) : args.deplib_base;
    if (!host_absolute(base)) {
        why = "--deplib-base '" + base + "' is not an absolute directory";
        return false;
    }
    for (const auto &dep : args.deplibs) {
        if (!host_absolute(dep)) {
            why = "the dependency '" + dep + "' is not an absolute file name";
            return false;
        }
        deps.push_back(relative_path(normalise(base), normalise(dep)));
    }
    return true;
}

// The script's values; the program's name as the launcher takes it from
// the target, by the launcher's own path rules.
bool script_values(const launcher_args &args, bool windows, const std::string &out_abs,
                   const std::string &version, script_params &params, std::string &why)
{
    if (!script_deplibs(args, out_abs, params.deplibs, why))
        return false;
    params.program_file = sk_base_by(args.target.c_str(), windows);
    params.program = params.program_file;
    // Windows names are case-insensitive: the launcher takes ".EXE" too.
    if (exe_named(params.program))
        params.program.resize(params.program.size() - 4);
    if (params.program.empty()) {
        why = "the target '" + args.target + "' names no program";
        return false;
    }
    params.version = version;
    return true;
}

std::string record_of(const launcher_args &args, const script_params &params, const std::string &exe_value,
                      const std::string &lib_value, const std::string &script)
{
    std::vector<std::string> fields(sk_record_fields);
    fields[sk_field_target_program] = args.target;
    fields[sk_field_exe_path_value] = exe_value;
    fields[sk_field_exe_path_var] = params.exe_var;
    fields[sk_field_lib_path_value] = lib_value;
    fields[sk_field_lib_path_var] = params.lib_var;
    fields[sk_field_source_tag] = SK_SOURCE_TAG_PREFIX + params.program;
    fields[sk_field_script_text] = script;
    return build_record(fields);
}

} // namespace

bool check_args(const launcher_args &args, std::string &why)
{
    if (args.target.empty())
        why = "--target is required";
    else if (args.output.empty())
        why = "-o is required";
    for (size_t i = 0; why.empty() && i < launcher_option_count; i++) {
        const option_spec &o = launcher_options[i];
        if (o.values && !(args.*o.value).empty() && enum_index(o.name, args.*o.value) < 0)
            why = enum_refusal(o, args.*o.value);
    }
    return why.empty();
}

bool make_launcher(const launcher_args &args, const template_image &tmpl, const std::string &out_abs,
                   std::string &image, std::string &script, std::string &why)
{
    bool windows = false;
    if (!platform_of(args, tmpl, windows, why))
        return false;
    const windows_form form = form_of(args.form_name);
    script_params params;
    // The variables default as sk_add_launcher's do.
    params.exe_var = args.exe_var.empty() && !args.exe_dirs.empty() ? "PATH" : args.exe_var;
    params.lib_var = args.lib_var;
    if (!args.lib_dirs.empty() && params.lib_var.empty())
        params.lib_var = windows ? "PATH" : "LD_LIBRARY_PATH";
    std::string exe_value, lib_value;
    if (!dir_list(args.exe_dirs, windows, form, exe_value, params.exe_dirs, why) ||
        !dir_list(args.lib_dirs, windows, form, lib_value, params.lib_dirs, why) ||
        !script_values(args, windows, out_abs, tmpl.version, params, why))
        return false;
    if (!fill_script(tmpl.script, params, script, why))
        return false;
    const std::string record = record_of(args, params, exe_value, lib_value, script);
    if (record.size() > max_record_size) {
        why = "the launcher's data would take " + std::to_string(record.size()) + " bytes, more than the " +
              std::to_string(max_record_size) + " a launcher holds";
        return false;
    }
    image = tmpl.bytes;
    // The template is a console program: a console launcher is it as it
    // is. Natively there is no subsystem to choose, and the choice is let pass.
    if ((windows && args.subsystem == "windows" && !set_windows_subsystem(image, true, why)) ||
        !stamp_image(image, record, why)) {
        why = "the template '" + tmpl.file + "' " + why;
        return false;
    }
    return true;
}

} // namespace sk_stamp
