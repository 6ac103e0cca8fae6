// sk-launcher --needed-dlls: the DLLs that Windows programs load, walked
// from their import tables on the build host with the launcher's own walk
// and rules, for an install that must carry every one of them.
#include "host.h"
#include "needed_dlls.h"

#include "walk/dll_walk.h"
#include "escape.h"
#include "say.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// A DLL is read whole; libstdc++ with its debugging sections is some
// 25 MiB.
const size_t max_image_size = 1u << 30;

struct host_files {
    std::deque<std::string> images; // stable: the walk keeps pointers into them
};

char *find_in_host_dir(void *, const char *dir, const char *name)
{
    // A name that is more than a file name is looked for nowhere: it is
    // told as the importer's fault.
    if (!sk_is_plain_dll_name(name, strlen(name)))
        return nullptr;
    std::string path = sk_host::find_in_dir(dir, name);
    return path.empty() ? nullptr : strdup(path.c_str());
}

const unsigned char *read_host_file(void *ctx, const char *path, size_t *size, char **why)
{
    host_files *files = (host_files *)ctx;
    std::string data, reason;
    if (!sk_host::read_file(path, max_image_size, data, reason) || data.empty()) {
        *why = strdup(reason.empty() ? "the file is empty" : reason.c_str());
        return nullptr;
    }
    files->images.push_back(std::move(data));
    *size = files->images.back().size();
    return (const unsigned char *)files->images.back().data();
}

// A fault of the walk, its names and files told as the list writes them.
void say(const std::string &what)
{
    sk_say(sk_escape_field(what));
}

// A line of the list: its fields escaped, so that it stays one line of
// three fields whatever a file's names hold.
void list_line(std::string &out, const char *kind, const std::string &name, const std::string &file)
{
    out += std::string(kind) + "\t" + sk_escape_field(name) + "\t" + sk_escape_field(file) + "\n";
}

// "needed by A, needed by B": the chain from the module that imports it to
// the program.
std::string needed_by(const sk_dll_walk &w, int m)
{
    std::string s;
    for (; m >= 0; m = w.mods[m].parent)
        s += std::string(s.empty() ? "" : ", ") + "needed by " + w.mods[m].path;
    return s;
}

std::string not_the_kind(const sk_dll_module &d)
{
    char buf[128];
    switch (d.wrong) {
    case sk_dll_not_pe:
        return SK_DLL_NOT_PE_TEXT;
    case sk_dll_x86:
        return SK_DLL_X86_TEXT;
    case sk_dll_other_machine:
        snprintf(buf, sizeof buf, SK_DLL_OTHER_MACHINE_TEXT, d.img.machine);
        return buf;
    case sk_dll_pe32:
        break;
    }
    return SK_DLL_PE32_TEXT;
}

// The line of module m of the walk (appended to out), or why it is a
// fault (empty when it is none). into is the last of the directories
// searched, when given.
std::string module_line(const sk_dll_walk &w, int m, const sk_search_dirs &dirs,
                        const sk_stamp::walk_args &o, std::string &out)
{
    const sk_dll_module &d = w.mods[m];
    std::string why;
    // Whatever its kind: a name that is no file name is never written
    // where a reader would take it for one.
    if (d.parent >= 0 && !sk_is_plain_dll_name(d.name, strlen(d.name)))
        return "the DLL name '" + std::string(d.name) + "' imported by " + w.mods[d.parent].path +
               " is no file name";
    switch (d.how) {
    case sk_dll_walked:
        if (d.parent >= 0)
            list_line(out, !o.into.empty() && d.at == dirs.count - 1 ? "present" : "found", d.name, d.path);
        break;
    case sk_dll_system: {
        // Windows' own, whatever the build host has: the system
        // directories given only say where one is.
        std::string file;
        for (size_t i = 0; i < o.system.size() && file.empty(); i++)
            file = sk_host::find_in_dir(o.system[i], d.name);
        list_line(out, "system", d.name, file);
        break;
    }
    case sk_dll_api_set:
        list_line(out, "api-set", d.name, "");
        break;
    case sk_dll_missing:
        why = std::string(d.name) + " was not found, " + needed_by(w, d.parent) + "; searched:";
        for (int i = d.from; i < d.to; i++)
            why += std::string(i > d.from ? ", " : " ") + dirs.dir[i];
        if (d.from == d.to)
            why += " no directory";
        break;
    case sk_dll_wrong:
        why = std::string(d.path) + " " + not_the_kind(d) +
              (d.parent >= 0 ? ", " + needed_by(w, d.parent) : std::string());
        break;
    case sk_dll_unreadable:
        why = "cannot read '" + std::string(d.path) + "'" +
              (d.why ? std::string(": ") + d.why : std::string());
        if (d.parent >= 0)
            why += ", " + needed_by(w, d.parent);
        break;
    }
    if (d.damaged && why.empty())
        why = std::string("the import directory of ") + d.path + " is damaged: the DLLs it names cannot all be read";
    return why;
}

} // namespace

int sk_needed_dlls(const sk_stamp::walk_args &o)
{
    const std::string &into = o.into;

    // The search directories first, DIR last: what the install copies
    // from them replaces what DIR holds, so a DLL is taken from DIR only
    // when no search directory has it. The system is Windows' own list, not
    // a directory's contents: a wine prefix's system directory holds DLLs
    // that Windows has not (zlib1.dll), and a build host may have none.
    sk_search_dirs dirs = {};
    std::vector<std::string> order = o.search;
    if (!into.empty())
        order.push_back(into);
    if (order.size() > sk_max_search_dirs || o.system.size() > sk_max_search_dirs) {
        say("at most " + std::to_string((int)sk_max_search_dirs) + " directories are searched");
        return 2;
    }
    for (const std::string &d : order)
        dirs.dir[dirs.count++] = const_cast<char *>(d.c_str());
    dirs.system_from = dirs.system_to = dirs.count;

    host_files files;
    const sk_dll_walk_io io = {&files, find_in_host_dir, read_host_file, nullptr, nullptr};
    sk_dll_walk w;
    if (sk_dll_walk_init(&w, &dirs, &io) != 0) {
        say("memory exhausted");
        return 1;
    }
    sk_dll_walk_for_install(&w);
    int status = 0;
    for (const std::string &p : o.programs) {
        if (sk_dll_walk_program(&w, p.c_str()) < 0)
            break;
    }
    sk_dll_walk_later_loads(&w);
    std::string out;
    for (int m = 0; m < w.nmods; m++) {
        const std::string why = module_line(w, m, dirs, o, out);
        if (!why.empty()) {
            say(why);
            status = 2;
        }
    }
    if (w.full) {
        say("more than " + std::to_string((int)sk_dll_max_modules) + " modules: the walk stopped");
        status = 2;
    }
    if (w.out_of_mem) {
        say("memory exhausted");
        status = 1;
    }
    sk_dll_walk_free(&w);
    fputs(out.c_str(), stdout);
    if (fflush(stdout) != 0) {
        say("cannot write the list: standard output failed");
        return 1;
    }
    return status;
}
