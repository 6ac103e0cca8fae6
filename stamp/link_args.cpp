// The routines of stamp/link_args.h.
#include "link_args.h"

#include "launcher_args.h"

#include "stamp.h"
#include "support/path.h"

#include <algorithm>

namespace sk_stamp {

namespace {

// 1 when the normalised path is root or lies below it.
bool inside(const std::string &path, const std::string &root)
{
    if (path.compare(0, root.size(), root) != 0)
        return false;
    return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}

} // namespace

std::vector<std::string> arg_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

namespace {
std::string last_value(const std::vector<std::string> &words, const std::string &key)
{
    std::string file;
    for (const std::string &word : words)
        if (word.compare(0, key.size(), key) == 0)
            file = word.substr(key.size());
    return file;
}
} // namespace

std::string sk_args_file(const std::vector<std::string> &words)
{
    return last_value(words, "--sk-args=");
}

std::string sk_each_file(const std::vector<std::string> &words)
{
    return last_value(words, "--sk-each=");
}

bool list_blocks(const std::string &text, std::vector<std::vector<std::string>> &blocks, std::string &why)
{
    blocks.clear();
    std::vector<std::string> block;
    size_t number = 0;
    for (const std::string &line : arg_lines(text)) {
        number++;
        if (line.empty()) {
            if (!block.empty())
                blocks.push_back(block);
            block.clear();
        } else if (line[0] == '=') {
            block.push_back(line.substr(1));
        } else {
            why = "line " + std::to_string(number) + " is neither an argument ('=' and its text) nor empty";
            return false;
        }
    }
    if (!block.empty())
        blocks.push_back(block);
    return true;
}

std::string library_dir(const std::string &file)
{
    const char *base = sk_base_by(file.c_str(), host_dos);
    std::string dir = file.substr(0, (size_t)(base - file.c_str()));
    // The separator before the name, unless it is the root's own.
    size_t root = sk_has_drive(dir.c_str(), host_dos) ? 3 : 1;
    if (dir.size() > root && sk_is_sep(dir.back(), host_dos))
        dir.pop_back();
    return dir.empty() ? "." : dir;
}

std::string recorded_dir(const std::string &dir, const std::string &tree,
                         const std::string &launcher_dir)
{
    if (tree.empty() || !host_absolute(dir) || !host_absolute(tree))
        return dir;
    const std::string root = normalise(tree), from = normalise(launcher_dir), to = normalise(dir);
    if (!inside(to, root) || !inside(from, root))
        return dir;
    return relative_path(from, to);
}

void resolve_dirs(launcher_args &args, const std::string &cwd)
{
    const std::string &output = args.output;
    const std::string launcher = output.empty() || host_absolute(output) ? output : cwd + "/" + output;
    const std::string launcher_dir = host_absolute(launcher) ? normalise(launcher + "/..") : "";
    const std::string tree = launcher_dir.empty() ? "" : args.tree;
    args.exe_dirs.clear();
    for (const std::string &dir : args.given_exe_dirs)
        args.exe_dirs.push_back(recorded_dir(dir, tree, launcher_dir));
    args.lib_dirs.clear();
    std::vector<std::string> found; // the libraries' directories so far
    for (const lib_entry &entry : args.given_lib) {
        if (!entry.of_library) {
            args.lib_dirs.push_back(recorded_dir(entry.value, tree, launcher_dir));
            continue;
        }
        if (entry.value.empty())
            continue;
        const std::string dir = recorded_dir(library_dir(entry.value), tree, launcher_dir);
        if (std::find(found.begin(), found.end(), dir) == found.end()) {
            found.push_back(dir);
            args.lib_dirs.push_back(dir);
        }
    }
}

} // namespace sk_stamp
