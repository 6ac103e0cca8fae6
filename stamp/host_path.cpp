// The routines of stamp/host_path.h.
#include "host_path.h"

#include "support/path.h"

#include <vector>

namespace sk_stamp {

namespace {

bool is_sep(char c)
{
    return sk_is_sep(c, host_dos);
}

char upper(char c)
{
    return (char)sk_ascii_upper((unsigned char)c);
}

// The root of an absolute host path ("/", and on a Windows host "C:/" or
// "//"), and the components after it.
void split_path(const std::string &path, std::string &root, std::vector<std::string> &parts)
{
    size_t at = 0;
    root.clear();
    if (sk_has_drive(path.c_str(), host_dos)) {
        root = std::string(1, upper(path[0])) + ":";
        at = 2;
    } else if (host_dos && path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
        root = "/";
        at = 1;
    }
    if (at < path.size() && is_sep(path[at]))
        root += "/";
    parts.clear();
    std::string part;
    for (; at <= path.size(); at++) {
        if (at == path.size() || is_sep(path[at])) {
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += path[at];
        }
    }
}

std::string joined(const std::vector<std::string> &parts, size_t from)
{
    std::string out;
    for (size_t i = from; i < parts.size(); i++) {
        if (!out.empty())
            out += '/';
        out += parts[i];
    }
    return out;
}

// 1 when the normalised path is root or lies below it.
bool inside(const std::string &path, const std::string &root)
{
    if (path.compare(0, root.size(), root) != 0)
        return false;
    return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}

} // namespace

bool host_absolute(const std::string &path)
{
    // A drive without a root depends on the drive's current directory.
    const char *p = path.c_str();
    return is_sep(p[0]) || (sk_has_drive(p, host_dos) && is_sep(p[2]));
}

std::string normalise(const std::string &path)
{
    std::string root;
    std::vector<std::string> parts;
    split_path(path, root, parts);
    return root + joined(parts, 0);
}

std::string relative_path(const std::string &dir, const std::string &file)
{
    std::string droot, froot;
    std::vector<std::string> dparts, fparts;
    split_path(dir, droot, dparts);
    split_path(file, froot, fparts);
    if (droot != froot)
        return froot + joined(fparts, 0);
    size_t common = 0;
    while (common < dparts.size() && common < fparts.size() && dparts[common] == fparts[common])
        common++;
    std::string out;
    for (size_t i = common; i < dparts.size(); i++)
        out += "../";
    out += joined(fparts, common);
    if (out.empty())
        return ".";
    if (out.back() == '/')
        out.pop_back();
    return out;
}

std::string host_dir_of(const std::string &path)
{
    const char *base = sk_base_by(path.c_str(), host_dos);
    std::string dir = path.substr(0, (size_t)(base - path.c_str()));
    // The separator before the name, unless it is the root's own.
    size_t root = sk_has_drive(dir.c_str(), host_dos) ? 3 : 1;
    if (dir.size() > root && sk_is_sep(dir.back(), host_dos))
        dir.pop_back();
    return dir.empty() ? "." : dir;
}

std::string recorded_dir(const std::string &dir, const std::string &tree, const std::string &launcher_dir)
{
    if (tree.empty() || !host_absolute(dir) || !host_absolute(tree))
        return dir;
    const std::string root = normalise(tree), from = normalise(launcher_dir), to = normalise(dir);
    if (!inside(to, root) || !inside(from, root))
        return dir;
    return relative_path(from, to);
}

} // namespace sk_stamp
