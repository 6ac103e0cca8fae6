// sk-launcher: a copy of the launcher template plus one program's record
// is that program's launcher. No compiler, no CMake: one read, one write.
//
// Each launcher goes the same way, whatever form its arguments came in:
// read once into its description (stamp/launcher_args.h), its directories
// resolved, its bytes made as a pure step (stamp/make.h), its files
// written last. A refusal goes back as its text; the caller that knows
// where it came from puts that in front.
#include "host.h"
#include "host_path.h"
#include "launcher_args.h"
#include "launcher_dirs.h"
#include "link_args.h"
#include "make.h"
#include "needed_dlls.h"
#include "say.h"
#include "stamp.h"

#include "sk_script_template.h"
#include "support/path.h"
#include "support/support.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace sk_stamp;

namespace {

// Some hundred bytes a launcher: a directory of ten thousand fits, and a
// wrong file is not read whole.
const size_t max_list_size = 16u << 20;

#ifdef _WIN32
// Chooses the default template's name when no --platform is given. After the template is read, the
// image itself decides the platform.
const char host_platform[] = "windows";
#else
const char host_platform[] = "native";
#endif

// The context (empty, or where the arguments came from and a ": ") and
// why, said; the status of bad input.
int refuse(const std::string &context, const std::string &why)
{
    sk_say(context + why);
    return 2;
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
    std::string dir = host_dir_of(self);
    for (const std::string &candidate : {dir + "/../lib/stagekit/" + name, dir + "/" + name})
        if (sk_host::is_file(candidate))
            return candidate;
    return dir + "/../lib/stagekit/" + name;
}

// The template that args name, or the default one for their platform.
bool read_template(const launcher_args &args, template_image &tmpl, std::string &why)
{
    tmpl.chosen = !args.template_file.empty() || !args.platform.empty();
    tmpl.script.assign((const char *)sk_script_template, sizeof sk_script_template - 1);
    tmpl.version = SK_VERSION;
    tmpl.file = args.template_file.empty() ? default_template(args.platform.empty() ? host_platform : args.platform)
                                           : args.template_file;
    if (sk_host::read_file(tmpl.file, max_template_size, tmpl.bytes, why))
        return true;
    why = "cannot read the template '" + tmpl.file + "': " + why;
    return false;
}

// -o names the launcher's file; the command makes no directory. Says which
// of the two went wrong, with what to give instead.
bool output_fits(const std::string &output, const std::string &target, std::string &why)
{
    const std::string name = sk_base_by(target.c_str(), host_dos);
    const bool ends_in_slash = !output.empty() && sk_is_sep(output.back(), host_dos);
    if (ends_in_slash || sk_host::is_dir(output)) {
        std::string dir = output;
        while (dir.size() > 1 && sk_is_sep(dir.back(), host_dos))
            dir.pop_back();
        why = "-o '" + output + "' is a directory: -o names the launcher's file, such as '" + dir + "/" + name +
              "'";
        return false;
    }
    const std::string dir = host_dir_of(output);
    if (sk_host::is_dir(dir))
        return true;
    why = "cannot write '" + output + "': the directory '" + dir +
          "' does not exist: make it first (sk-launcher makes no directory)";
    return false;
}

// A relative directory is taken from the launcher's directory when it runs.
// One given from the current directory, where it exists while beside the
// launcher it does not, is stamped as given with a warning that says so.
void warn_relative_dirs(const char *option, const std::vector<std::string> &dirs, const std::string &output)
{
    const std::string launcher_dir = host_dir_of(output);
    for (const auto &dir : dirs) {
        if (dir.empty() || host_absolute(dir) || dir[0] == '/' || dir[0] == '\\')
            continue;
        if (sk_host::is_dir(launcher_dir + "/" + dir) || !sk_host::is_dir(dir))
            continue;
        std::string meant = absolute(dir);
#ifdef _WIN32
        std::replace(meant.begin(), meant.end(), '/', '\\');
#endif
        sk_say(std::string("warning: ") + option + " '" + dir + "' is taken relative to the launcher's directory '" +
               launcher_dir + "', where it does not exist; for the directory of that name below the current one, "
               "give '" + meant + "'");
    }
}

// 1 when the file at path holds data and nothing else.
bool file_has_bytes(const std::string &path, const std::string &data)
{
    std::string now, why;
    return sk_host::read_file(path, data.size(), now, why) && now == data;
}

// Writes the launcher (and its script) last; keep: one that would get the
// bytes it has is left as it is, so it does not look rebuilt to what
// depends on it.
bool write_launcher(const launcher_args &args, const std::string &image, const std::string &script, bool keep,
                    std::string &why)
{
    if (!output_fits(args.output, args.target, why))
        return false;
    const std::string &script_file = args.script_file;
    if (keep && file_has_bytes(args.output, image) && (script_file.empty() || file_has_bytes(script_file, script)))
        return true;
    if (!script_file.empty() && !sk_host::replace_file(script_file, script, why)) {
        why = "cannot write '" + script_file + "': " + why;
        return false;
    }
    if (!sk_host::replace_file(args.output, image, why)) {
        if (!script_file.empty())
            sk_host::remove_file(script_file);
        why = "cannot write '" + args.output + "': " + why;
        return false;
    }
    warn_relative_dirs("--exe-path-dir", args.exe_dirs, args.output);
    warn_relative_dirs("--lib-path-dir", args.lib_dirs, args.output);
    return true;
}

// One launcher from its description (resolved): checked, made, written.
bool stamp(const launcher_args &args, bool keep, std::string &why)
{
    template_image tmpl;
    std::string image, script;
    return check_args(args, why) && read_template(args, tmpl, why) &&
           make_launcher(args, tmpl, absolute(args.output), image, script, why) &&
           write_launcher(args, image, script, keep, why);
}

int print(const std::string &text)
{
    fputs(text.c_str(), stdout);
    return fflush(stdout) == 0 ? 0 : 1;
}

int print_version()
{
    return print("sk-launcher " SK_PRODUCT " " SK_VERSION "\n");
}

// One launcher from its words. A refusal has in front where the words
// came from (where, when they are a list's: the list and the launcher's
// number) and the launcher's -o. After --link (link) the old file is
// removed first, once -o is known: a failed link leaves no output, so
// neither the stub of a generator without linker launchers nor an old
// launcher passes for this one.
int stamp_words(const std::vector<std::string> &words, bool link, bool keep, const std::string &where)
{
    launcher_args args;
    std::string why;
    const parsed read = parse_launcher_args(words, args, why);
    const std::string context = where.empty() ? "" : where + " (" + args.output + "): ";
    if (link && !args.output.empty())
        sk_host::remove_file(args.output);
    if (read == parsed::help)
        return print(usage_text());
    if (read == parsed::version)
        return print_version();
    if (read == parsed::refused)
        return refuse(context, why);
    resolve_dirs(args, sk_host::cwd());
    return stamp(args, keep, why) ? 0 : refuse(context, why);
}

// --link-each LIST DONE: the launchers of a directory in one run, where a
// build tool's command for each would cost a shell and a process apiece.
// DONE goes first and comes back last, so that a run that failed part of
// the way is run again; without DONE (a link's --sk-each=LIST, which makes
// one launcher that went missing) there is none. A refusal names the
// launcher: the list, its number and its -o.
int link_each(const std::string &list_file, const std::string &done)
{
    std::string text, why;
    if (!done.empty())
        sk_host::remove_file(done);
    std::vector<std::vector<std::string>> blocks;
    if (!sk_host::read_file(list_file, max_list_size, text, why))
        return refuse("", "cannot read the list '" + list_file + "': " + why);
    if (!list_blocks(text, blocks, why))
        return refuse("", "the list '" + list_file + "': " + why);
    for (size_t i = 0; i < blocks.size(); i++)
        if (int status = stamp_words(blocks[i], false, true, list_file + ", launcher " + std::to_string(i + 1)))
            return status;
    if (!done.empty() && !sk_host::replace_file(done, "", why))
        return refuse("", "cannot write '" + done + "': " + why);
    return 0;
}

// --needed-dlls and its words: the DLLs that programs load, listed.
int needed_dlls(const std::vector<std::string> &words)
{
    walk_args args;
    std::string why;
    switch (parse_walk_args(words, args, why)) {
    case parsed::help:
        return print(form_usage_text(command_form::needed_dlls));
    case parsed::version:
        return print_version();
    case parsed::refused:
        return refuse("", why);
    case parsed::whole:
        break;
    }
    return sk_needed_dlls(args);
}

} // namespace

int sk_launcher_main(int argc, char **argv)
{
    const std::vector<std::string> command(argv + 1, argv + argc);
    const option_spec *mode = command.empty() ? nullptr : mode_named(command[0]);
    switch (mode ? mode->starts : command_form::launcher) {
    case command_form::needed_dlls:
        return needed_dlls(std::vector<std::string>(command.begin() + 1, command.end()));
    case command_form::link_each:
        if (command.size() != 3)
            return refuse("", "--link-each takes the list of launchers and the file to write when all are made");
        return link_each(command[1], command[2]);
    case command_form::link: {
        const std::string each = sk_each_file(command);
        if (!each.empty())
            return link_each(each, "");
        std::vector<std::string> words;
        std::string why;
        if (!link_words(command, words, why))
            return refuse("", why);
        return stamp_words(words, true, false, "");
    }
    case command_form::launcher:
        break;
    }
    return stamp_words(command, false, false, "");
}
